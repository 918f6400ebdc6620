#!/usr/bin/env python3
"""Writes the encoder target's seeds: 7 parameter bytes (group - 1, order, block - 1 in 12 bits,
scale - 1, kept bits - 1, piece - 1), then 16-bit little-endian samples."""
import math
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "encoder")


def seed(name, params, samples):
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(bytes(params) + b"".join(struct.pack("<h", s) for s in samples))


os.makedirs(HERE, exist_ok=True)
# The parameters the system writes: G 64, P 12, N 1024, S 8, RES 15, pieces of 256 samples.
SYSTEM = [63, 12, 0xFF, 0x03, 7, 14, 255]
seed("system_tone", SYSTEM, [int(12000 * math.sin(i * 0.07) + 3000 * math.sin(i * 0.31)) for i in range(1500)])
seed("system_full_scale", SYSTEM, [32767 if (i // 7) % 2 else -32768 for i in range(1200)])
seed("order0_res12", [63, 0, 0xFF, 0x03, 7, 11, 17], [int(8000 * math.sin(i * 0.05)) for i in range(600)])
seed("order64_short_blocks", [7, 64, 99, 0, 3, 14, 1], [(i * 7919) % 65536 - 32768 for i in range(800)])
