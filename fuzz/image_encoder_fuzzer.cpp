// The bitmap acceptance rule with the encoder behind it: whatever the rule accepts encodes,
// fits its block, and decodes back to exactly the bitmap's pixels.
//
// The input is judged as a file twice: as it is, under the logo limits and under the limits
// of any size; and, since an accepted logo bitmap is at least 900 KB, once more repeated
// cyclically up to the length its own fields ask for, so that small inputs reach the logo
// limits' acceptance too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "loader/image/bitmap_layout.h"
#include "loader/image/image_acceptance.h"
#include "loader/image/little_endian.h"
#include "loader/image/logo_data.h"
#include "loader/image/logo_decoder.h"
#include "loader/image/logo_format.h"

namespace {

using namespace lumetra;

// Larger than any accepted logo bitmap (1280 x 800 after a 64 KiB offset).
constexpr std::uint64_t kLargestExtension = 4u << 20;

// Where the last stored row's pixels end, from the fields alone; none for sizes no rule takes.
std::optional<std::uint64_t> PixelsEnd(std::span<const std::uint8_t> file) {
  if (file.size() < kBmpFieldsEnd) return std::nullopt;
  const std::int32_t width = ReadI32Le(file.data() + kBmpWidthOffset);
  const std::int32_t height = ReadI32Le(file.data() + kBmpHeightOffset);
  if (width < 1 || width > 0xFFFF || height < 1 || height > 0xFFFF) return std::nullopt;
  const auto w = static_cast<std::uint64_t>(width);
  const auto h = static_cast<std::uint64_t>(height);
  return ReadU32Le(file.data() + kBmpPixelOffsetOffset) + (h - 1) * RowStride(w) + 3 * w;
}

// The harness's own loops over millions of bytes would otherwise spend most of the time
// reporting comparisons that teach the fuzzer nothing.
#define LUMETRA_UNTRACED __attribute__((no_sanitize("coverage")))

// The picture a bottom-up 24-bit bitmap holds, read the plain way.
LUMETRA_UNTRACED Picture ReadPixels(std::span<const std::uint8_t> file) {
  const std::uint8_t* f = file.data();
  const auto width = static_cast<std::uint32_t>(ReadI32Le(f + kBmpWidthOffset));
  const auto height = static_cast<std::uint32_t>(ReadI32Le(f + kBmpHeightOffset));
  const std::size_t offset = ReadU32Le(f + kBmpPixelOffsetOffset);
  Picture picture{width, height, {}};
  picture.pixels.reserve(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t row = offset + (height - 1 - y) * RowStride(width);
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = &file[row + 3 * std::size_t{x}];
      picture.pixels.push_back(Bgr{p[0], p[1], p[2]});
    }
  }
  return picture;
}

LUMETRA_UNTRACED void CheckEncodes(std::span<const std::uint8_t> file) {
  const LogoData block = EncodeLogoData(file.data());
  FUZZ_CHECK(block);
  const std::uint32_t total = block.TotalLength();
  FUZZ_CHECK(total % kLogoAlignment == 0);
  FUZZ_CHECK(total >= kLogoHeaderSize && total <= block.capacity());
  const DecodedLogo decoded = DecodeLogoData(block.bytes());
  FUZZ_CHECK(decoded.defect == LogoDefect::kNone);
  FUZZ_CHECK(decoded.picture == ReadPixels(file));
  // The portable loops are the reference for the fast ones.
  const LogoData portable = EncodeLogoData(file.data(), &LogoData::Allocate, LogoLoops::kPortable);
  FUZZ_CHECK(portable && std::ranges::equal(portable.bytes(), block.bytes()));
  FUZZ_CHECK(DecodeLogoData(block.bytes(), LogoLoops::kPortable).picture == decoded.picture);
}

// Fills `to` with `from` over and over.
void Repeat(std::span<const std::uint8_t> from, std::span<std::uint8_t> to) {
  const std::size_t first = std::min(from.size(), to.size());
  std::copy_n(from.begin(), first, to.begin());
  for (std::size_t done = first; done < to.size();) {
    const std::size_t chunk = std::min(done, to.size() - done);
    std::copy_n(to.begin(), chunk, to.begin() + static_cast<std::ptrdiff_t>(done));
    done += chunk;
  }
}

// Judges one file as the loader and the command-line tool do.
void Judge(std::span<const std::uint8_t> file) {
  const bool logo = IsSupportedImage(file.data(), file.size());
  const bool anySize =
      CheckImage(file.data(), file.size(), kAnySizeLimits).rule == ImageRule::kAccepted;
  // The logo limits lie inside the limits of any size.
  FUZZ_CHECK(!logo || anySize);
  if (anySize) {
    const std::optional<std::uint64_t> end = PixelsEnd(file);
    FUZZ_CHECK(end && *end <= file.size());
    CheckEncodes(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  Judge(input);

  const std::optional<std::uint64_t> end = PixelsEnd(input);
  if (size == 0 || !end || *end <= size || *end > kLargestExtension) return 0;
  // An exact-size copy, so that a read past its end is caught.
  std::vector<std::uint8_t> extended(static_cast<std::size_t>(*end));
  Repeat(input, extended);
  Judge(extended);
  return 0;
}
