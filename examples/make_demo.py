#!/usr/bin/env python3
"""Writes the demo recording of VK27 in its own wave format, with a preset list naming its channels
and a view that draws the airflow with a grid and its statistics.

A synthetic sustained /a/ at 16 kHz: Rosenberg glottal pulses at about 120 Hz with a slow
vibrato, through three formant resonators (700, 1220, 2600 Hz), as the microphone channel; the
glottal flow itself plus a steady leak as the airflow channel. With --channels 4 it also writes
the flow's derivative and a subglottal-pressure-like channel, for looking at four panes.

    python3 examples/make_demo.py                      # examples/vowel_flow.wav and .pre
    python3 examples/make_demo.py --channels 4 --out /tmp/four.wav
"""
import argparse
import math
import struct

RATE_HZ = 16000
SECONDS = 1.2
RES = 15  # raw 2^15 corresponds to the channel's range


def glottal_flow(n):
    flow = []
    phase = 0.0
    for i in range(n):
        t = i / RATE_HZ
        f0 = 120.0 * (1.0 + 0.03 * math.sin(2 * math.pi * 5.0 * t)) * (1.0 - 0.1 * t)
        phase += f0 / RATE_HZ
        p = phase - math.floor(phase)
        # Rosenberg pulse: opening 40 %, closing 16 % of the period, closed the rest.
        if p < 0.4:
            g = 0.5 * (1.0 - math.cos(math.pi * p / 0.4))
        elif p < 0.56:
            g = math.cos(0.5 * math.pi * (p - 0.4) / 0.16)
        else:
            g = 0.0
        # Onset and offset ramps of 80 ms.
        env = min(1.0, t / 0.08, (SECONDS - t) / 0.08)
        flow.append(max(0.0, env) * g)
    return flow


def resonator(signal, freq_hz, bandwidth_hz):
    r = math.exp(-math.pi * bandwidth_hz / RATE_HZ)
    a1 = 2 * r * math.cos(2 * math.pi * freq_hz / RATE_HZ)
    a2 = -r * r
    gain = 1 - a1 - a2
    out, y1, y2 = [], 0.0, 0.0
    for x in signal:
        y = gain * x + a1 * y1 + a2 * y2
        out.append(y)
        y2, y1 = y1, y
    return out


def raw(values, value_range):
    scale = (1 << RES) / value_range
    return [max(-32768, min(32767, round(v * scale))) for v in values]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--channels", type=int, choices=(2, 4), default=2)
    parser.add_argument("--out", default="examples/vowel_flow.wav")
    args = parser.parse_args()

    n = int(RATE_HZ * SECONDS)
    flow = glottal_flow(n)
    # Lip radiation: the first difference of the flow through the vocal tract.
    excitation = [flow[i] - (flow[i - 1] if i > 0 else 0.0) for i in range(n)]
    voice = excitation
    for freq, bw in ((700, 90), (1220, 110), (2600, 160)):
        voice = resonator(voice, freq, bw)
    peak = max(abs(v) for v in voice) or 1.0
    # (name, units, range, values): ranges are what 2^15 counts stand for. Peaks stay within a
    # quarter of the range, which the plots show at their default scale without clipping.
    channels = [
        ("Audio", "Pa", 2.0, [0.45 * v / peak for v in voice]),
        ("Flow", "l/s", 2.0, [0.05 + 0.4 * f for f in flow]),
    ]
    if args.channels == 4:
        dflow = [flow[i] - (flow[i - 1] if i > 0 else 0.0) for i in range(n)]
        dpeak = max(abs(v) for v in dflow) or 1.0
        channels.append(("dFlow", "l/s2", 2.0, [0.45 * v / dpeak for v in dflow]))
        channels.append(("Psub", "cmH2O", 40.0,
                         [8.0 * min(1.0, i / (0.15 * RATE_HZ), (n - i) / (0.15 * RATE_HZ)) for i in range(n)]))

    entries = ["QMRA92", "NCHAN=%d" % len(channels), "NSAMP=%d" % n, "sample_Hz=%d" % RATE_HZ, "RES=%d" % RES]
    for c, (name, units, value_range, _) in enumerate(channels, start=1):
        entries += ["CH=%d" % c, "CHname=" + name, "units_name=" + units, "range=%g" % value_range]
    header = b"".join(e.encode("ascii") + b"\0" for e in entries)
    header = header.ljust(1024, b"\0")[:1023] + bytes([26])

    columns = [raw(values, value_range) for (_, _, value_range, values) in channels]
    body = bytearray()
    for i in range(n):
        for column in columns:
            body += struct.pack("<h", column[i])
    with open(args.out, "wb") as f:
        f.write(header + bytes(body))

    lines = ["VK27PresetList", "preset:cal"]
    for name, units, value_range, _ in channels:
        lines += ["CHname=" + name, "RES=%d" % RES, "range=%g" % value_range, "units_name=" + units]
    lines += ["end_preset", "preset:plot=vowel", "NCHAN=%d" % len(channels), "sample_Hz=%d" % RATE_HZ]
    for c, (name, _, _, _) in enumerate(channels, start=1):
        lines += ["CH=%d" % c, "CHname=" + name]
    lines += ["end_preset"]
    # The view drawn at once: the airflow with a grid line every 0.1 l/s and its statistics between
    # the cursors.
    lines += ["preset:view=vowel", "wave_plot:CHname=Flow", "ytic=0.1", "readout=stats", "end_wave_plot",
              "end_preset"]
    with open(args.out[:-4] + ".pre", "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


if __name__ == "__main__":
    main()
