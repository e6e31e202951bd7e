// The readers and decoders behind DecodeSourceImage on files that lie, are cut, or are of
// kinds that are recognised but not read; and known pixels that every platform's decoder must
// give alike (this program runs natively and under Wine, where the Imaging Component decodes).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "picture/picture_limits.h"
#include "picture/source_image.h"
#include "tests/case_table.h"
#include "tests/picture/picture_files.h"

namespace lumetra::picture {
namespace {

using lumetra::test::Bytes;
using lumetra::test::MakePng;
using lumetra::test::PngLayout;

// Copies the bytes by the view's length, so contents with zero bytes inside must come in as a
// std::string built with an explicit length. A plain literal converts to a view that stops at its
// first zero.
Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Precondition: `keep` is at most the file's size, since the end iterator is not clamped. The
// source is left as it was, so one file can be cut several ways.
Bytes Cut(const Bytes& file, std::size_t keep) {
  return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
}

// Three bytes a pixel, red, green, blue, rows from the top. Red and green rise without reaching
// 255 (at width 16 the last column is 15 * 255 / 16 = 239), and blue repeats over 128 to 159 along
// the diagonals.
Bytes Gradient(std::uint32_t width, std::uint32_t height) {
  Bytes rgb;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(x * 255 / width),
                             static_cast<std::uint8_t>(y * 255 / height),
                             static_cast<std::uint8_t>(128 + (x + y) % 32)});
    }
  }
  return rgb;
}

Bytes Jpeg() {
  return lumetra::test::WriteJpeg(16, 16, Gradient(16, 16));
}

// The JPEG with one byte of its frame header changed: `at` counts from the marker's 0xFF.
Bytes JpegFrameByte(std::size_t at, std::uint8_t value) {
  Bytes jpeg = Jpeg();
  // Counted from the 0xFF, offset 1 is the frame type, 4 the bits a sample, 5 and 6 the height and
  // 7 and 8 the width, high byte first. The scan data stays as it was, so the header alone
  // contradicts it.
  jpeg[lumetra::test::FindSegment(jpeg, 0xC0) + at] = value;
  return jpeg;
}

Bytes JpegWithScans(int scans) {
  const Bytes jpeg = Jpeg();
  const std::size_t sos = lumetra::test::FindSegment(jpeg, 0xDA);
  Bytes out = Cut(jpeg, sos);
  // Each round appends everything from the first scan's marker up to the two-byte end marker. The
  // tables and the frame header therefore appear once, and a single end marker follows the last
  // copy.
  for (int i = 0; i < scans; ++i)
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(sos), jpeg.end() - 2);
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// A Huffman table segment whose counts add up to `codes`, followed through to its end.
Bytes JpegWithHuffmanCodes(std::size_t codes) {
  // The segment's layout: one byte for the table's class and number, sixteen counts for the code
  // lengths 1 to 16, then one symbol a code.
  Bytes dht = {0x00};
  Bytes counts(16, 0);
  // A count is one byte, so the total is split over the lengths 15 and 16: 300 codes become 150
  // and 150. An odd total puts the extra code at length 16, and totals above 510 would not fit.
  counts[14] = static_cast<std::uint8_t>(codes / 2);
  counts[15] = static_cast<std::uint8_t>(codes - codes / 2);
  dht.insert(dht.end(), counts.begin(), counts.end());
  // As many symbols as the counts promise, so the segment is not short and the number of codes is
  // what is left to refuse.
  dht.insert(dht.end(), codes, 0x01);
  Bytes jpeg = lumetra::test::WithSegment({0xFF, 0xD8}, 0xC4, dht);
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

// The header values are taken unchecked, so a caller can ask for a colour type or depth that PNG
// lacks. The eight data bytes are enough for the deepest single-channel case used, 2 x 2 samples
// of 16 bits.
Bytes Png2x2(lumetra::test::PngColour colour, std::uint8_t depth) {
  return MakePng({2, 2, colour, depth, Bytes(8, 1), Bytes(12, 9), {}});
}

// Removes the first chunk of the type, or returns the file unchanged when there is none. The walk
// starts after the 8-byte signature and believes the length fields, so it needs a well-formed PNG.
Bytes WithoutChunk(const Bytes& png, std::string_view type) {
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                               std::size_t{png[at + 2]} << 8 | png[at + 3];
    if (std::string_view(reinterpret_cast<const char*>(&png[at + 4]), 4) == type) {
      Bytes out = Cut(png, at);
      // A chunk is its length, type and check sum of four bytes each around its data, hence 12 +
      // length bytes to leave out.
      out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 12 + length), png.end());
      return out;
    }
    at += 12 + length;
  }
  return png;
}

