/*
 * Builds small bitmaps in memory, decodes them with ReadBmp and compares the picture pixel by
 * pixel, or looks for the expected words in the refusal. Helpers turn colours into stored bytes
 * and padded rows; Fields, Paletted, Masked and Rle set these into BmpFields, which MakeBmpFile
 * writes out as the file of a BmpCase. Cases() gathers them into one table that both tests run
 * over, so a new entry is also decoded with two memory patterns. Expected pictures are listed top
 * row first, while stored rows run bottom-up unless the height is negative.
 */
#include "picture/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/case_table.h"
#include "picture/source_image.h"
#include "tests/picture/bmp_files.h"
#include "tests/picture/picture_files.h"

namespace lumetra::picture {
namespace {

using lumetra::test::BmpFields;
using lumetra::test::MakeBmpFile;
using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

// Three pure colours and a grey: a reader that swaps red and blue, columns or rows gets a
// different picture from them.
constexpr Rgba kC0{255, 0, 0, 255};
constexpr Rgba kC1{0, 255, 0, 255};
constexpr Rgba kC2{0, 0, 255, 255};
constexpr Rgba kC3{9, 9, 9, 255};
// Alpha alone tells these two apart: kBlack is a pixel whose index lies past the palette, kUnset
// one that run-length data skipped.
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kUnset{0, 0, 0, 0};
// The four colours as 2 x 2 pixels, the top row first.
const std::vector<Rgba> kQuad = {kC0, kC1, kC2, kC3};

Bytes BgrBytes(Rgba c) {
  return {c[2], c[1], c[0]};
}

// Palette entries of the four colours: B, G, R and a fourth byte unless OS/2 1.x.
Bytes FourColours(std::size_t entrySize) {
  Bytes palette;
  for (Rgba c : {kC0, kC1, kC2, kC3}) {
    // The order is that of the file, so red {255, 0, 0, 255} is stored as 00 00 FF. The alpha of
    // the constant is dropped.
    palette.insert(palette.end(), {c[2], c[1], c[0]});
    if (entrySize == 4) palette.push_back(0);
  }
  return palette;
}

// Rows as stored, each padded to a multiple of 4 bytes.
Bytes Rows(std::vector<Bytes> rows) {
  Bytes stored;
  for (Bytes& row : rows) {
    // Rounds up with zero fill: the 6 bytes of two 24-bit pixels become 8, a row of 4 bytes stays
    // at 4. Readers step by the padded length, so without the fill each row after the first would
    // be read from the wrong place.
    row.resize((row.size() + 3) / 4 * 4);
    stored.insert(stored.end(), row.begin(), row.end());
  }
  return stored;
}

Bytes Join(std::vector<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Le16(std::uint32_t v) {
  // Low byte first, and the casts drop what lies above bit 15: 0x7C00 gives 00 7C.
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

Bytes Le32(std::uint32_t v) {
  return Join({Le16(v & 0xFFFF), Le16(v >> 16)});
}

// The 2 x 2 picture kQuad coded as 24-bit rows, bottom-up.
const Bytes kQuad24 =
    Rows({Join({BgrBytes(kC2), BgrBytes(kC3)}), Join({BgrBytes(kC0), BgrBytes(kC1)})});

// An empty pixels list marks a file that must be refused; says is then searched for in the reason.
// With pixels listed, an empty says means that no note may be given at all. The height is not kept
// but worked out as pixels.size() / width, so the list has to fill whole rows.
struct BmpCase {
  std::string name;
  Bytes file;
  std::vector<Rgba> pixels;  // the picture, top row first; none when refused
  std::string says;          // part of the refusal, or of the one note
  std::uint32_t width = 2;
};

// GoogleTest finds this by argument type when it prints a parameter, so a failure shows the name
// instead of the bytes of the file.
void PrintTo(const BmpCase& c, std::ostream* os) {
  *os << c.name;
}

// Takes the width from the fields, so a case that changes fields.width needs no second setting.
// The height's sign gives only the row order and is not passed on.
BmpCase Reads(std::string name, const BmpFields& fields, std::vector<Rgba> pixels,
              std::string note = {}) {
  return {std::move(name), MakeBmpFile(fields), std::move(pixels), std::move(note),
          static_cast<std::uint32_t>(fields.width)};
}

// Takes a finished file rather than BmpFields, so that HeaderCut can pass bytes MakeBmpFile would
// not write. The width keeps its default, which the test does not look at for a refusal.
BmpCase Refuses(std::string name, Bytes file, std::string says) {
  return {std::move(name), std::move(file), {}, std::move(says)};
}

// Leaves the picture at 2 x 2, uncompressed and without palette or masks; the helpers below and
// the case lambdas change what differs.
BmpFields Fields(std::uint32_t headerSize, std::uint16_t bits, Bytes pixels) {
  BmpFields fields;
  fields.headerSize = headerSize;
  fields.bits = bits;
  fields.pixels = std::move(pixels);
  return fields;
}

BmpFields Paletted(std::uint32_t headerSize, std::uint16_t bits, Bytes pixels) {
  BmpFields fields = Fields(headerSize, bits, std::move(pixels));
  // The 12-byte header goes with 3-byte entries, the others with 4. The colours field stays 0, so
  // the four entries are stored without being declared.
  fields.palette = FourColours(headerSize == 12 ? 3 : 4);
  return fields;
}

BmpFields Masked(std::uint32_t headerSize, std::uint16_t bits, std::uint32_t compression,
                 std::vector<std::uint32_t> masks, Bytes pixels) {
  BmpFields fields = Fields(headerSize, bits, std::move(pixels));
  fields.compression = compression;
  fields.masks = std::move(masks);
  // A 40-byte header has no room for masks, so they follow it; in longer ones MakeBmpFile writes
  // them from header byte 40 on, as many as the header size holds.
  fields.masksAfterHeader = headerSize == 40;
  return fields;
}

// 4 x 2 run-length pictures.
BmpFields Rle(std::uint16_t bits, Bytes data, std::int32_t height = 2) {
  // The coded data takes the place of the pixel rows and goes in unpadded. Compression 1 is RLE8
  // and 2 is RLE4, so bits picks the code as well as the depth.
  BmpFields fields = Paletted(40, bits, std::move(data));
  fields.compression = bits == 8 ? 1 : 2;
  fields.width = 4;
  fields.height = height;
  return fields;
}

std::vector<BmpCase> Cases() {
  std::vector<BmpCase> cases;
  // Works on its own copy and returns it, so that a case with one odd field stays a single
  // expression and the other cases are untouched.
  auto with = [](BmpFields fields, auto change) {
    change(fields);
    return fields;
  };
  // Uncompressed 24-bit, as the loader takes it and as others write it.
  cases.push_back(Reads("Rgb24BottomUp", Fields(40, 24, kQuad24), kQuad));
  cases.push_back(Reads("Rgb24TopDown",
                        with(Fields(40, 24,
                                    Rows({Join({BgrBytes(kC0), BgrBytes(kC1)}),
                                          Join({BgrBytes(kC2), BgrBytes(kC3)})})),
                             [](BmpFields& s) { s.height = -2; }),
                        kQuad));
  // The masks in these longer headers stay zero. With compression 0 they must have no say in how
  // 24-bit pixels are read.
  for (std::uint32_t size : {52u, 56u, 108u, 124u}) {
    cases.push_back(Reads("Rgb24Header" + std::to_string(size), Fields(size, 24, kQuad24), kQuad));
  }
  // The pixels start at 14 + 40 + 16 + 37 = 107, so a reader that takes them from right behind the
  // headers or the palette fails here, as does one that expects an aligned offset.
  cases.push_back(Reads("Rgb24ColourTableAndGapBeforePixels",
                        with(Fields(40, 24, kQuad24),
                             [](BmpFields& s) {
                               s.colours = 4;
                               s.palette = FourColours(4);
                               s.gap = Bytes(37, 0xEE);
                             }),
                        kQuad));
  // Two rows of 8 bytes end the file at byte 70. The last 2 bytes are fill, so 68 bytes still hold
  // all pixels; the next case drops one more and loses part of a colour.
  cases.push_back(Reads("Rgb24LastRowWithoutFill",
                        Fields(40, 24, Bytes(kQuad24.begin(), kQuad24.end() - 2)), kQuad));
  cases.push_back(Refuses("Rgb24OneByteShortOfTheLastPixel",
                          MakeBmpFile(Fields(40, 24, Bytes(kQuad24.begin(), kQuad24.end() - 3))),
                          "the pixel rows end at byte 68, past the 67 bytes of the file"));

  // Palettes of every depth and header version; indices bottom row first.
  const Bytes indices8 = Rows({{2, 3}, {0, 1}});
  // The leftmost pixel sits in the highest bit: the bottom row 10 gives colours 1 and 0, the top
  // row 01 gives 0 and 1. The remaining bits are fill.
  cases.push_back(
      Reads("Pal1", Paletted(40, 1, Rows({{0b10000000}, {0b01000000}})), {kC0, kC1, kC1, kC0}));
  cases.push_back(Reads("Pal2", Paletted(40, 2, Rows({{0b10110000}, {0b00010000}})), kQuad));
  cases.push_back(Reads("Pal4", Paletted(40, 4, Rows({{0x23}, {0x01}})), kQuad));
  cases.push_back(Reads("Pal8", Paletted(40, 8, indices8), kQuad));
  // Three 4-bit indices take a byte and a half. The low half of the second byte is fill and must
  // not become a fourth pixel.
  cases.push_back(Reads(
      "Pal4OddWidth",
      with(Paletted(40, 4, Rows({{0x01, 0x20}, {0x32, 0x10}})), [](BmpFields& s) { s.width = 3; }),
      {kC3, kC2, kC1, kC0, kC1, kC2}));
  // OS/2 1.x keeps 3-byte entries, as many as lie before the pixels.
  cases.push_back(Reads("Os2v1Pal8ShortPalette", Paletted(12, 8, indices8), kQuad));
  // The palette lies from byte 26 to the pixels at byte 38, and 12 / 3 gives 4 colours. Index 7
  // stands in the first stored row, which is the bottom one, hence pixel (1, 1).
  cases.push_back(Reads("Os2v1IndexPastShortPalette", Paletted(12, 8, Rows({{2, 7}, {0, 1}})),
                        {kC0, kC1, kC2, kBlack},
                        "the palette has 4 colours but pixel (1, 1) uses colour 7"));
  cases.push_back(Reads("Os2v2Header16Pal4", Paletted(16, 4, Rows({{0x23}, {0x01}})), kQuad));
  cases.push_back(Reads("Os2v2Header64Pal8",
                        with(Paletted(64, 8, indices8), [](BmpFields& s) { s.colours = 4; }),
                        kQuad));
  // Four entries are stored but two declared, and the declared count wins. Indices 2 and 3 are
  // both past it, yet one note is given, naming the first met in file order.
  cases.push_back(
      Reads("IndexPastDeclaredPalette",
            with(Paletted(40, 8, Rows({{2, 3}, {0, 1}})), [](BmpFields& s) { s.colours = 2; }),
            {kC0, kC1, kBlack, kBlack},
            "the palette has 2 colours but pixel (0, 1) uses colour 2; colours past "
            "the palette are black"));
  // The pixels begin at byte 62, 8 bytes into the palette, which leaves it 2 entries. The other
  // two are read as pixels: FF 00 for the bottom row, 09 09 for the top one, so only the index 0
  // finds a colour.
  cases.push_back(Reads(
      "PixelsOverlapThePalette",
      with(Paletted(40, 8, indices8), [](BmpFields& s) { s.offset = 14 + 40 + 8; }),
      {kBlack, kBlack, kBlack, kC0}, "the palette has 2 colours but pixel (0, 1) uses colour 255"));

  // 16 and 32 bits through bit masks, alpha too; the values of the bottom row first.
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  // Arguments come in picture order, top row first, and are stored with c and d ahead. Two 16-bit
  // pixels fill 4 bytes, so Rows adds nothing.
  auto values16 = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return Rows({Join({Le16(c), Le16(d)}), Join({Le16(a), Le16(b)})});
  };
  auto values32 = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return Join({Le32(c), Le32(d), Le32(a), Le32(b)});
  };
  // 0x0421 sets the lowest bit of each 5-bit channel: 1 of 31 scaled to 255 is 8. In the 565 case
  // below green has 6 bits, where 1 of 63 gives 4.
  cases.push_back(Reads("Rgb16Default555", Fields(40, 16, values16(0x7C00, 0x03E0, 0x001F, 0x0421)),
                        {red, green, blue, {8, 8, 8, 255}}));
  cases.push_back(
      Reads("BitFields16Rgb565",
            Masked(40, 16, 3, {0xF800, 0x07E0, 0x001F}, values16(0xF800, 0x07E0, 0x001F, 0x0821)),
            {red, green, blue, {8, 4, 8, 255}}));
  // Alpha has 4 bits here, so the 8 in 0x8F00 becomes 8 x 255 / 15 = 136. Colour is kept where
  // alpha is 0, as the blue pixel shows.
  cases.push_back(Reads(
      "BitFields16Argb4444Header56",
      Masked(56, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, values16(0x8F00, 0xF0F0, 0x000F, 0x0000)),
      {{255, 0, 0, 136}, {0, 255, 0, 255}, {0, 0, 255, 0}, {0, 0, 0, 0}}));
  // The top bit of 0xFC00 lies in none of the three masks. A 52-byte header has no alpha mask, so
  // the pixels are opaque whatever that bit says.
  cases.push_back(
      Reads("BitFields16Header52NoAlpha",
            Masked(52, 16, 3, {0x7C00, 0x03E0, 0x001F}, values16(0xFC00, 0x03E0, 0x001F, 0x0000)),
            {red, green, blue, {0, 0, 0, 255}}));
  // Without masks the top byte 0x55 is no alpha: taking it for one would make the picture
  // see-through.
  cases.push_back(Reads("Rgb32IgnoresItsFourthByte",
                        Fields(40, 32, values32(0x55FF0000, 0x5500FF00, 0x550000FF, 0x55090909)),
                        {red, green, blue, kC3}));
  cases.push_back(Reads("BitFields32AlphaHeader108",
                        Masked(108, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                               values32(0x80FF0000, 0xFF00FF00, 0x000000FF, 0xFF090909)),
                        {{255, 0, 0, 128}, green, {0, 0, 255, 0}, kC3}));
  cases.push_back(Reads("AlphaBitFields32AfterHeader40",
                        Masked(40, 32, 6, {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
                               values32(0x400000FF, 0xFF00FF00, 0xFFFF0000, 0xFF090909)),
                        {{255, 0, 0, 64}, green, blue, kC3}));
  // Channels wider than 8 bits are scaled with rounding: blue 0x200 is 512 of 1023, or 127.6,
  // which becomes 128. The 2-bit alpha 1 of 3 gives 85.
  cases.push_back(Reads("BitFields32Rgba1010102",
                        Masked(124, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                               values32(0x7FF00200, 0xC00FFC00, 0xC00003FF, 0xC0000000)),
                        {{255, 0, 128, 85}, green, blue, {0, 0, 0, 255}}));

  // Run-length coding, 4 x 2: runs, end of line (0 0), end of picture (0 1), delta (0 2 dx
  // dy), absolute runs (0 n ...) padded to 16 bits.
  cases.push_back(Reads("Rle8RunsAndEndOfLine", Rle(8, {2, 1, 2, 2, 0, 0, 4, 0, 0, 0, 0, 1}),
                        {kC0, kC0, kC0, kC0, kC1, kC1, kC2, kC2}));
  // The absolute run 1 2 3 takes a fill byte. The delta by 1 then lands at x = 4, just behind the
  // row, which is allowed. In the top row a delta of 2 leaves columns 1 and 2 unset, so with the
  // last pixel of the bottom row 3 are missing.
  cases.push_back(Reads("Rle8AbsoluteRunAndDelta",
                        Rle(8, {0, 3, 1, 2, 3, 0, 0, 2, 1, 0, 0, 0, 1, 0, 0, 2, 2, 0, 1, 3, 0, 1}),
                        {kC0, kUnset, kUnset, kC3, kC1, kC2, kC3, kUnset},
                        "the RLE8 data leaves 3 of the 8 pixels unset; they are transparent"));
  cases.push_back(Reads("Rle8EndOfPictureEarly", Rle(8, {4, 1, 0, 1}),
                        {kUnset, kUnset, kUnset, kUnset, kC1, kC1, kC1, kC1},
                        "leaves 4 of the 8 pixels unset"));
  // There is no end-of-picture code, but both rows have been closed. Rle8EndsEarly below closes
  // just one of the two and is refused.
  cases.push_back(Reads("Rle8EndsAfterTheLastEndOfLine", Rle(8, {4, 1, 0, 0, 4, 2, 0, 0}),
                        {kC2, kC2, kC2, kC2, kC1, kC1, kC1, kC1}));
  cases.push_back(Reads("Rle8DeltaToTheEnd", Rle(8, {4, 1, 0, 2, 0, 1, 0, 1}),
                        {kUnset, kUnset, kUnset, kUnset, kC1, kC1, kC1, kC1},
                        "leaves 4 of the 8 pixels unset"));
  cases.push_back(Reads("Rle8TopDown", Rle(8, {4, 1, 0, 0, 4, 2, 0, 1}, -2),
                        {kC1, kC1, kC1, kC1, kC2, kC2, kC2, kC2}));
  // A run repeats its two halves in turn, so 4 times 0x12 is 1 2 1 2. The absolute run of 3 takes
  // the halves 0 1 3 from two bytes and ignores the last half.
  cases.push_back(Reads("Rle4RunsAlternateAndAbsolute",
                        Rle(4, {4, 0x12, 0, 0, 0, 3, 0x01, 0x30, 1, 0x20, 0, 1}),
                        {kC0, kC1, kC3, kC2, kC1, kC2, kC1, kC2}));
  // Compression 4 in a 64-byte header means RLE24; with the 40-byte header of EmbeddedJpeg it
  // means JPEG. The 9 bytes of the absolute run are odd in number, so the first 0 behind them is
  // fill.
  cases.push_back(Reads("Os2Rle24RunAndAbsoluteRun",
                        with(Fields(64, 24,
                                    Join({{3},
                                          BgrBytes(kC3),
                                          {0, 0, 0, 3},
                                          BgrBytes(kC0),
                                          BgrBytes(kC1),
                                          BgrBytes(kC2),
                                          {0, 0, 1}})),
                             [](BmpFields& s) {
                               s.compression = 4;
                               s.width = 3;
                             }),
                        {kC0, kC1, kC2, kC3, kC3, kC3}));
  cases.push_back(Refuses("Rle8EndsEarly", MakeBmpFile(Rle(8, {4, 1, 0, 0})),
                          "RLE8 data ends before the picture does"));
  cases.push_back(Refuses("Rle8AbsoluteRunCut", MakeBmpFile(Rle(8, {0, 4, 1, 2})),
                          "RLE8 data ends before the picture does"));
  // From x = 1 a step of 4 reaches 5, one more than the 4 that Rle8AbsoluteRunAndDelta may reach.
  // The message gives the position before the step.
  cases.push_back(Refuses("Rle8DeltaPastTheRow", MakeBmpFile(Rle(8, {1, 1, 0, 2, 4, 0, 0, 1})),
                          "RLE8 delta at (1, 1) moves past the edge of the picture"));
  cases.push_back(Refuses("Rle8DeltaPastTheTop", MakeBmpFile(Rle(8, {0, 2, 0, 3, 0, 1})),
                          "RLE8 delta at (0, 1) moves past the edge of the picture"));
  cases.push_back(Refuses("Rle8RunPastItsRow", MakeBmpFile(Rle(8, {5, 1, 0, 1})),
                          "RLE8 run of 5 pixels at (0, 1) goes past the end of its row"));
  cases.push_back(Refuses("Rle4AbsoluteRunPastItsRow", MakeBmpFile(Rle(4, {2, 0x11, 0, 3, 1, 2})),
                          "RLE4 run of 3 pixels at (2, 1) goes past the end of its row"));
  cases.push_back(Refuses("Rle8PastTheLastRow",
                          MakeBmpFile(Rle(8, {4, 1, 0, 0, 4, 1, 0, 0, 1, 1, 0, 1})),
                          "RLE8 data goes on past the picture's last row"));
  // The code 0 1 alone could end a picture with pixels unset, as Rle8EndOfPictureEarly does. Here
  // the size claimed is weighed against the data, and 64 million pixels from 2 bytes are refused.
  cases.push_back(Refuses("Rle8ClaimingMoreThanItsDataHolds",
                          MakeBmpFile(with(Rle(8, {0, 1}),
                                           [](BmpFields& s) {
                                             s.width = 8000;
                                             s.height = 8000;
                                           })),
                          "RLE8 data ends before the picture does: 2 bytes cannot hold 8000 x "
                          "8000 pixels"));

  // Headers that say what is not read.
  cases.push_back(Refuses("HeaderCut", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40},
                          "the file ends inside the bitmap's headers"));
  cases.push_back(Refuses("HeaderSizeNoVersionHas", MakeBmpFile(Fields(100, 24, kQuad24)),
                          "an information header of 100 bytes"));
  // The depth is 0, which no other kind has. The JPEG refusal must come before the one for an
  // unread depth.
  cases.push_back(Refuses(
      "EmbeddedJpeg",
      MakeBmpFile(with(Fields(40, 0, {0xFF, 0xD8}), [](BmpFields& s) { s.compression = 4; })),
      "the bitmap holds a JPEG picture, which is not taken out of a bitmap; "
      "convert the JPEG itself"));
  cases.push_back(
      Refuses("Os2Huffman",
              MakeBmpFile(with(Fields(64, 1, Bytes(8)), [](BmpFields& s) { s.compression = 3; })),
              "OS/2 bitmaps coded with Huffman codes are not read"));
  cases.push_back(Refuses("SevenBits", MakeBmpFile(Fields(40, 7, Bytes(8))),
                          "7 bits per pixel, which is not read"));
  cases.push_back(Refuses(
      "Rle8OfFourBits", MakeBmpFile(with(Rle(4, {0, 1}), [](BmpFields& s) { s.compression = 1; })),
      "RLE8 needs 8 bits per pixel, the bitmap has 4"));
  cases.push_back(Refuses("BitFieldsOf24Bits",
                          MakeBmpFile(Masked(40, 24, 3, {0xFF0000, 0xFF00, 0xFF}, kQuad24)),
                          "bit fields need 16 or 32 bits per pixel, the bitmap has 24"));
  cases.push_back(Refuses(
      "CompressionUnknown",
      MakeBmpFile(with(Fields(40, 32, Bytes(16)), [](BmpFields& s) { s.compression = 11; })),
      "compression 11, which is not read"));
  cases.push_back(Refuses(
      "NoWidth", MakeBmpFile(with(Fields(40, 24, kQuad24), [](BmpFields& s) { s.width = 0; })),
      "0 x 2 pixels, no picture"));
  // 65536 x 65536 is 2 to the 32nd, which is 0 in 32-bit arithmetic, so a product taken too narrow
  // would pass the limit. The message shows the height without its sign.
  cases.push_back(Refuses("MorePixelsThanAPictureMayHave",
                          MakeBmpFile(with(Fields(40, 1, Bytes(8)),
                                           [](BmpFields& s) {
                                             s.width = 65536;
                                             s.height = -65536;
                                           })),
                          "65536 x 65536 pixels is above the"));
  return cases;
}

class BmpReader : public testing::Test, public lumetra::test::WithCase<BmpCase> {};

CASE_TEST(Kinds, BmpReader, ReadsThePictureOrSaysWhyNot, Cases()) {
  const BmpCase& c = GetParam();
  const DecodedSource decoded = ReadBmp(c.file);
  if (c.pixels.empty()) {
    // A refusal must not be put down to memory, and its reason must be one line.
    EXPECT_FALSE(decoded.image);
    EXPECT_FALSE(decoded.outOfMemory);
    EXPECT_NE(decoded.reason.find(c.says), std::string::npos) << decoded.reason;
    EXPECT_EQ(decoded.reason.find('\n'), std::string::npos) << decoded.reason;
    return;
  }
  ASSERT_TRUE(decoded.image) << decoded.reason;
  // The size is asserted before the loop, since the loop reads rgba() by the expected count and
  // would run past a smaller picture.
  ASSERT_EQ(decoded.image.width(), c.width);
  ASSERT_EQ(decoded.image.height(), c.pixels.size() / c.width);
  for (std::size_t i = 0; i < c.pixels.size(); ++i) {
    const std::uint8_t* p = decoded.image.rgba() + 4 * i;
    EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), c.pixels[i]) << "pixel " << i;
  }
  if (c.says.empty()) {
    // The message is built only on failure, when notes has an element, so front() is not called on
    // an empty list.
    EXPECT_TRUE(decoded.notes.empty()) << decoded.notes.front();
  } else {
    ASSERT_EQ(decoded.notes.size(), 1u);
    EXPECT_NE(decoded.notes[0].find(c.says), std::string::npos) << decoded.notes[0];
  }
}

