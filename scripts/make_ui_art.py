#!/usr/bin/env python3
"""Draws the Windows program's icon and logo bitmap (standard library only).

Writes art/Lumetra.ico (16, 32, 48 px at 24 bpp; 16, 32, 48, 256 px at 32 bpp, the
256 px image PNG-compressed as Windows icons hold it), dialog/res/Lumetra.bmp (136 x 40,
24 bpp) and dialog/res/Lumetra_200.bmp (the same logo drawn at 200 %, 272 x 80, from which
the program scales it down for 125 and 150 %; 8 bpp, a third of its 24-bit size in the
program). Run it from anywhere; commit its output.
"""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT_DIR = os.path.join(ROOT, "dialog", "res")
ICON_DIR = os.path.join(ROOT, "art")

SAMPLES = 4  # per axis: 16 samples a pixel keep small sizes smooth


def in_round_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def lerp(a, b, t):
    return tuple(int(round(p + (q - p) * t)) for p, q in zip(a, b))


def projector(x, y):
    """Colour (r, g, b) of the projector at (x, y) in the unit square, or None outside."""
    # Lens first: it sits on top of the body.
    if in_circle(x, y, 0.33, 0.55, 0.215):
        if in_circle(x, y, 0.29, 0.50, 0.05):
            return (190, 235, 255)
        if in_circle(x, y, 0.33, 0.55, 0.14):
            return lerp((40, 70, 130), (10, 20, 45), (y - 0.41) / 0.28)
        return (225, 230, 238)
    if in_round_rect(x, y, 0.63, 0.44, 0.85, 0.52, 0.03):
        return (120, 220, 120)  # power lamp
    if in_round_rect(x, y, 0.63, 0.58, 0.85, 0.61, 0.0) or in_round_rect(
        x, y, 0.63, 0.65, 0.85, 0.68, 0.0
    ):
        return (20, 35, 70)  # vent slots
    if in_round_rect(x, y, 0.04, 0.30, 0.96, 0.80, 0.12):
        edge = not in_round_rect(x, y, 0.085, 0.345, 0.915, 0.755, 0.08)
        if edge:
            return (20, 32, 60)
        return lerp((90, 125, 185), (40, 62, 110), (y - 0.30) / 0.50)
    if in_round_rect(x, y, 0.14, 0.78, 0.28, 0.88, 0.02) or in_round_rect(
        x, y, 0.72, 0.78, 0.86, 0.88, 0.02
    ):
        return (20, 32, 60)  # feet
    # The beam: a pale fan from the top edge of the lens toward the upper left.
    ang = math.atan2(0.40 - y, 0.33 - x)
    if y < 0.36 and 0.95 < ang < 1.9 and in_circle(x, y, 0.33, 0.40, 0.40):
        return (255, 214, 90)
    return None


