#pragma once
// Picture files of every kind convert reads, built in code: PNG of any colour type and bit
// depth, interlaced or not (stored deflate blocks, no compression), GIF (3-bit codes with a
// clear code before every pair of pixels, so no code grows), EXIF blocks, and JPEG and TGA
// through stb_image_write.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::test {

using Bytes = std::vector<std::uint8_t>;

inline void PutBe32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

inline void PutChunk(Bytes& png, const char* type, const Bytes& data) {
  PutBe32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBe32(png, Crc32(png.data() + start, png.size() - start));
}

// The zlib stream of the bytes in stored blocks.
inline Bytes ZlibStored(const Bytes& raw) {
  Bytes z = {0x78, 0x01};
  std::size_t pos = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    z.push_back(pos + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(z, b << 16 | a);
  return z;
}

enum PngColour : std::uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct PngLayout {
  std::uint32_t width = 0, height = 0;
  PngColour colour = kRgb;
  std::uint8_t depth = 8;
  Bytes rows;     // each row's packed samples, rows after each other, no filter bytes
  Bytes palette;  // R, G, B triples
  Bytes alphas;   // tRNS: one alpha per palette entry
};

// What most PNGs do without.
struct PngExtras {
  bool interlaced = false;  // Adam7; only for depths of whole bytes a pixel
  Bytes exif;               // an eXIf chunk's TIFF block, when not empty
};

// The rows of each Adam7 pass of a picture of `pixelBytes` bytes a pixel, as PNG stores them.
inline Bytes Adam7Rows(const PngLayout& layout, std::size_t pixelBytes) {
  constexpr std::uint32_t kX[] = {0, 4, 0, 2, 0, 1, 0}, kY[] = {0, 0, 4, 0, 2, 0, 1};
  constexpr std::uint32_t kDx[] = {8, 8, 4, 4, 2, 2, 1}, kDy[] = {8, 8, 8, 4, 4, 2, 2};
  Bytes raw;
  for (int pass = 0; pass < 7; ++pass) {
    if (kX[pass] >= layout.width || kY[pass] >= layout.height) continue;
    for (std::uint32_t y = kY[pass]; y < layout.height; y += kDy[pass]) {
      raw.push_back(0);  // filter: none
      for (std::uint32_t x = kX[pass]; x < layout.width; x += kDx[pass]) {
        const auto at = layout.rows.begin() + static_cast<std::ptrdiff_t>(
                                                  (std::size_t{y} * layout.width + x) * pixelBytes);
        raw.insert(raw.end(), at, at + static_cast<std::ptrdiff_t>(pixelBytes));
      }
    }
  }
  return raw;
}

inline Bytes MakePng(const PngLayout& layout, const PngExtras& extras = {}) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  PutBe32(ihdr, layout.width);
  PutBe32(ihdr, layout.height);
  ihdr.insert(ihdr.end(), {layout.depth, layout.colour, 0, 0, 0});
  PutChunk(png, "IHDR", ihdr);
  if (!layout.palette.empty()) PutChunk(png, "PLTE", layout.palette);
  if (!layout.alphas.empty()) PutChunk(png, "tRNS", layout.alphas);
  if (!extras.exif.empty()) PutChunk(png, "eXIf", extras.exif);
  const std::size_t rowBytes = layout.rows.size() / layout.height;
  Bytes raw;
  if (extras.interlaced) {
    png[8 + 8 + 12] = 1;  // IHDR's interlace method, and its checksum again
    const std::uint32_t crc = Crc32(png.data() + 12, 17);
    for (std::size_t i = 0; i < 4; ++i)
      png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    raw = Adam7Rows(layout, rowBytes / layout.width);
  }
  for (std::uint32_t y = 0; !extras.interlaced && y < layout.height; ++y) {
    raw.push_back(0);  // filter: none
    const auto row = layout.rows.begin() + static_cast<std::ptrdiff_t>(y * rowBytes);
    raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
  }
  PutChunk(png, "IDAT", ZlibStored(raw));
  PutChunk(png, "IEND", {});
  return png;
}

// An 8-bit RGBA PNG whose every pixel comes from fn(x, y) as {r, g, b, a}.
template <typename Fn>
Bytes MakeRgbaPng(std::uint32_t width, std::uint32_t height, Fn fn) {
  PngLayout layout{width, height, kRgba, 8, {}, {}, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::array<std::uint8_t, 4> p = fn(x, y);
      layout.rows.insert(layout.rows.end(), p.begin(), p.end());
    }
  }
  return MakePng(layout);
}

