#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora into fuzz/corpus/<fuzzer>/: a few small files each.

Run again after a change to the formats; the fuzzers only read these files.
"""
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent
HEADER_KEY = 0xA5
FIXED = bytes([0xFF] * 8 + [0] * 4 + [1, 1, 1] + [0] * 5)


def header(blocks, count=None, end=0x00140000, address=0x00100000, wait=2, mask=0x0F,
           model="LX-8100", magic=b"KQ7M"):
    """A descrambled logo header; count overrides the number of entries it claims."""
    name = model.encode("utf-16-le")[:24].ljust(24, b"\0")
    fields = struct.pack("<4sI24sIIIIII", magic, 0, name, mask, address, 0, wait,
                         len(blocks) if count is None else count, end)
    return fields + b"".join(struct.pack("<I", b) for b in blocks)


def scrambled(data):
    return bytes(b ^ HEADER_KEY for b in data)


def bmp(width, height, pixel, bits=24, compression=0, offset=54, rows=None):
    """A bottom-up bitmap; rows limits the pixel rows stored (the fuzzer extends the rest)."""
    stride = (3 * width + 3) // 4 * 4
    head = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 0, 0, 0, offset, 40, width, height, 1, bits,
                       compression, stride * abs(height), 2835, 2835, 0, 0)
    head = head.ljust(offset, b"\0")
    body = bytearray()
    for y in reversed(range(height if rows is None else rows)):
        row = b"".join(bytes(pixel(x, y)) for x in range(width))
        body += row.ljust(stride, b"\0")
    return head + bytes(body)


def bitmap(header_size, width, height, bits, pixels, compression=0, colours=0, palette=b"",
           masks=()):
    """Any Windows bitmap: the information header of that size (12: OS/2 1.x), masks after a
    40-byte header or inside a larger one, the palette as stored, then the pixel bytes."""
    if header_size == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression, 0,
                           2835, 2835, colours, 0)[:header_size]
        packed = b"".join(struct.pack("<I", m) for m in masks)
        info = (info + packed if header_size > 40 else info).ljust(header_size, b"\0")
        if header_size == 40:
            info += packed
    offset = 14 + len(info) + len(palette)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info + palette + pixels


def logo(width, height, rows):
    """A logo block from rows of (length, (blue, green, red)) runs, as the projector reads it."""
    stream = bytearray()
    for y, runs in enumerate(rows):
        for length, (b, g, r) in runs:
            stream += bytes([length, b, r, g])
        stream += bytes([0, 1 if y == height - 1 else 0, 0, 0])
    total = (32 + len(stream) + 15) // 16 * 16
    head = b"Splc" + struct.pack("<HHI", width, height, total) + FIXED
    return head + bytes(stream).ljust(total - 32, b"\0")


def png(width, height, colour, depth, raw, interlace=0, extra=()):
    """A PNG of filtered rows `raw` (each row's filter byte first), compressed; `extra` chunks
    (type, data) come before the pixel data."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    head = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    body = b"".join(chunk(kind, data) for kind, data in extra)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + body +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def adam7(width, height, pixel_bytes, pixel):
    """The filtered rows of each Adam7 pass, as an interlaced PNG stores them."""
    raw = b""
    for x0, y0, dx, dy in [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4),
                           (1, 0, 2, 2), (0, 1, 1, 2)]:
        for y in range(y0, height, dy):
            row = b"".join(pixel(x, y) for x in range(x0, width, dx))
            if row:
                raw += b"\x00" + row
    return raw


def gif(width, height, indices, transparent=None):
    """A GIF of four colours, 3-bit codes with a clear code before every pair of pixels."""
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0)
    out += bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9])
    if transparent is not None:
        out += bytes([0x21, 0xF9, 4, 1, 0, 0, transparent, 0])
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02"
    bits = count = 0
    codes = bytearray()
    def code(c):
        nonlocal bits, count
        bits |= c << count
        count += 3
        while count >= 8:
            codes.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    for i, index in enumerate(indices):
        if i % 2 == 0:
            code(4)
        code(index)
    code(5)
    if count:
        codes.append(bits & 0xFF)
    return out + bytes([len(codes)]) + bytes(codes) + b"\x00\x3b"


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def jpeg(width, height, components, scans, progressive=False, extra=b""):
    """A JPEG of flat blocks: one-code Huffman tables (DC difference 0, end of block), so each
    block of a scan takes one bit per table it uses; scans are (header, coded data)."""
    one_code = bytes([1] + [0] * 15) + b"\x00"
    frame = struct.pack(">BHHB", 8, height, width, len(components))
    frame += b"".join(bytes([i + 1, sampling, 0]) for i, sampling in enumerate(components))
    out = b"\xff\xd8" + extra + segment(0xDB, b"\x00" + b"\x01" * 64)
    out += segment(0xC2 if progressive else 0xC0, frame)
    out += segment(0xC4, b"\x00" + one_code) + segment(0xC4, b"\x10" + one_code)
    for header, data in scans:
        out += segment(0xDA, header) + data
    return out + b"\xff\xd9"