Bytes PngWithChunkAfterHeader(const char* type) {
  const Bytes png = Png2x2(lumetra::test::kGrey, 8);
  // The signature's 8 bytes and the header chunk's 25 (12 around 13 of data) make 33, so the new
  // chunk lands straight after the header and the chunks behind it stay whole.
  Bytes out = Cut(png, 33);
  lumetra::test::PutChunk(out, type, {1, 2, 3});
  out.insert(out.end(), png.begin() + 33, png.end());
  return out;
}

// A PNG whose pixel data is in two chunks, cut between them.
Bytes PngCutBetweenItsDataChunks() {
  // Grey needs no palette, so the data chunk directly follows the header at byte 33. Only the low
  // two bytes of its length are read below, which holds for data under 65536 bytes, as 16 pixels
  // give.
  const Bytes png = MakePng({4, 4, lumetra::test::kGrey, 8, Bytes(16, 7), {}, {}});
  constexpr std::size_t kIdat = 33;
  const std::size_t length = std::size_t{png[kIdat + 2]} << 8 | png[kIdat + 3];
  const Bytes data(png.begin() + kIdat + 8,
                   png.begin() + static_cast<std::ptrdiff_t>(kIdat + 8 + length));
  Bytes out = Cut(png, kIdat);
  // The first half of the compressed data becomes a chunk complete in itself, and nothing follows
  // it. A reader walking the chunks meets no broken one; it has to notice that the pixels run out.
  lumetra::test::PutChunk(out, "IDAT", Cut(data, length / 2));
  return out;
}

// One frame covering the 2 x 2 screen, with no transparent index and no interlacing, so the code
// size is the only value that varies.
Bytes GifOfCodeSize(std::uint8_t codeSize) {
  return lumetra::test::MakePlacedGif(2, 2, Bytes(12, 5),
                                      {{0, 0, 2, 2, {0, 1, 2, 3}, -1, false, codeSize}});
}

struct Refusal {
  const char* name;
  // A function rather than the bytes, so a file is built when its case runs and not while the
  // table is being set up.
  std::function<Bytes()> file;
  std::string says;            // what the reason begins with
  bool readOnWindows = false;  // a kind the Imaging Component may have a codec for
};

