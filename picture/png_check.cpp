/*
 * Walks a PNG's chunks from the signature to IEND, verifying each one's bounds and checksum while
 * it notes the size IHDR declares and adds up the IDAT bytes. Only then does it compare the two,
 * since the compressed data may be spread over many chunks. The file must already be known to
 * begin with the eight signature bytes, because the remaining size is computed unsigned.
 */
#include "picture/png_check.h"

#include <array>
#include <string_view>

#include "picture/picture_limits.h"

namespace lumetra::picture {
namespace {

constexpr std::size_t kSignatureSize = 8;
// Deflate codes a copy of 258 bytes in two bits at best.
constexpr std::uint64_t kMostInflatedPerByte = 1032;

std::uint32_t ReadU32Be(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

const std::array<std::uint32_t, 256>& CrcTable() {
  // Built on first use; the language makes the initialisation of a local static happen once, even
  // with several threads.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < t.size(); ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  const auto& table = CrcTable();
  std::uint32_t c = 0xFFFFFFFF;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return ~c;
}

// Bytes of filtered rows the header's picture inflates to, interlacing left out (it only adds).
std::uint64_t RawSize(const std::uint8_t* ihdr) {
  const std::uint64_t width = ReadU32Be(ihdr), height = ReadU32Be(ihdr + 4);
  const std::uint8_t depth = ihdr[8], colour = ihdr[9];
  const std::uint64_t samples = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
  // Each row has one filter byte and is padded to whole bytes: 10 one-bit samples take 1 + 2
  // bytes, and 100 RGB pixels of 8 bits take 1 + 300.
  return height * (1 + (width * samples * depth + 7) / 8);
}

}  // namespace

std::string CheckPng(std::span<const std::uint8_t> file) {
  const std::string cut = DataEndsEarly("the PNG");
  std::size_t at = kSignatureSize;
  std::uint64_t compressed = 0, raw = 0;
  std::string size;
  while (true) {
    // A chunk takes 12 bytes beyond its data: length, type and checksum, four each.
    if (file.size() - at < 12) return cut;
    const std::uint32_t length = ReadU32Be(file.data() + at);
    const std::string_view type(reinterpret_cast<const char*>(file.data() + at + 4), 4);
    // Compared by subtraction, so that a huge declared length cannot overflow a sum.
    if (file.size() - at - 12 < length) return cut + " (chunk " + std::string(type) + " is cut)";
    const std::span<const std::uint8_t> typed = file.subspan(at + 4, 4 + std::size_t{length});
    // The checksum covers type and data but not the length, and is stored right behind them.
    if (Crc32(typed) != ReadU32Be(typed.data() + typed.size())) {
      return "PNG chunk " + std::string(type) + " fails its checksum";
    }
    if (type == "IHDR" && length >= 13) {
      raw = RawSize(typed.data() + 4);
      size = PixelsText(ReadU32Be(typed.data() + 4), ReadU32Be(typed.data() + 8));
    }
    if (type == "IDAT") compressed += length;
    at += 12 + std::size_t{length};
    if (type == "IEND") break;
  }
  // One compressed byte allows 1032 raw bytes, so 3010 raw bytes need at least 3. Without a usable
  // IHDR raw stays 0 and the decoder judges the file.
  if (raw > kMostInflatedPerByte * compressed) {
    return cut + ": " + std::to_string(compressed) + " bytes of compressed data cannot hold " +
           size;
  }
  return {};
}

}  // namespace lumetra::picture