def render(size, shape):
    """Rows top-down of (r, g, b, a) pixels, anti-aliased by supersampling."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = shape((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits:
                row.append(tuple(v // hits for v in acc) + (hits * 255 // (SAMPLES * SAMPLES),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def row_padded(data):
    return data + b"\0" * (-len(data) % 4)


def icon_image(rows, bpp):
    """One icon image: BITMAPINFOHEADER (double height), XOR pixels, AND mask; bottom-up."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0, 0, 0, 0, 0, 0)
    pixels = b""
    mask = b""
    for row in reversed(rows):
        line = b""
        bits = 0
        mask_line = bytearray((size + 7) // 8)
        for x, (r, g, b, a) in enumerate(row):
            if bpp == 32:
                # Premultiplying is not wanted: icons carry straight alpha.
                line += bytes((b, g, r, a))
            else:
                opaque = a >= 128
                line += bytes((b, g, r)) if opaque else b"\0\0\0"
            if a < 128:
                mask_line[x // 8] |= 0x80 >> (x % 8)
            bits += 1
        pixels += row_padded(line)
        mask += row_padded(bytes(mask_line))
    return header + pixels + mask


def png_image(rows):
    """One icon image as a PNG file: 8-bit RGBA, straight alpha, every row unfiltered."""
    size = len(rows)
    raw = b"".join(b"\0" + b"".join(bytes(px) for px in row) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def write_ico(path, images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = b""
    for size, bpp, blob in images:
        dim = 0 if size == 256 else size
        directory += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, bpp, len(blob), offset)
        offset += len(blob)
        blobs += blob
    with open(path, "wb") as f:
        f.write(directory + blobs)


# A 5 x 7 pixel font, enough for the wordmark.
GLYPHS = {
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
}


def logo_bitmap(scale):
    """The maker's logo strip at a scale of its 136 x 40 pixels: the projector and the wordmark
    on white, with a thin frame. Every length is drawn at the scale, not enlarged."""
    width, height = 136 * scale, 40 * scale
    white = (255, 255, 255)
    frame = (170, 178, 190)
    pixels = [[white] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            if min(x, y, width - 1 - x, height - 1 - y) < scale:
                pixels[y][x] = frame
    glyph = render(34 * scale, projector)
    for y, row in enumerate(glyph):
        for x, (r, g, b, a) in enumerate(row):
            t = a / 255
            pixels[y + 3 * scale][x + 5 * scale] = lerp(white, (r, g, b), t)
    dot, left, top = 3 * scale, 46 * scale, 9 * scale
    for i, ch in enumerate("ORVEL"):
        for gy, line in enumerate(GLYPHS[ch]):
            for gx, bit in enumerate(line):
                if bit == "1":
                    for dy in range(dot):
                        for dx in range(dot):
                            x = left + i * 17 * scale + gx * dot + dx
                            pixels[top + gy * dot + dy][x] = (35, 58, 105)
    return pixels


def palette_of(pixels):
    """The 256 commonest colours, and each colour's index: a rarer one (an edge's blend, a few
    pixels each) takes the nearest of them."""
    counts = {}
    for row in pixels:
        for colour in row:
            counts[colour] = counts.get(colour, 0) + 1
    kept = sorted(counts, key=lambda c: (-counts[c], c))[:256]
    index = {c: i for i, c in enumerate(kept)}
    for colour in counts:
        if colour not in index:
            index[colour] = min(
                range(len(kept)), key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, kept[i]))
            )
    return kept, index


def write_bmp(path, pixels, bits=24):
    height, width = len(pixels), len(pixels[0])
    table = b""
    if bits == 8:
        kept, index = palette_of(pixels)
        table = b"".join(bytes((b, g, r, 0)) for r, g, b in kept)
        body = b"".join(row_padded(bytes(index[c] for c in row)) for row in reversed(pixels))
    else:
        body = b"".join(
            row_padded(b"".join(bytes((b, g, r)) for r, g, b in row)) for row in reversed(pixels)
        )
    colours = len(table) // 4
    info = struct.pack(
        "<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(body), 2835, 2835, colours, 0
    )
    offset = 14 + len(info) + len(table)
    head = struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(head + info + table + body)


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    os.makedirs(ICON_DIR, exist_ok=True)
    # 32 px first: a dialog's icon control shown at its real size takes the first image.
    images = []
    for bpp, sizes in ((32, (32, 16, 48, 256)), (24, (32, 16, 48))):
        for size in sizes:
            rows = render(size, projector)
            # Windows reads 256 px images as PNG; the smaller ones stay bitmaps for old readers.
            blob = png_image(rows) if size == 256 else icon_image(rows, bpp)
            images.append((size, bpp, blob))
    write_ico(os.path.join(ICON_DIR, "Lumetra.ico"), images)
    write_bmp(os.path.join(OUT_DIR, "Lumetra.bmp"), logo_bitmap(1))
    write_bmp(os.path.join(OUT_DIR, "Lumetra_200.bmp"), logo_bitmap(2), bits=8)


if __name__ == "__main__":
    main()
