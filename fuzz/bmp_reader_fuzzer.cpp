// Our bitmap reader on any bytes after "BM": it gives a picture or a one-line reason, never
// both; the picture is no larger than the data can hold; and it is the same whatever fresh
// memory held, so no byte of it was left unwritten.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "picture/bmp_reader.h"
#include "picture/picture_memory.h"
#include "picture/source_image.h"

namespace {

using namespace lumetra::picture;

DecodedSource Read(std::span<const std::uint8_t> file, int fill) {
  FillFreshPictureMemory(fill);
  DecodedSource decoded = ReadBmp(file);
  FillFreshPictureMemory(-1);
  return decoded;
}

std::size_t Bytes(const SourceImage& image) {
  return std::size_t{image.width()} * image.height() * 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file = {'B', 'M'};
  file.insert(file.end(), data, data + size);
  const DecodedSource zeros = Read(file, 0x00);
  FUZZ_CHECK(!zeros.outOfMemory);
  FUZZ_CHECK(static_cast<bool>(zeros.image) == zeros.reason.empty());
  FUZZ_CHECK(zeros.reason.find('\n') == std::string::npos);
  if (!zeros.image) return 0;
  const std::uint64_t pixels = std::uint64_t{zeros.image.width()} * zeros.image.height();
  FUZZ_CHECK(pixels > 0 && pixels <= kMaxSourcePixels);
  // Uncompressed rows hold a pixel in a bit at least; a run-length byte at most 128 pixels.
  FUZZ_CHECK(pixels <= 128 * std::uint64_t{file.size()});

  const DecodedSource ones = Read(file, 0xFF);
  FUZZ_CHECK(ones.image && ones.image.width() == zeros.image.width() &&
             ones.image.height() == zeros.image.height());
  FUZZ_CHECK(
      std::equal(zeros.image.rgba(), zeros.image.rgba() + Bytes(zeros.image), ones.image.rgba()));
  FUZZ_CHECK(ones.notes == zeros.notes);
  return 0;
}