// One frame of a GIF: where it lies on the screen, its palette indices in reading order (the
// rows of an interlaced frame in the order they are stored), and its transparent index.
struct GifFrame {
  std::uint32_t left = 0, top = 0, width = 0, height = 0;
  Bytes indices;
  int transparent = -1;
  bool interlaced = false;
  std::uint8_t codeSize = 2;  // LZW's minimum code size, as written
};

// A GIF of up to four colours on a screen of width x height.
inline Bytes MakePlacedGif(std::uint32_t width, std::uint32_t height, const Bytes& palette4,
                           const std::vector<GifFrame>& frames) {
  auto put16 = [](Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
  put16(gif, width);
  put16(gif, height);
  gif.insert(gif.end(), {0x81, 0, 0});  // global table of 4 colours
  gif.insert(gif.end(), palette4.begin(), palette4.end());
  for (const GifFrame& frame : frames) {
    if (frame.transparent >= 0) {
      gif.insert(gif.end(),
                 {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(frame.transparent), 0});
    }
    gif.push_back(0x2C);
    put16(gif, frame.left);
    put16(gif, frame.top);
    put16(gif, frame.width);
    put16(gif, frame.height);
    gif.push_back(frame.interlaced ? 0x40 : 0);
    gif.push_back(frame.codeSize);
    Bytes codes;
    std::uint32_t bits = 0, count = 0;
    auto code = [&](std::uint32_t c) {
      bits |= c << count;
      count += 3;
      while (count >= 8) {
        codes.push_back(static_cast<std::uint8_t>(bits));
        bits >>= 8;
        count -= 8;
      }
    };
    for (std::size_t i = 0; i < frame.indices.size(); ++i) {
      if (i % 2 == 0) code(4);  // clear
      code(frame.indices[i]);
    }
    code(5);  // end
    if (count > 0) codes.push_back(static_cast<std::uint8_t>(bits));
    for (std::size_t pos = 0; pos < codes.size(); pos += 255) {
      const std::size_t n = std::min<std::size_t>(255, codes.size() - pos);
      gif.push_back(static_cast<std::uint8_t>(n));
      gif.insert(gif.end(), codes.begin() + static_cast<std::ptrdiff_t>(pos),
                 codes.begin() + static_cast<std::ptrdiff_t>(pos + n));
    }
    gif.push_back(0);
  }
  gif.push_back(0x3B);
  return gif;
}

// Frames that each cover the whole screen.
inline Bytes MakeGif(std::uint32_t width, std::uint32_t height, const Bytes& palette4,
                     const std::vector<Bytes>& frames) {
  std::vector<GifFrame> placed;
  for (const Bytes& indices : frames)
    placed.push_back({0, 0, width, height, indices, -1, false, 2});
  return MakePlacedGif(width, height, palette4, placed);
}

// A TIFF block whose first directory holds only the orientation tag, as EXIF carries it.
inline Bytes ExifOrientation(std::uint16_t orientation, bool bigEndian) {
  Bytes tiff;
  auto put = [&](std::uint32_t v, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; ++i) {
      const std::uint32_t shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
      tiff.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  };
  const std::uint8_t order = bigEndian ? 'M' : 'I';
  tiff.insert(tiff.end(), {order, order});
  put(42, 2);
  put(8, 4);       // the directory's offset
  put(1, 2);       // one entry
  put(0x0112, 2);  // orientation
  put(3, 2);       // SHORT
  put(1, 4);
  put(orientation, 2);
  put(0, 2);
  put(0, 4);  // no next directory
  return tiff;
}

// Where the first segment with this marker starts (its 0xFF), or the JPEG's size.
inline std::size_t FindSegment(const Bytes& jpeg, std::uint8_t marker) {
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
  }
  return jpeg.size();
}

// Appends a JPEG segment: its marker, its length and the payload.
inline void PutSegment(Bytes& out, std::uint8_t marker, const Bytes& payload) {
  const std::size_t length = payload.size() + 2;
  out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8),
                         static_cast<std::uint8_t>(length)});
  out.insert(out.end(), payload.begin(), payload.end());
}