// The first entry's segment gives its length as 0x001A, 26 bytes with the two of the length
// itself, but only three bytes follow where 24 should.
const std::vector<Refusal> kRefusals = {
    {"NineByteJpegWithACutHuffmanTable",
     [] { return Bytes{0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x1A, 0x11, 0xBD, 0xD9}; },
     "the JPEG data ends before the picture does"},
    {"JpegHuffmanTableOfMoreThan256Codes", [] { return JpegWithHuffmanCodes(300); },
     "the JPEG Huffman table is malformed: its 300 codes are more than the 256 a table holds"},
    {"JpegWhoseFrameHeaderClaimsMoreRows",
     [] {
       // Offset 6 is the low byte of the height; the high byte is already zero. The scan still
       // holds only the first 16 rows.
       return JpegFrameByte(6, 64);  // 16 rows said to be 64
     },
     "the JPEG data ends before the picture does"},
    {"JpegCutInHalfWithAnEndMarker",
     [] {
       // With the end marker put back the file closes properly, so the shortage can be noticed
       // only in the scan data. The next case leaves the marker off.
       Bytes half = Cut(Jpeg(), Jpeg().size() / 2);
       half.insert(half.end(), {0xFF, 0xD9});
       return half;
     },
     "the JPEG data ends before the picture does"},
    {"JpegCutInHalf", [] { return Cut(Jpeg(), Jpeg().size() / 2); },
     "the JPEG data ends before the picture does"},
    {"ProgressiveJpegCutInItsLastRefinement",
     [] {
       // Taking off the end marker and 10 more bytes leaves 6 of the last scan's 16. The earlier
       // scans are whole, so every block already has a value and only its refinement is missing.
       const Bytes jpeg = lumetra::test::FlatProgressiveJpeg(128, 64);  // 16 bytes a scan
       Bytes cut = Cut(jpeg, jpeg.size() - 2 - 10);
       cut.insert(cut.end(), {0xFF, 0xD9});
       return cut;
     },
     "the JPEG data ends before the picture does"},
    {"ArithmeticCodedJpeg", [] { return JpegFrameByte(1, 0xC9); },
     "the JPEG uses arithmetic coding, which is not read"},
    {"TwelveBitJpeg", [] { return JpegFrameByte(4, 12); },
     "the JPEG picture has 12 bits a sample; only 8 are read"},
    {"LosslessJpeg", [] { return JpegFrameByte(1, 0xC3); },
     "the JPEG is lossless, which is not read"},
    {"JpegOfMoreScansThanAreRead", [] { return JpegWithScans(33); },
     "the JPEG has more than the 32 scans a picture is read with"},
    {"JpegWiderThanTheDecodersRead",
     [] {
       // Both width bytes become 0xFF, which gives 65535, while the height stays 16. The helper
       // changes one byte, so the second is written here.
       Bytes jpeg = JpegFrameByte(7, 0xFF);
       jpeg[lumetra::test::FindSegment(jpeg, 0xC0) + 8] = 0xFF;
       return jpeg;
     },
     "the JPEG picture is 65535 x 16 pixels; JPEGs are read up to 65500 pixels a side"},
    {"PngOfColourType5", [] { return Png2x2(static_cast<lumetra::test::PngColour>(5), 8); },
     "the PNG header gives colour type 5, which PNG does not have"},
    {"PngOfColourType1", [] { return Png2x2(static_cast<lumetra::test::PngColour>(1), 8); },
     "the PNG header gives colour type 1, which PNG does not have"},
    {"GreyPngOf3Bits", [] { return Png2x2(lumetra::test::kGrey, 3); },
     "the PNG header gives 3 bits a sample for colour type 0, which PNG does not have"},
    {"PalettePngOf16Bits", [] { return Png2x2(lumetra::test::kPalette, 16); },
     "the PNG header gives 16 bits a sample for colour type 3, which PNG does not have"},
    {"PngWithoutPixelData", [] { return WithoutChunk(Png2x2(lumetra::test::kGrey, 8), "IDAT"); },
     "the PNG file has no pixel data (IDAT)"},
    {"OneBitPngAboveThePixelLimit",
     [] {
       // At one bit a pixel a row takes 3750 bytes, so the 30000 given hold 8 rows of 30000. The
       // expected reason is the limit and not the missing data, so the size has to be judged from
       // the header first.
       return MakePng({30000, 30000, lumetra::test::kGrey, 1, Bytes(30000), {}, {}});
     },
     "30000 x 30000 pixels is above the 67108864 pixels a picture may have"},
    {"PngChunkTypeWithANewline", [] { return PngWithChunkAfterHeader("\nabc"); },
     "the PNG file holds a chunk whose type \"\\x0aabc\" is not four letters"},
    {"PngCutBetweenItsDataChunks", PngCutBetweenItsDataChunks,
     "the PNG data ends before the picture does"},
    {"PngWithAnUnknownCriticalChunk", [] { return PngWithChunkAfterHeader("ZZzz"); },
     "the PNG file holds a chunk ZZzz that must be understood to read it, and it is not"},
    {"GifWhoseDataStopsAQuarterIn",
     [] {
       // The offsets below follow from the layout: 6 bytes of signature, 7 of screen descriptor
       // and 12 of colour table put the frame descriptor at 25, its width at 30 and its height at
       // 32. A larger table or an extension before the frame would move them. The data still
       // covers 2 x 2 pixels.
       Bytes gif = lumetra::test::MakeGif(2, 2, Bytes(12, 5), {{0, 1, 2, 3}});
       gif[6] = gif[8] = 4;    // the screen
       gif[30] = gif[32] = 4;  // the frame
       return gif;
     },
     "the GIF data ends before the picture does: its first frame gives 4 of its 16 pixels"},
    {"GifOfCodeSize9", [] { return GifOfCodeSize(9); },
     "the GIF frame gives a code size of 9 bits, which GIF does not have"},
    {"GifOfCodeSize0", [] { return GifOfCodeSize(0); },
     "the GIF frame gives a code size of 0 bits, which GIF does not have"},
    {"Svg",
     [] { return Text("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>"); },
     "the file is an SVG drawing, which is not read here: save it as PNG or JPEG"},
    {"Psd", [] { return Text("8BPS\x00\x01"); },
     "the file is a PSD picture, which is not read here: save it as PNG or JPEG"},
    {"WebP", [] { return Text(std::string("RIFF\x1A\0\0\0WEBPVP8 ", 16)); },
     "the file is a WebP picture, which is not read here: save it as PNG or JPEG", true},
    {"Heif",
     [] {
       // The literal is split because a hex escape takes in every hex digit after it: unsplit, the
       // f of ftyp would join \x18. The explicit length keeps the zero bytes.
       return Text(
           std::string("\0\0\0\x18"
                       "ftypheic\0\0\0\0",
                       16));
     },
     "the file is a HEIF picture, which is not read here: save it as PNG or JPEG", true},
    {"Avif",
     [] {
       // Split for the same reason as the HEIF case. The two files differ only in the brand after
       // ftyp.
       return Text(
           std::string("\0\0\0\x18"
                       "ftypavif\0\0\0\0",
                       16));
     },
     "the file is an AVIF picture, which is not read here: save it as PNG or JPEG", true},
    {"Tiff", [] { return Text(std::string("II*\0\x08\0\0\0", 8)); },
     "the file is a TIFF picture, which is not read here: save it as PNG or JPEG", true},
};

