#!/usr/bin/env python3
"""Spectrograms of the generated sounds, one PNG each.

    tools/sound-sheet.py <asset folder> <output folder>

Reads 1101.wav .. 1116.wav (16-bit mono PCM) and writes <number>.png: time to the right
(1 pixel per 5.8 ms), 0 to 8 kHz upward (1 pixel per 43 Hz, a faint line every kilohertz),
level in dB from black (70 dB under the sound's loudest cell) through red and yellow to white,
with the 10 ms loudness envelope drawn under it. Standard library only.
"""
import argparse
import cmath
import math
import struct
import sys
from pathlib import Path

import importlib.util

_found = importlib.util.spec_from_file_location("contact_sheet", Path(__file__).resolve().parent / "contact-sheet.py")
contact_sheet = importlib.util.module_from_spec(_found)
_found.loader.exec_module(contact_sheet)

SOUNDS = [1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1111, 1112, 1113, 1116]
WINDOW, HOP, TOP_HZ, RANGE_DB = 1024, 256, 8000, 70
ENVELOPE_HEIGHT = 40


def read_wav(path):
    data = Path(path).read_bytes()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a RIFF/WAVE file")
    at, rate, bits, channels, samples = 12, 0, 0, 0, None
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        if kind == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
        elif kind == b"data":
            samples = [v / 32768 for v in struct.unpack(f"<{len(body) // 2}h", body[:len(body) // 2 * 2])]
        at += 8 + size + (size & 1)
    if samples is None or bits != 16 or channels != 1:
        raise ValueError(f"{path}: not 16-bit mono PCM")
    return rate, samples


def fft(a):
    n = len(a)
    if n == 1:
        return a
    even, odd = fft(a[0::2]), fft(a[1::2])
    twiddle = [cmath.exp(-2j * math.pi * k / n) * odd[k] for k in range(n // 2)]
    return [even[k] + twiddle[k] for k in range(n // 2)] + [even[k] - twiddle[k] for k in range(n // 2)]


def colour(level):
    """0 .. 1 to black, red, yellow, white."""
    level = min(1.0, max(0.0, level))
    return (int(255 * min(1, level * 2.2)), int(255 * min(1, max(0, level * 2.2 - 0.9))),
            int(255 * max(0, level * 3 - 2)))


def spectrogram(rate, samples):
    hann = [0.5 - 0.5 * math.cos(2 * math.pi * i / WINDOW) for i in range(WINDOW)]
    bins = int(TOP_HZ * WINDOW / rate)
    columns = []
    for start in range(0, max(1, len(samples) - WINDOW + 1), HOP):
        frame = [samples[start + i] * hann[i] if start + i < len(samples) else 0.0 for i in range(WINDOW)]
        spectrum = fft([complex(v) for v in frame])
        columns.append([10 * math.log10(abs(spectrum[i]) ** 2 + 1e-12) for i in range(bins)])
    loudest = max(max(c) for c in columns)
    window = rate // 100
    envelope = []
    for start in range(0, len(samples) - window + 1, window):
        mean = sum(v * v for v in samples[start:start + window]) / window
        envelope.append(10 * math.log10(mean + 1e-12))
    return columns, loudest, envelope, bins


def draw(rate, samples):
    columns, loudest, envelope, bins = spectrogram(rate, samples)
    width, height = len(columns), bins + 4 + ENVELOPE_HEIGHT
    canvas = contact_sheet.Canvas(width, height)
    for x, column in enumerate(columns):
        for i, level in enumerate(column):
            canvas.rows[bins - 1 - i][x] = colour((level - loudest + RANGE_DB) / RANGE_DB)
    for khz in range(1, int(TOP_HZ / 1000)):
        y = bins - 1 - int(khz * 1000 * WINDOW / rate)
        for x in range(0, width, 3):
            canvas.rows[y][x] = (90, 90, 140)
    # the loudness envelope, 10 ms steps, 40 dB tall, under the spectrogram
    top = bins + 4
    canvas.box(0, top, width, ENVELOPE_HEIGHT, (30, 30, 40))
    peak = max(envelope)
    for step, level in enumerate(envelope):
        x = int(step * (rate // 100) / HOP)
        bar = int(max(0.0, level - peak + 40) / 40 * (ENVELOPE_HEIGHT - 1))
        for y in range(top + ENVELOPE_HEIGHT - bar, top + ENVELOPE_HEIGHT):
            for dx in range(2):
                if x + dx < width:
                    canvas.rows[y][x + dx] = (120, 220, 140)
    return canvas


def main():
    parser = argparse.ArgumentParser(description="Spectrograms of the sounds.")
    parser.add_argument("folder", help="the folder the generator wrote")
    parser.add_argument("output", help="the folder to write the PNGs to")
    args = parser.parse_args()
    Path(args.output).mkdir(parents=True, exist_ok=True)
    for number in SOUNDS:
        try:
            rate, samples = read_wav(Path(args.folder) / f"{number}.wav")
        except (OSError, ValueError) as error:
            sys.exit(f"spectrograms: {error}")
        (Path(args.output) / f"{number}.png").write_bytes(draw(rate, samples).png())


if __name__ == "__main__":
    main()
