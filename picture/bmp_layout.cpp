/*
 * Reads a bitmap's headers into a BmpLayout, or gives a sentence saying why it cannot be read.
 * ReadBmpLayout settles the header's size first, since that decides where the fields lie, then
 * checks the dimensions, coding and depth, and last finds the masks and the palette. A failed
 * check returns at once with a refusal and an empty layout. The palette is a view into the file's
 * bytes, so these must outlive the layout.
 */
#include "picture/bmp_layout.h"

#include <algorithm>

#include "base/little_endian.h"
#include "logo/bitmap_layout.h"
#include "picture/picture_limits.h"

namespace lumetra::picture {
namespace {

// The information header follows the file header, from its size field on.
constexpr std::size_t kFileHeaderSize = kBmpInfoSizeOffset;
constexpr std::uint32_t kCoreHeaderSize = 12;  // OS/2 1.x

// The compression field; OS/2 2.x gives 3 and 4 other meanings.
enum : std::uint32_t {
  kBiRgb = 0,
  kBiRle8 = 1,
  kBiRle4 = 2,
  kBiBitFields = 3,
  kBiJpeg = 4,
  kBiPng = 5,
  kBiAlphaBitFields = 6,
  kBiOs2Huffman = 3,
  kBiOs2Rle24 = 4,
};

bool IsWindowsHeader(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// 40, 52 and 56 lie in this range too but count as Windows headers. The least size, 16, still
// holds the bit depth at bytes 14 and 15, which ReadBmpLayout reads without asking the length
// again.
bool IsOs2Header(std::uint32_t size) {
  return !IsWindowsHeader(size) && size >= 16 && size <= 64;
}

// A field of the information header, 0 when the header is too short to hold it.
std::uint32_t Field(std::span<const std::uint8_t> header, std::size_t at) {
  return header.size() >= at + 4 ? ReadU32Le(header.data() + at) : 0;
}

struct Coding {
  BmpCoding coding = BmpCoding::kRows;
  bool masksGiven = false;
  std::string refusal;
};

Coding CodingOf(std::uint32_t compression, bool os2) {
  if (compression == kBiRgb) return {};
  if (compression == kBiRle8) return {BmpCoding::kRle8, false, {}};
  if (compression == kBiRle4) return {BmpCoding::kRle4, false, {}};
  // The OS/2 tests must come before the Windows ones below: 3 and 4 would otherwise be taken as
  // bit fields and JPEG.
  if (os2 && compression == kBiOs2Huffman) {
    return {{}, false, "OS/2 bitmaps coded with Huffman codes are not read"};
  }
  if (os2 && compression == kBiOs2Rle24) return {BmpCoding::kRle24, false, {}};
  if (compression == kBiBitFields || compression == kBiAlphaBitFields) {
    return {BmpCoding::kRows, true, {}};
  }
  if (compression == kBiJpeg || compression == kBiPng) {
    const char* inside = compression == kBiJpeg ? "JPEG" : "PNG";
    return {{},
            false,
            std::string("the bitmap holds a ") + inside +
                " picture, which is not taken out of a bitmap; convert the " + inside + " itself"};
  }
  return {{}, false, "compression " + std::to_string(compression) + ", which is not read"};
}

// The bit depth a run-length coding needs, 0 for uncompressed rows.
std::uint16_t DepthOf(BmpCoding coding) {
  switch (coding) {
    case BmpCoding::kRle4:
      return 4;
    case BmpCoding::kRle8:
      return 8;
    case BmpCoding::kRle24:
      return 24;
    case BmpCoding::kRows:
      break;
  }
  return 0;
}

std::string DepthRefusal(std::uint16_t bits, BmpCoding coding, bool masksGiven) {
  const std::string has = ", the bitmap has " + std::to_string(bits);
  const std::uint16_t needed = DepthOf(coding);
  // Masks are tested first, as their coding is kRows and would otherwise pass with any listed
  // depth, such as 24.
  if (masksGiven) {
    return bits == 16 || bits == 32 ? std::string()
                                    : "bit fields need 16 or 32 bits per pixel" + has;
  }
  if (needed != 0) {
    return bits == needed ? std::string()
                          : std::string(CodingName(coding)) + " needs " + std::to_string(needed) +
                                " bits per pixel" + has;
  }
  static constexpr std::uint16_t kDepths[] = {1, 2, 4, 8, 16, 24, 32};
  if (std::find(std::begin(kDepths), std::end(kDepths), bits) != std::end(kDepths)) return {};
  return std::to_string(bits) + " bits per pixel, which is not read (1, 2, 4, 8, 16, 24 or 32 are)";
}

BmpLayoutRead RefuseLayout(std::string why) {
  return {{}, std::move(why)};
}

}  // namespace

const char* CodingName(BmpCoding coding) {
  switch (coding) {
    case BmpCoding::kRle4:
      return "RLE4";
    case BmpCoding::kRle8:
      return "RLE8";
    case BmpCoding::kRle24:
      return "RLE24";
    case BmpCoding::kRows:
      break;
  }
  return "uncompressed";
}

BmpLayoutRead ReadBmpLayout(std::span<const std::uint8_t> file) {
  const std::string cut = "the file ends inside the bitmap's headers";
  if (file.size() < kFileHeaderSize + 4) return RefuseLayout(cut);
  const std::uint32_t headerSize = ReadU32Le(file.data() + kFileHeaderSize);
  const bool core = headerSize == kCoreHeaderSize;
  const bool os2 = IsOs2Header(headerSize);
  if (!core && !os2 && !IsWindowsHeader(headerSize)) {
    return RefuseLayout("an information header of " + std::to_string(headerSize) +
                        " bytes, which no version of the bitmap format has");
  }
  // The size is one of the accepted ones here, 124 at most, so the sum cannot wrap.
  if (file.size() < kFileHeaderSize + headerSize) return RefuseLayout(cut);
  const std::span<const std::uint8_t> header = file.subspan(kFileHeaderSize, headerSize);
  const std::uint8_t* h = header.data();

  BmpLayout layout;
  // 64 bits, so that the lowest 32-bit height, -2147483648, can be negated below and the product
  // of the sides cannot overflow.
  std::int64_t width = 0, height = 0;
  std::uint32_t compression = kBiRgb, colours = 0;
  if (core) {
    // The core header has unsigned 16-bit sides, so its rows are never top-down, and no
    // compression or colour count: the defaults above stand.
    width = ReadU16Le(h + 4);
    height = ReadU16Le(h + 6);
    layout.bits = ReadU16Le(h + 10);
    layout.paletteEntrySize = 3;
  } else {
    width = ReadI32Le(h + 4);
    height = ReadI32Le(h + 8);
    layout.bits = ReadU16Le(h + 14);
    // A 16-byte OS/2 header ends before these two fields, so both read as 0: uncompressed, with a
    // full palette.
    compression = Field(header, 16);
    colours = Field(header, 32);
  }
  if (width <= 0 || height == 0) {
    return RefuseLayout(PixelsText(width, height) + ", no picture");
  }
  layout.topDown = height < 0;
  height = height < 0 ? -height : height;
  const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > kMaxSourcePixels) return RefuseLayout(TooManyPixels(width, height));
  layout.width = static_cast<std::uint32_t>(width);
  layout.height = static_cast<std::uint32_t>(height);