// Cases print as their names: their bytes hold padding and pointers.
template <typename Case>
void PrintCase(const Case& c, std::ostream* os) {
  *os << c.name;
}
// GoogleTest finds this overload through the argument's namespace, so it must stay in the
// namespace of its case type. Without it a failing case would print as raw bytes.
void PrintTo(const Refusal& c, std::ostream* os) {
  PrintCase(c, os);
}

class Refusals : public ::testing::Test, public lumetra::test::WithCase<Refusal> {};

// Accepts space to tilde, so a line break fails too. A byte from 0x80 up fails whether char is
// signed (it is negative) or unsigned (it is above 0x7E). An empty text passes.
bool Printable(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

CASE_TEST(Files, Refusals, SayTheirRealReasonInOnePrintableLine, kRefusals) {
  const Refusal& c = GetParam();
  const DecodedSource decoded = DecodeSourceImage(c.file());
  EXPECT_FALSE(decoded.image);
  // Running out of memory is reported apart from a fault in the file, so it must not stand in for
  // the refusal expected here.
  EXPECT_FALSE(decoded.outOfMemory);
  EXPECT_TRUE(Printable(decoded.reason)) << decoded.reason;
#ifdef _WIN32
  // Whether the Imaging Component has a codec for the kind depends on the machine.
  if (c.readOnWindows) {
    // Only the wording is left open here. The checks above still hold: no image, since the bytes
    // are just a file's beginning, and a printable reason, which must not be empty.
    EXPECT_NE(decoded.reason, "");
    return;
  }
#endif
  // Compares the beginning only, so a reason may go on with more detail. A reason shorter than
  // expected is compared whole and fails.
  EXPECT_EQ(decoded.reason.substr(0, c.says.size()), c.says) << decoded.reason;
}

// Pictures of known pixels that no decoder may read otherwise.
struct Known {
  const char* name;
  std::function<Bytes()> file;
  std::uint32_t width, height;
  // Gives red, green, blue and alpha for a position counted from the top left, in whatever order
  // the file stores its rows and channels.
  std::function<std::array<std::uint8_t, 4>(std::uint32_t, std::uint32_t)> pixel;
};

std::uint8_t Byte(std::uint32_t v) {
  return static_cast<std::uint8_t>(v);
}

// 16-bit samples whose high bytes are x, y and x + y, their low bytes other.
Bytes Rgba16Rows(std::uint32_t width, std::uint32_t height) {
  // PNG stores the high byte first, and the expected pixel is that byte exactly. Red at x = 0 is
  // 0x00FF: its high byte is 0, while scaling to 8 bits with rounding would give 1. At x = 4, y =
  // 2 the blue sum is 260 and wraps to 4, here and in the expected pixel alike.
  Bytes rows;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      rows.insert(rows.end(), {Byte(40 * x), 0xFF, Byte(50 * y), 0x80, Byte(40 * x + 50 * y), 0x01,
                               Byte(255 - 10 * x), 0x7F});
    }
  }
  return rows;
}