def scan(components, ss=0, se=63):
    return bytes([len(components)]) + b"".join(bytes([c, 0]) for c in components) + bytes(
        [ss, se, 0])


def exif(orientation):
    tiff = b"MM\x00\x2a" + struct.pack(">IHHHIHHI", 8, 1, 0x0112, 3, 1, orientation, 0, 0)
    return segment(0xE1, b"Exif\x00\x00" + tiff)


def write(fuzzer, files):
    folder = HERE / "corpus" / fuzzer
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    for name, data in files.items():
        (folder / name).write_bytes(data)


def main():
    sample = (HERE.parent / "samples" / "sample.oph").read_bytes()
    four = [0x00100000, 0x00110000, 0x00120000, 0x00130000]
    # The header fuzzer's first byte moves the reported length away from the bytes given.
    write("logo_header_fuzzer", {
        "sample": b"\0" + sample,
        "ask_address": b"\0" + scrambled(header(four, address=0xFFFFFFFF)),
        "one_block": b"\0" + scrambled(header([0x8000], end=0x10000)),
        "no_blocks": b"\0" + scrambled(header([], count=0)),
        "table_cut": b"\0" + scrambled(header(four[:2], count=4)),
        "reported_longer": b"\x10" + scrambled(b"KQ7M"),
        "reported_shorter": b"\xfc" + sample,
    })

    a, b = (0x10, 0x20, 0x30), (0x40, 0x50, 0x60)
    write("image_encoder_fuzzer", {
        "worked_example": bmp(3, 2, lambda x, y: (0, 0, 0) if y == 1 else a if x < 2 else b),
        "one_pixel": bmp(1, 1, lambda x, y: a),
        "long_runs": bmp(600, 2, lambda x, y: a if x < 510 or y else b),
        "padded_rows": bmp(5, 4, lambda x, y: a if (x + y) % 3 else b),
        "many_runs": bmp(40, 3, lambda x, y: (x, y, x ^ y)),
        # The one seed at the logo limits: a head with one row, which the fuzzer repeats up
        # to the full size. Every other seed is small, so that most inputs run fast.
        "logo_smallest": bmp(640, 480, lambda x, y: a if x % 7 else b, rows=1),
        "pixels_over_header": bmp(4, 2, lambda x, y: b, offset=0, rows=0),
        "top_down": bmp(4, -2, lambda x, y: a, rows=0),
        "bits32": bmp(2, 2, lambda x, y: a, bits=32),
        "rle": bmp(2, 2, lambda x, y: a, compression=1),
    })

    # Small bitmaps of each kind the reader decodes, and one of each escape code; the fuzzer
    # puts the "BM" in front itself.
    pal4 = bytes([0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 9, 9, 9, 0])
    write("bmp_reader_fuzzer", {name: data[2:] for name, data in {
        "pal1": bitmap(40, 2, 2, 1, bytes([0x80, 0, 0, 0, 0x40, 0, 0, 0]), palette=pal4[:8]),
        "pal4_odd_width": bitmap(40, 3, 2, 4, bytes([0x01, 0x20, 0, 0, 0x32, 0x10, 0, 0]),
                                 palette=pal4),
        "os2_short_palette": bitmap(12, 2, 2, 8, bytes([2, 7, 0, 0, 0, 1, 0, 0]),
                                    palette=bytes(x for i, x in enumerate(pal4) if i % 4 != 3)),
        "os2v2_pal2": bitmap(16, 2, 2, 2, bytes([0xB0, 0, 0, 0, 0x10, 0, 0, 0]), palette=pal4),
        "rgb16_565": bitmap(40, 2, 1, 16, struct.pack("<HH", 0xF800, 0x0821), compression=3,
                            masks=(0xF800, 0x07E0, 0x001F)),
        "rgba32_v5": bitmap(124, 2, -1, 32, struct.pack("<II", 0x80FF0000, 0xFF00FF00),
                            compression=3, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
        "rgb24_top_down": bitmap(56, 1, -2, 24, bytes([1, 2, 3, 0, 4, 5, 6, 0])),
        "rle8_every_code": bitmap(40, 4, 2, 8, bytes([0, 3, 1, 2, 3, 0, 0, 2, 1, 0, 0, 0, 1, 0,
                                                      0, 2, 2, 0, 1, 3, 0, 1]),
                                  compression=1, palette=pal4),
        "rle4_runs": bitmap(40, 4, 2, 4, bytes([4, 0x12, 0, 0, 0, 3, 0x01, 0x30, 1, 0x20, 0, 1]),
                            compression=2, palette=pal4),
        "os2_rle24": bitmap(64, 3, 2, 24, bytes([3, 9, 9, 9, 0, 0, 0, 3, 0, 0, 255, 0, 255, 0,
                                                 255, 0, 0, 0, 0, 1]), compression=4),
    }.items()})

    write("logo_decoder_fuzzer", {
        "worked_example": logo(3, 2, [[(2, a), (1, b)], [(3, (0, 0, 0))]]),
        "run_of_255": logo(300, 2, [[(255, a), (45, a)], [(255, b), (45, a)]]),
        "runs_not_joined": logo(3, 1, [[(1, a), (2, a)]]),
        "three_rows": logo(2, 3, [[(1, a), (1, b)], [(2, b)], [(1, b), (1, a)]]),
        "no_fill": logo(1, 2, [[(1, a)], [(1, b)]]),
    })

    # Every kind of picture the whole road reads, and a few it refuses, each small.
    rgb_rows = b"".join(b"\x00" + bytes(range(y * 12, y * 12 + 12)) for y in range(4))
    write("picture_fuzzer", {
        "png_rgb": png(4, 4, 2, 8, rgb_rows),
        "png_interlaced_rgba16": png(3, 3, 6, 16, adam7(3, 3, 8, lambda x, y: bytes(range(x + y, x + y + 8))), interlace=1),
        "png_palette_trns": png(2, 2, 3, 2, b"\x00\x1b\x00\xe4",
                                extra=[(b"PLTE", bytes(range(12))), (b"tRNS", b"\x80")]),
        "png_grey1_exif": png(8, 2, 0, 1, b"\x00\xa5\x00\x5a",
                              extra=[(b"eXIf", exif(6)[10:])]),
        "gif_transparent": gif(2, 2, [0, 1, 2, 3], transparent=3),
        "jpeg_grey": jpeg(8, 8, [0x11], [(scan([1]), b"\x3f")]),
        "jpeg_420": jpeg(16, 16, [0x22, 0x11, 0x11], [(scan([1, 2, 3]), b"\x00\x0f")]),
        "jpeg_progressive": jpeg(16, 16, [0x22, 0x11, 0x11], [
            (scan([1, 2, 3], 0, 0), b"\x03"), (scan([1], 1, 63), b"\x0f"),
            (scan([2], 1, 63), b"\x7f"), (scan([3], 1, 63), b"\x7f")], progressive=True),
        "jpeg_restarts_exif": jpeg(16, 16, [0x11], [
            (scan([1]), b"\x3f\xff\xd0\x3f\xff\xd1\x3f\xff\xd2\x3f")],
            extra=exif(6) + segment(0xDD, b"\x00\x01")),
        "tga_rle": bytes([0, 0, 10] + [0] * 9) + struct.pack("<HHBB", 3, 1, 24, 0x20) +
                   b"\x82\x01\x02\x03",
        "bmp": bmp(2, 2, lambda x, y: (x * 100, y * 100, 50)),
        "webp": b"RIFF\x1a\x00\x00\x00WEBPVP8 ",
    })

    # Header choices (bit 0: address asked, bits 1-2: final waits, bit 3: the sample model's
    # 256 KiB flash instead of a 16 KiB one), then one decision per request in the order the
    # projector gets them (descriptors included); below 0xC0 passes on. Named by the request
    # that goes wrong, counted from 1.
    write("upload_fuzzer", {
        "all_passed": b"\x04",
        "sample_flash": b"\xfc",
        "address_asked": b"\x03",
        "refused_at_2": b"\x00\x00\xc0",
        "refused_at_4": b"\x00" + b"\0" * 3 + b"\xc0",
        "late_answer_at_5": b"\x00" + b"\0" * 4 + b"\xd0",
        "short_answer_at_5": b"\x00" + b"\0" * 4 + b"\xe0\x04\x05\x14\x00\x03",
        "cut_write_at_44": b"\x00" + b"\0" * 43 + b"\xe0\x10",
    })


if __name__ == "__main__":
    main()
