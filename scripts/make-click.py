#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the touch-screen click: 6 ms of a soft 2.6 kHz tick, mono, 16-bit PCM.

    scripts/make-click.py sound/sounds/click.wav

The sound is made from nothing but this arithmetic, so the same script always
writes the same bytes (tests/sound checks the file in the tree against it).
A fast rise and an exponential fall keep it a tick rather than a beep, and the
peak stays at a quarter of full scale so that it is soft.
"""
import math
import struct
import sys

RATE = 48000
LENGTH = 0.006  # seconds
PITCH = 2600.0  # Hz
PEAK = 0.25  # of full scale
RISE = 0.0003  # seconds to the peak
FALL = 0.0012  # decay time constant, seconds


def samples():
    count = int(RATE * LENGTH)
    for i in range(count):
        t = i / RATE
        envelope = min(1.0, t / RISE) * math.exp(-max(0.0, t - RISE) / FALL)
        # The last millisecond fades to exact silence: no step at the end.
        tail = min(1.0, (count - 1 - i) / (RATE * 0.001))
        value = PEAK * envelope * tail * math.sin(2 * math.pi * PITCH * t)
        yield int(round(value * 32767))


def wav(pcm):
    data = struct.pack("<%dh" % len(pcm), *pcm)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-click.py OUTPUT.wav")
    with open(sys.argv[1], "wb") as out:
        out.write(wav(list(samples())))


if __name__ == "__main__":
    main()