// A TGA of our own making: `image` its header's type, `bits` a pixel, pixels as stored.
Bytes MakeTga(std::uint8_t image, std::uint8_t bits, std::uint8_t descriptor, std::uint32_t width,
              std::uint32_t height, const Bytes& map, std::uint8_t mapBits, const Bytes& pixels) {
  // The entries follow from the map's size: 6 bytes at 24 bits are 2. An empty map comes with
  // mapBits 0, so it is tested first to avoid dividing by zero.
  const auto entries = static_cast<std::uint32_t>(map.empty() ? 0 : map.size() * 8 / mapBits);
  // The 18-byte header, with two-byte values low byte first. The leading 0 says that no
  // identification text stands between the header and what follows.
  Bytes tga = {0,
               static_cast<std::uint8_t>(map.empty() ? 0 : 1),
               image,
               0,
               0,
               Byte(entries),
               Byte(entries >> 8),
               map.empty() ? std::uint8_t{0} : mapBits,
               0,
               0,
               0,
               0,
               Byte(width),
               Byte(width >> 8),
               Byte(height),
               Byte(height >> 8),
               bits,
               descriptor};
  // The colour map has to come before the pixels, straight after the header; an empty one adds
  // nothing.
  tga.insert(tga.end(), map.begin(), map.end());
  tga.insert(tga.end(), pixels.begin(), pixels.end());
  return tga;
}