  Coding coding = CodingOf(compression, os2);
  if (!coding.refusal.empty()) return RefuseLayout(coding.refusal);
  layout.coding = coding.coding;
  if (std::string why = DepthRefusal(layout.bits, coding.coding, coding.masksGiven); !why.empty()) {
    return RefuseLayout(why);
  }

  std::size_t headersEnd = kFileHeaderSize + headerSize;
  if (coding.masksGiven && headerSize == 40) {
    // The masks follow the classic header: red, green, blue, and alpha when named so.
    const std::size_t count = compression == kBiAlphaBitFields ? 4 : 3;
    if (file.size() < headersEnd + 4 * count) return RefuseLayout(cut);
    for (std::size_t i = 0; i < count; ++i) {
      layout.masks[i] = ReadU32Le(file.data() + headersEnd + 4 * i);
    }
    // The palette starts after the masks, so the end of the headers moves past them.
    headersEnd += 4 * count;
  } else if (coding.masksGiven) {
    // Longer headers hold the masks themselves, from byte 40 on. A 52-byte one ends after blue, so
    // alpha reads as 0 and the picture is opaque.
    for (std::size_t i = 0; i < 4; ++i) layout.masks[i] = Field(header, 40 + 4 * i);
  } else if (layout.bits == 16) {
    // Without given masks, 16 bits hold 5 for each colour; the top bit belongs to no mask and is
    // ignored.
    layout.masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (layout.bits == 32) {
    layout.masks = {0xFF0000, 0xFF00, 0xFF, 0};
  }

  layout.pixelOffset = ReadU32Le(file.data() + kBmpPixelOffsetOffset);
  if (layout.bits <= 8) {
    // The palette's entries, as many as it declares and the index can reach, that lie before
    // the pixels and inside the file.
    const std::uint64_t declared = colours != 0 ? colours : std::uint64_t{1} << layout.bits;
    const std::uint64_t reachable = std::min(declared, std::uint64_t{1} << layout.bits);
    // The checks above put headersEnd within the file, and the end is never taken before it, so
    // the subtraction below cannot wrap; a pixel offset inside the headers leaves an empty
    // palette. With 30 bytes between the two and 4-byte entries, 7 entries count and 2 bytes are
    // left over.
    const std::size_t end =
        std::min<std::size_t>(file.size(), std::max<std::size_t>(layout.pixelOffset, headersEnd));
    const std::uint64_t available = (end - headersEnd) / layout.paletteEntrySize;
    const auto count = static_cast<std::size_t>(std::min(reachable, available));
    layout.palette = file.subspan(headersEnd, count * layout.paletteEntrySize);
  }
  return {layout, {}};
}

}  // namespace lumetra::picture
