#!/usr/bin/env python3
"""Contact sheet of every picture strip, made from the generated files.

    tools/contact-sheet.py <asset folder> <sheet.png> [--2x] [--zoom N]

Reads 4001.bmp .. 4022.bmp (with --2x the 4001@2x.bmp .. files) and lays them out in two
columns, each strip on its own fuchsia under its number, as PNG. --zoom N enlarges every
pixel N times, for looking closely at the 1x pictures. Standard library only.
"""
import argparse
import struct
import sys
import zlib
from pathlib import Path

STRIPS = range(4001, 4023)
PAPER = (236, 236, 240)
INK = (40, 40, 50)

# 3 x 5 digits, one string of rows per digit.
DIGITS = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111",
    "3": "111001111001111", "4": "101101111001001", "5": "111100111001111",
    "6": "111100111101111", "7": "111001010010010", "8": "111101111101111",
    "9": "111101111001111",
}


def read_bmp(path):
    """An uncompressed 24- or 32-bit BMP as (width, height, rows of (r, g, b))."""
    data = Path(path).read_bytes()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits not in (24, 32) or compression not in (0, 3):
        raise ValueError(f"{path}: {bits}-bit BMP with compression {compression} is not supported")
    step = bits // 8
    stride = (width * step + 3) & ~3
    rows = []
    for y in range(abs(height)):
        start = offset + y * stride
        row = data[start:start + width * step]
        rows.append([(row[x + 2], row[x + 1], row[x]) for x in range(0, width * step, step)])
    if height > 0:  # stored bottom-up
        rows.reverse()
    return width, abs(height), rows


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.rows = [[PAPER] * width for _ in range(height)]

    def paste(self, rows, left, top, zoom):
        for y, row in enumerate(rows):
            zoomed = [pixel for pixel in row for _ in range(zoom)]
            for dy in range(zoom):
                self.rows[top + y * zoom + dy][left:left + len(zoomed)] = zoomed

    def box(self, left, top, width, height, colour):
        for y in range(top, top + height):
            self.rows[y][left:left + width] = [colour] * width

    def text(self, text, left, top, size):
        for char in text:
            pattern = DIGITS[char]
            for i, bit in enumerate(pattern):
                if bit == "1":
                    self.box(left + (i % 3) * size, top + (i // 3) * size, size, size, INK)
            left += 4 * size

    def png(self):
        raw = bytearray()
        for row in self.rows:
            raw.append(0)
            for pixel in row:
                raw.extend(pixel)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description="Contact sheet of the picture strips.")
    parser.add_argument("folder", help="the folder the generator wrote")
    parser.add_argument("output", help="the PNG to write")
    parser.add_argument("--2x", dest="double", action="store_true", help="use the @2x pictures")
    parser.add_argument("--zoom", type=int, default=1, help="enlarge every pixel this many times")
    args = parser.parse_args()
    if args.zoom < 1:
        parser.error("--zoom must be 1 or more")

    suffix = "@2x" if args.double else ""
    strips = []
    for number in STRIPS:
        path = Path(args.folder) / f"{number}{suffix}.bmp"
        try:
            strips.append((str(number), read_bmp(path)))
        except (OSError, ValueError) as error:
            sys.exit(f"contact-sheet: {error}")

    zoom = args.zoom
    strip_width = max(width for _, (width, _, _) in strips) * zoom
    strip_height = max(height for _, (_, height, _) in strips) * zoom
    label = 3 if args.double or zoom > 1 else 2
    margin, gap, caption = 12, 16, 5 * label + 6
    columns, rows = 2, (len(strips) + 1) // 2
    canvas = Canvas(margin * 2 + columns * strip_width + (columns - 1) * gap,
                    margin * 2 + rows * (caption + strip_height) + (rows - 1) * gap)
    for index, (name, (_, _, pixels)) in enumerate(strips):
        column, row = index // rows, index % rows
        left = margin + column * (strip_width + gap)
        top = margin + row * (caption + strip_height + gap)
        canvas.text(name, left, top, label)
        canvas.paste(pixels, left, top + caption, zoom)
    Path(args.output).write_bytes(canvas.png())


if __name__ == "__main__":
    main()