// What a picture holds comes from the file alone: every file decoded with fresh memory filled
// with one pattern and then another gives the same bytes, whichever reader takes it.
TEST(SourceImage, ThePictureDependsOnTheFileAlone) {
  std::vector<Bytes> files;
  for (const BmpCase& c : Cases()) files.push_back(c.file);
  files.push_back(lumetra::test::MakePng(
      {2, 2, lumetra::test::kPalette, 2, {0b00010000, 0b10110000}, Bytes(12, 7), {255, 100}}));
  files.push_back(lumetra::test::MakeGif(2, 2, Bytes(12, 50), {{0, 1, 2, 3}}));
  files.push_back(lumetra::test::WriteTga(3, 2, Bytes(18, 40)));
  // 17 x 9 is one past 16 and 8, so the JPEG's blocks of 8 x 8 reach beyond the picture's right
  // and bottom edges.
  files.push_back(lumetra::test::WriteJpeg(17, 9, Bytes(17 * 9 * 3, 90)));
  auto decode = [](const Bytes& file, int fill) {
    // The fill stays set beyond the call, so it is put to -1, neither of the two patterns, before
    // returning. An early return in between would leave it on for later tests.
    FillFreshPictureMemory(fill);
    DecodedSource decoded = DecodeSourceImage(file);
    FillFreshPictureMemory(-1);
    return decoded;
  };
  for (const Bytes& file : files) {
    const DecodedSource zeros = decode(file, 0x00);
    const DecodedSource ones = decode(file, 0xFF);
    // Refused files take part as well: their reasons must agree before the loop moves on. Bytes
    // are compared only when there is a picture.
    ASSERT_EQ(zeros.reason, ones.reason);
    EXPECT_EQ(zeros.notes, ones.notes);
    if (!zeros.image) continue;
    ASSERT_EQ(zeros.image.width(), ones.image.width());
    ASSERT_EQ(zeros.image.height(), ones.image.height());
    const std::size_t bytes = std::size_t{zeros.image.width()} * zeros.image.height() * 4;
    EXPECT_TRUE(std::equal(zeros.image.rgba(), zeros.image.rgba() + bytes, ones.image.rgba()))
        << zeros.image.width() << " x " << zeros.image.height() << ", " << file.size() << " bytes";
  }
}

}  // namespace
}  // namespace lumetra::picture
