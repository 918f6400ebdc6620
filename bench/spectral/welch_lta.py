#!/usr/bin/python3
"""scipy's welch on the samples and windows of BM_LongTermAverage (bench/spectral/SpecSliceBench.cpp):
a minute at 16 kHz, symmetric Hamming windows of 320 samples at half overlap, 1024-point
transforms. Prints the best of 20 runs as frames/s. Run on one core: taskset -c N welch_lta.py."""
import time

import numpy as np
import scipy.signal

i = np.arange(16000 * 60, dtype=np.float64)
x = (0.3 * np.sin(0.1727 * i) + 0.1 * np.sin(1e-7 * i * i)).astype(np.float32).astype(np.float64)
w = 0.54 - 0.46 * np.cos(2 * np.pi * np.arange(320) / 319)
frames = (len(x) - 320) // 160 + 1
best = float('inf')
for _ in range(20):
    t = time.perf_counter()
    scipy.signal.welch(x, fs=16000, window=w, nperseg=320, noverlap=160, nfft=1024, detrend=False,
                       scaling='spectrum')
    best = min(best, time.perf_counter() - t)
print('welch: %d frames in %.4f s: %.0f frames/s' % (frames, best, frames / best))