// These formats are lossless, so the pixels can be compared exactly, without a tolerance.
const std::vector<Known> kKnown = {
    {"InterlacedRgba16Png",
     [] {
       // The rows are handed over in plain order and the layout asks for interlacing. At 5 x 3 the
       // third of the seven passes, which begins in row 4, holds no pixels and has to be skipped.
       return MakePng({5, 3, lumetra::test::kRgba, 16, Rgba16Rows(5, 3), {}, {}}, {true, {}});
     },
     5, 3,
     [](std::uint32_t x, std::uint32_t y) {
       return std::array{Byte(40 * x), Byte(50 * y), Byte(40 * x + 50 * y), Byte(255 - 10 * x)};
     }},
    {"OneBitGreyPng",
     [] {
       // Ten pixels take two bytes a row, and the last six bits of the second byte are padding
       // that must not show as pixels or run into the next row.
       return MakePng({10,
                       2,
                       lumetra::test::kGrey,
                       1,
                       {0b10110000, 0b01000000, 0b01001111, 0b11000000},
                       {},
                       {}});
     },
     10, 2,
     [](std::uint32_t x, std::uint32_t y) {
       // The same bits without the padding, as ten-bit numbers whose highest bit is the leftmost
       // pixel: x = 0 shifts by 9, x = 9 by 0.
       const std::uint16_t rows[] = {0b1011000001, 0b0100111111};
       const std::uint8_t v = (rows[y] >> (9 - x)) & 1 ? 255 : 0;
       return std::array<std::uint8_t, 4>{v, v, v, 255};
     }},
    // Frame 2 x 5 at (1, 0) of a 4 x 5 screen, its rows stored interlaced (0, 4, 2, 1, 3),
    // index 3 transparent; black there, whatever a decoder keeps of a transparent colour.
    {"InterlacedTransparentGifFramePlacedOnItsScreen",
     [] {
       return lumetra::test::MakePlacedGif(
           4, 5, {200, 0, 0, 0, 200, 0, 0, 0, 200, 0, 0, 0},
           {{1,
             0,
             2,
             5,
             {0, 1, /*row 4*/ 2, 3, /*row 2*/ 1, 2, /*row 1*/ 3, 0, /*row 3*/ 0, 0},
             3,
             true,
             2}});
     },
     4, 5,
     [](std::uint32_t x, std::uint32_t y) {
       // The frame covers columns 1 and 2. What the screen shows beside it is transparent, not the
       // colour table's first entry.
       if (x == 0 || x == 3) return std::array<std::uint8_t, 4>{0, 0, 0, 0};
       // The stored rows put back in the order they are shown: the second stored pair, 2 and 3, is
       // row 4. At x = 1, y = 1 the index is 3, the transparent one.
       const std::uint8_t rows[5][2] = {{0, 1}, {3, 0}, {1, 2}, {0, 0}, {2, 3}};
       const std::uint8_t i = rows[y][x - 1];
       const std::array<std::uint8_t, 4> colours[] = {
           {200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {0, 0, 0, 0}};
       return colours[i];
     }},
    {"TopDownTgaOf32BitsWithAlpha",
     [] {
       // Type 2 is uncompressed true colour. Descriptor 0x28 sets the top row first (0x20) and 8
       // alpha bits. The bytes of a pixel are blue, green, red, alpha, so 1, 2, 3, 4 reads as red
       // 3, green 2, blue 1, alpha 4.
       return MakeTga(2, 32, 0x28, 2, 1, {}, 0, {1, 2, 3, 4, 5, 6, 7, 8});
     },
     2, 1,
     [](std::uint32_t x, std::uint32_t) {
       return x == 0 ? std::array<std::uint8_t, 4>{3, 2, 1, 4}
                     : std::array<std::uint8_t, 4>{7, 6, 5, 8};
     }},
    {"BottomUpColourMappedTga",
     [] {
       // Descriptor 0 stores the bottom row first, so the index 1 belongs to y = 1 and the index 0
       // to y = 0. The map's entries are blue, green, red: 10, 20, 30 shows as 30, 20, 10.
       return MakeTga(1, 8, 0, 1, 2, {10, 20, 30, 40, 50, 60}, 24, {1, 0});
     },
     1, 2,
     [](std::uint32_t, std::uint32_t y) {
       return y == 0 ? std::array<std::uint8_t, 4>{30, 20, 10, 255}
                     : std::array<std::uint8_t, 4>{60, 50, 40, 255};
     }},
    // A run of three 16-bit pixels (A1 R5 G5 B5), then one stored pixel, top row first.
    {"RunLengthTgaOf16Bits",
     [] {
       // 0x82 is a run of 2 + 1 pixels of 0x801F, low byte first: alpha bit set and blue 31, which
       // widens to 255. 0x00 introduces one stored pixel, 0x03E0: green 31 and alpha bit clear, so
       // alpha 0.
       return MakeTga(10, 16, 0x21, 4, 1, {}, 0, {0x82, 0x1F, 0x80, 0x00, 0xE0, 0x03});
     },
     4, 1,
     [](std::uint32_t x, std::uint32_t) {
       return x < 3 ? std::array<std::uint8_t, 4>{0, 0, 255, 255}
                    : std::array<std::uint8_t, 4>{0, 255, 0, 0};
     }},
};

void PrintTo(const Known& c, std::ostream* os) {
  PrintCase(c, os);
}

class KnownPixels : public ::testing::Test, public lumetra::test::WithCase<Known> {};

CASE_TEST(Files, KnownPixels, AreReadAlikeOnEveryPlatform, kKnown) {
  const Known& c = GetParam();
  const DecodedSource decoded = DecodeSourceImage(c.file());
  ASSERT_TRUE(decoded.image) << decoded.reason;
  ASSERT_EQ(decoded.image.width(), c.width);
  ASSERT_EQ(decoded.image.height(), c.height);
  for (std::uint32_t y = 0; y < c.height; ++y) {
    for (std::uint32_t x = 0; x < c.width; ++x) {
      // The offset uses the expected width, which is right only because the sizes were asserted
      // equal above. Rows follow each other without padding.
      const std::uint8_t* p = decoded.image.rgba() + (std::size_t{y} * c.width + x) * 4;
      // The extra parentheses keep the commas inside the braces from splitting the macro's
      // arguments.
      EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}), c.pixel(x, y)) << x << ", " << y;
    }
  }
}

