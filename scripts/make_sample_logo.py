#!/usr/bin/env python3
"""Draws the sample start-up logo: 800 x 600, 24-bit, bottom-up Windows bitmap.

A lens emblem above the name "ORVEL" and the line "PROJECTOR", in a few flat colours so that
the projector's run-length format stays small. Standard library only.

usage: make_sample_logo.py [OUT]   (default: samples/logo.bmp beside this script's folder)
"""
import math
import pathlib
import struct
import sys

WIDTH, HEIGHT = 800, 600

# Colours as (red, green, blue).
BACKGROUND = (14, 20, 36)
AMBER = (242, 165, 22)
RING_GAP = (28, 38, 64)
LENS = (44, 123, 229)
LENS_CORE = (22, 70, 150)
HIGHLIGHT = (221, 235, 255)
WHITE = (244, 246, 250)
GREY = (154, 167, 189)
BAR_COLOURS = ((229, 57, 53), (67, 160, 71), (30, 136, 229))

# 5 x 7 block letters, one string per row.
FONT = {
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
}


class Canvas:
    """Rows of blue-green-red bytes, the top row first."""

    def __init__(self, colour):
        self.rows = [bytearray(self.pixel(colour) * WIDTH) for _ in range(HEIGHT)]

    @staticmethod
    def pixel(colour):
        red, green, blue = colour
        return bytes((blue, green, red))

    def span(self, y, x0, x1, colour):
        """Fills columns x0 .. x1 - 1 of row y, clipped to the picture."""
        x0, x1 = max(x0, 0), min(x1, WIDTH)
        if 0 <= y < HEIGHT and x0 < x1:
            self.rows[y][3 * x0 : 3 * x1] = self.pixel(colour) * (x1 - x0)

    def rect(self, x, y, w, h, colour):
        for row in range(y, y + h):
            self.span(row, x, x + w, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            dy = y - cy
            half = math.isqrt(r * r - dy * dy)
            self.span(y, cx - half, cx + half + 1, colour)

    def text(self, words, top, scale, gap, colour):
        """Block letters centred across the picture."""
        width = len(words) * 5 * scale + (len(words) - 1) * gap
        x = (WIDTH - width) // 2
        for letter in words:
            if letter != " ":
                for gy, line in enumerate(FONT[letter]):
                    for gx, cell in enumerate(line):
                        if cell == "#":
                            self.rect(x + gx * scale, top + gy * scale, scale, scale, colour)
            x += 5 * scale + gap
        return width

    def bmp(self):
        stride = (3 * WIDTH + 3) // 4 * 4
        pad = bytes(stride - 3 * WIDTH)
        pixels = b"".join(bytes(row) + pad for row in reversed(self.rows))
        offset = 14 + 40
        header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
        info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
        return header + info + pixels


def draw():
    c = Canvas(BACKGROUND)
    # The lens: an amber ring around a blue glass with a darker core and a highlight.
    cx, cy = WIDTH // 2, 178
    c.disc(cx, cy, 118, AMBER)
    c.disc(cx, cy, 100, RING_GAP)
    c.disc(cx, cy, 84, LENS)
    c.disc(cx, cy, 46, LENS_CORE)
    c.disc(cx - 34, cy - 34, 16, HIGHLIGHT)
    # Mounting bars either side of the lens.
    c.rect(cx - 250, cy - 10, 120, 20, AMBER)
    c.rect(cx + 130, cy - 10, 120, 20, AMBER)

    name_width = c.text("ORVEL", 336, 16, 18, WHITE)
    # A red-green-blue rule as wide as the name.
    left = (WIDTH - name_width) // 2
    third = name_width // 3
    for i, colour in enumerate(BAR_COLOURS):
        right = left + name_width if i == 2 else left + third * (i + 1)
        c.rect(left + third * i, 468, right - (left + third * i), 8, colour)
    c.text("PROJECTOR", 496, 5, 12, GREY)
    return c.bmp()


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else (
        pathlib.Path(__file__).resolve().parent.parent / "samples" / "logo.bmp")
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(draw())


if __name__ == "__main__":
    main()