// The JPEG with a segment of this marker and payload right after its start marker.
inline Bytes WithSegment(const Bytes& jpeg, std::uint8_t marker, const Bytes& payload) {
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  PutSegment(out, marker, payload);
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// The start of a grey JPEG up to its frame header (`frame` its marker), quantised by 1.
inline Bytes GreyJpegStart(std::uint8_t frame, std::uint32_t width, std::uint32_t height) {
  Bytes jpeg = {0xFF, 0xD8};
  Bytes dqt(65, 1);
  dqt[0] = 0;
  PutSegment(jpeg, 0xDB, dqt);
  PutSegment(
      jpeg, frame,
      {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
       static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 1, 1, 0x11, 0});
  return jpeg;
}

// A grey JPEG of flat 8 x 8 blocks, progressive in four scans (DC in two bits, AC first and
// refined): one-code Huffman tables make each block one bit of every scan, all zeros.
inline Bytes FlatProgressiveJpeg(std::uint32_t width, std::uint32_t height) {
  Bytes jpeg = GreyJpegStart(0xC2, width, height);
  Bytes oneCode(18, 0);
  oneCode[1] = 1;  // one code of 1 bit, for symbol 0
  PutSegment(jpeg, 0xC4, oneCode);
  oneCode[0] = 0x10;
  PutSegment(jpeg, 0xC4, oneCode);
  const std::size_t blocks = ((width + 7) / 8) * ((height + 7) / 8);
  const Bytes bits((blocks + 7) / 8, 0);
  // Ss, Se, Ah << 4 | Al of each scan.
  const std::uint8_t scans[4][3] = {{0, 0, 0x01}, {1, 63, 0x01}, {0, 0, 0x10}, {1, 63, 0x10}};
  for (const auto& scan : scans) {
    PutSegment(jpeg, 0xDA, {1, 1, 0, scan[0], scan[1], scan[2]});
    jpeg.insert(jpeg.end(), bits.begin(), bits.end());
  }
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

// A grey baseline JPEG of whole 8 x 8 blocks with a restart marker after every `interval`
// blocks. One-code Huffman tables make each block 13 bits, a DC difference of +2047 or -2047 in
// turn and the block's end, so intervals end at every bit of a byte and the +2047s give 0xFF
// bytes to stuff.
inline Bytes RestartJpeg(std::uint32_t width, std::uint32_t height, std::uint32_t interval) {
  Bytes jpeg = GreyJpegStart(0xC0, width, height);
  Bytes oneCode(18, 0);
  oneCode[1] = 1;    // one code of 1 bit,
  oneCode[17] = 11;  // for a DC difference of 11 bits
  PutSegment(jpeg, 0xC4, oneCode);
  oneCode[0] = 0x10;
  oneCode[17] = 0;  // for the end of the block
  PutSegment(jpeg, 0xC4, oneCode);
  PutSegment(jpeg, 0xDD,
             {static_cast<std::uint8_t>(interval >> 8), static_cast<std::uint8_t>(interval)});
  PutSegment(jpeg, 0xDA, {1, 1, 0x00, 0, 63, 0});
  std::uint32_t byte = 0, bits = 0;
  auto put = [&](std::uint32_t value, std::uint32_t count) {
    while (count-- > 0) {
      byte = byte << 1 | (value >> count & 1);
      if (++bits < 8) continue;
      jpeg.push_back(static_cast<std::uint8_t>(byte));
      if (byte == 0xFF) jpeg.push_back(0);
      byte = bits = 0;
    }
  };
  auto padToByte = [&] {
    while (bits != 0) put(1, 1);
  };
  const std::uint32_t blocks = width / 8 * (height / 8);
  for (std::uint32_t block = 0; block < blocks; ++block) {
    if (block > 0 && block % interval == 0) {
      padToByte();
      jpeg.insert(jpeg.end(), {0xFF, static_cast<std::uint8_t>(0xD0 + (block / interval - 1) % 8)});
    }
    put(0, 1);
    put(block % 2 == 0 ? 0x7FF : 0, 11);
    put(0, 1);
  }
  padToByte();
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

// JPEG (quality 95) and TGA of 8-bit RGB pixels, through stb_image_write.
Bytes WriteJpeg(std::uint32_t width, std::uint32_t height, const Bytes& rgb);
Bytes WriteTga(std::uint32_t width, std::uint32_t height, const Bytes& rgb);

}  // namespace lumetra::test