// Stored 3 x 2 as a b c / d e f; each orientation as shown.
struct Orientation {
  const char* name;
  std::uint16_t tag;
  // The size after turning: the orientations 5 to 8 swap the stored 3 x 2 to 2 x 3.
  std::uint32_t width, height;
  const char* shown;  // rows after each other
};

// For tag 6 the stored left column, read upwards, becomes the top row: d a, then e b, then f c.
// Values outside 1 to 8 name no orientation and leave the picture alone.
const Orientation kOrientations[] = {
    {"1AsStored", 1, 3, 2, "abcdef"},
    {"2Mirrored", 2, 3, 2, "cbafed"},
    {"3Turned180", 3, 3, 2, "fedcba"},
    {"4UpsideDown", 4, 3, 2, "defabc"},
    {"5Transposed", 5, 2, 3, "adbecf"},
    {"6TurnedClockwise", 6, 2, 3, "daebfc"},
    {"7Transversed", 7, 2, 3, "fcebda"},
    {"8TurnedAnticlockwise", 8, 2, 3, "cfbead"},
    {"9IsNoneAndKeepsTheStoredPicture", 9, 3, 2, "abcdef"},
};

void PrintTo(const Orientation& c, std::ostream* os) {
  PrintCase(c, os);
}

class Orientations : public ::testing::Test, public lumetra::test::WithCase<Orientation> {};

CASE_TEST(Exif, Orientations, TurnThePictureBeforeItIsScaled, kOrientations) {
  const Orientation& c = GetParam();
  const DecodedSource decoded =
      DecodeSourceImage(MakePng({3, 2, lumetra::test::kGrey, 8, Text("abcdef"), {}, {}},
                                {false, lumetra::test::ExifOrientation(c.tag, false)}));
  ASSERT_TRUE(decoded.image) << decoded.reason;
  ASSERT_EQ(decoded.image.width(), c.width);
  ASSERT_EQ(decoded.image.height(), c.height);
  std::string shown;
  // Each letter is stored as a grey level, so the red byte of a pixel gives it back. Both shapes
  // have six pixels, read row by row.
  for (std::size_t i = 0; i < 6; ++i) shown += static_cast<char>(decoded.image.rgba()[4 * i]);
  EXPECT_EQ(shown, c.shown);
}

TEST(Exif, TurnsAJpegByItsBigEndianBlock) {
  Bytes rgb;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Red on the left and blue on the right, so a turn shows as one colour above the other, and
      // a turn the wrong way swaps them.
      const std::uint8_t red = x < 8 ? 250 : 0;
      rgb.insert(rgb.end(), {red, 0, static_cast<std::uint8_t>(250 - red)});
    }
  }
  // The JPEG segment needs this six-byte prefix before the TIFF block, and the explicit length
  // keeps its two zeros.
  Bytes exif = Text(std::string("Exif\0\0", 6));
  const Bytes tiff = lumetra::test::ExifOrientation(6, true);
  exif.insert(exif.end(), tiff.begin(), tiff.end());
  const DecodedSource decoded = DecodeSourceImage(
      lumetra::test::WithSegment(lumetra::test::WriteJpeg(16, 8, rgb), 0xE1, exif));
  ASSERT_TRUE(decoded.image) << decoded.reason;
  ASSERT_EQ(decoded.image.width(), 8u);
  ASSERT_EQ(decoded.image.height(), 16u);
  // Turned clockwise: the stored left half is now the top.
  EXPECT_GT(decoded.image.rgba()[(2 * 8 + 4) * 4], 200);
  // Row 13 of the turned picture was column 13 of the stored one, in the blue half; + 2 picks the
  // blue byte. The bound of 200 leaves room for what JPEG does to the stored 250.
  EXPECT_GT(decoded.image.rgba()[(13 * 8 + 4) * 4 + 2], 200);
}

