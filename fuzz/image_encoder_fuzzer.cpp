// The bitmap acceptance rule with the encoder behind it: whatever the rule accepts encodes,
// fits its block, and decodes back to exactly the bitmap's pixels.
//
// The input is judged as a file under the logo limits and under the limits of any size, so
// that small pictures exercise the encoder at thousands of inputs a second. An accepted logo
// bitmap is at least 900 KB, so an input whose fields give a logo's size is judged once more
// repeated cyclically up to the length those fields ask for: small inputs reach the logo
// limits' acceptance too (the corpus keeps one such seed).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "logo/bitmap_layout.h"
#include "logo/image_acceptance.h"
#include "base/little_endian.h"
#include "logo/logo_data.h"
#include "logo/logo_decoder.h"
#include "logo/logo_format.h"

namespace {

using namespace lumetra;

// Larger than any accepted logo bitmap (1280 x 800 after a 64 KiB offset).
constexpr std::uint64_t kLargestExtension = 4u << 20;

// Where the last stored row's pixels end, from the fields alone; none for sizes outside the
// limits.
std::optional<std::uint64_t> PixelsEnd(std::span<const std::uint8_t> file,
                                       const ImageSizeLimits& limits) {
  if (file.size() < kBmpFieldsEnd) return std::nullopt;
  const std::int32_t width = ReadI32Le(file.data() + kBmpWidthOffset);
  const std::int32_t height = ReadI32Le(file.data() + kBmpHeightOffset);
  if (width < limits.minWidth || width > limits.maxWidth || height < limits.minHeight ||
      height > limits.maxHeight) {
    return std::nullopt;
  }
  const auto w = static_cast<std::uint64_t>(width);
  const auto h = static_cast<std::uint64_t>(height);
  return ReadU32Le(file.data() + kBmpPixelOffsetOffset) + (h - 1) * RowStride(w) + 3 * w;
}

// The harness's own loops over millions of bytes would otherwise spend most of the time
// reporting comparisons that teach the fuzzer nothing.
#define LUMETRA_UNTRACED __attribute__((no_sanitize("coverage")))

// Whether picture holds the pixels of a bottom-up 24-bit bitmap, read the plain way.
LUMETRA_UNTRACED bool HoldsPixelsOf(const Picture& picture, std::span<const std::uint8_t> file) {
  const std::uint8_t* f = file.data();
  const auto width = static_cast<std::uint32_t>(ReadI32Le(f + kBmpWidthOffset));
  const auto height = static_cast<std::uint32_t>(ReadI32Le(f + kBmpHeightOffset));
  const std::size_t offset = ReadU32Le(f + kBmpPixelOffsetOffset);
  if (picture.width != width || picture.height != height ||
      picture.pixels.size() != std::size_t{width} * height) {
    return false;
  }
  const Bgr* held = picture.pixels.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* p = &file[offset + (height - 1 - y) * RowStride(width)];
    for (std::uint32_t x = 0; x < width; ++x, ++held, p += 3) {
      if (!(*held == Bgr{p[0], p[1], p[2]})) return false;
    }
  }
  return true;
}

LUMETRA_UNTRACED void CheckEncodes(std::span<const std::uint8_t> file) {
  const LogoData block = EncodeLogoData(file.data());
  FUZZ_CHECK(block);
  const std::uint32_t total = block.TotalLength();
  FUZZ_CHECK(total % kLogoAlignment == 0);
  FUZZ_CHECK(total >= kLogoHeaderSize && total <= block.capacity());
  const DecodedLogo decoded = DecodeLogoData(block.bytes());
  FUZZ_CHECK(decoded.defect == LogoDefect::kNone);
  FUZZ_CHECK(HoldsPixelsOf(decoded.picture, file));
  // The portable loops are the reference for the fast ones.
  const LogoData portable = EncodeLogoData(file.data(), &LogoData::Allocate, LogoLoops::kPortable);
  FUZZ_CHECK(portable && std::ranges::equal(portable.bytes(), block.bytes()));
  FUZZ_CHECK(DecodeLogoData(block.bytes(), LogoLoops::kPortable).picture == decoded.picture);
  // The form that streams through a small buffer gives the block's bytes.
  VectorSink streamed;
  FUZZ_CHECK(WriteLogoData(file.data(), streamed) == std::int64_t{total} &&
             std::ranges::equal(streamed.bytes(), block.bytes()));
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
    const std::optional<std::uint64_t> end = PixelsEnd(file, kAnySizeLimits);
    FUZZ_CHECK(end && *end <= file.size());
    CheckEncodes(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  Judge(input);

  const std::optional<std::uint64_t> end = PixelsEnd(input, kLogoSizeLimits);
  if (size == 0 || !end || *end <= size || *end > kLargestExtension) return 0;
  // An exact-size copy, so that a read past its end is caught.
  const auto length = static_cast<std::size_t>(*end);
  const std::unique_ptr<std::uint8_t[]> extended(new std::uint8_t[length]);  // no zero fill
  Repeat(input, {extended.get(), length});
  Judge({extended.get(), length});
  return 0;
}
