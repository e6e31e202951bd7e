// The whole road of a picture file that `lumetra-cli convert` and the dialog take: read by
// DecodeSourceImage (our checks, our readers, the platform's decoders) and made a logo
// bitmap. A picture or a one-line printable reason, never both; a picture within the pixel
// limit and the same whatever fresh memory held, so no byte of it was left unwritten.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_check.h"
#include "picture/logo_bitmap.h"
#include "picture/picture_memory.h"
#include "picture/source_image.h"

namespace {

using namespace lumetra::picture;

// Making the logo takes time with the logo's pixels (640 x 480 at least), whatever the
// picture's: only one input in 16 (by its length) goes that far, so that the readers get most
// of the runs.
constexpr std::uint64_t kMostPixelsScaled = 1 << 20;
constexpr std::size_t kScaledOneIn = 16;

DecodedSource Read(std::span<const std::uint8_t> file, int fill) {
  FillFreshPictureMemory(fill);
  DecodedSource decoded = DecodeSourceImage(file);
  FillFreshPictureMemory(-1);
  return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const DecodedSource zeros = Read(file, 0x00);
  FUZZ_CHECK(static_cast<bool>(zeros.image) == zeros.reason.empty());
  FUZZ_CHECK(std::all_of(zeros.reason.begin(), zeros.reason.end(),
                         [](char c) { return c >= 0x20 && c < 0x7F; }));
  if (!zeros.image) return 0;
  const std::uint64_t pixels = std::uint64_t{zeros.image.width()} * zeros.image.height();
  FUZZ_CHECK(pixels > 0 && pixels <= kMaxSourcePixels);

  const DecodedSource ones = Read(file, 0xFF);
  FUZZ_CHECK(ones.image && ones.image.width() == zeros.image.width() &&
             ones.image.height() == zeros.image.height());
  FUZZ_CHECK(std::equal(zeros.image.rgba(), zeros.image.rgba() + pixels * 4, ones.image.rgba()));
  FUZZ_CHECK(ones.notes == zeros.notes);

  if (pixels > kMostPixelsScaled || size % kScaledOneIn != 0) return 0;
  const LogoBitmap logo = MakeLogoBitmap(zeros.image, std::uint32_t{64} << 10);
  FUZZ_CHECK(logo.outOfMemory || !logo.bmp.empty());
  return 0;
}