// A file whose only fault is its missing end is read as the whole file is.
TEST(SourceImageEnds, AFileMissingOnlyItsEndMarkerIsReadWhole) {
  const Bytes jpeg = Jpeg();
  const Bytes png = MakePng({3, 2, lumetra::test::kGrey, 8, Text("abcdef"), {}, {}});
  const Bytes gif = lumetra::test::MakeGif(2, 2, Bytes(12, 5), {{0, 1, 2, 3}});
  // Without its trailer, and without the terminator of its last frame's data too.
  const std::vector<std::pair<Bytes, Bytes>> cases = {{jpeg, Cut(jpeg, jpeg.size() - 2)},
                                                      {png, Cut(png, png.size() - 12)},
                                                      {gif, Cut(gif, gif.size() - 1)},
                                                      {gif, Cut(gif, gif.size() - 2)}};
  // What is cut off is the JPEG's two-byte end marker, the PNG's empty end chunk of 12 bytes, and
  // the GIF's last one or two bytes. All the pixel data remains, unlike in the refused files.
  for (const auto& [whole, endless] : cases) {
    const DecodedSource a = DecodeSourceImage(whole), b = DecodeSourceImage(endless);
    ASSERT_TRUE(a.image) << a.reason;
    ASSERT_TRUE(b.image) << b.reason;
    ASSERT_EQ(a.image.width(), b.image.width());
    ASSERT_EQ(a.image.height(), b.image.height());
    EXPECT_TRUE(a.notes.empty());
    // Asserted rather than expected because the next line reads the first note. The whole file
    // must give none, so the note comes from the missing end alone.
    ASSERT_EQ(b.notes.size(), 1u);
    EXPECT_NE(b.notes[0].find("it may have been cut short"), std::string::npos) << b.notes[0];
    // The length comes from the whole file's picture, so the sizes have to be asserted equal first
    // or the second range could be read past its end.
    EXPECT_TRUE(std::equal(a.image.rgba(),
                           a.image.rgba() + std::size_t{a.image.width()} * a.image.height() * 4,
                           b.image.rgba()));
  }
}

// Two decoders each within 46 dB of the source agree within 40 dB of each other (their
// errors add at most): this runs natively and under Wine against the same pixels.
TEST(SourceImageJpeg, ReadsAProgressiveJpegWhole) {
  const DecodedSource decoded = DecodeSourceImage(lumetra::test::FlatProgressiveJpeg(128, 64));
  ASSERT_TRUE(decoded.image) << decoded.reason;
  EXPECT_EQ(decoded.image.width(), 128u);
  EXPECT_TRUE(decoded.notes.empty());
  // All blocks flat at DC 0: mid grey.
  EXPECT_NEAR(decoded.image.rgba()[0], 128, 1);
}

TEST(SourceImageJpeg, DecodesWithin46DecibelsOfItsSource) {
  const Bytes rgb = Gradient(64, 48);
  const DecodedSource decoded = DecodeSourceImage(lumetra::test::WriteJpeg(64, 48, rgb));
  ASSERT_TRUE(decoded.image) << decoded.reason;
  // Summed over red, green and blue only: the source has three bytes a pixel and the decoded
  // picture four, the last being alpha.
  double squares = 0;
  for (std::size_t i = 0; i < 64 * 48; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      const double d = double(decoded.image.rgba()[4 * i + c]) - rgb[3 * i + c];
      squares += d * d;
    }
  }
  const double psnr = 10 * std::log10(255.0 * 255.0 / (squares / (64 * 48 * 3)));
  // 46.03 dB is a root mean square error of about 1.274 levels. Two such errors add to at most
  // about 2.55, which is 255 / 100 and so 40 dB.
  EXPECT_GE(psnr, 46.03);
}

}  // namespace
}  // namespace lumetra::picture
