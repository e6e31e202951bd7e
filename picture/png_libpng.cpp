// PNG through libpng: every sample widened or narrowed to 8 bits, grey made RGB, an alpha
// channel added where the file has none, interlaced passes put together in our picture memory.
#include <png.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "picture/debian_decoders.h"

namespace lumetra::picture {
namespace {

struct PngReadState {
  std::span<const std::uint8_t> file;
  std::size_t at = 0;
  bool wantedPastEnd = false;
  std::string error;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t size) {
  auto& state = *static_cast<PngReadState*>(png_get_io_ptr(png));
  if (state.file.size() - state.at < size) {
    state.wantedPastEnd = true;
    png_error(png, "read past the end");
  }
  std::memcpy(out, state.file.data() + state.at, size);
  state.at += size;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  static_cast<PngReadState*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

std::string PngInWords(const PngReadState& state) {
  const std::string_view error = state.error;
  if (state.wantedPastEnd || error.find("Not enough image data") != error.npos ||
      error.find("Read Error") != error.npos) {
    return DataEndsEarly("the PNG");
  }
  return PixelDataDamaged("PNG");
}

DecodedSource PngRefusal(const PngReadState& state, std::uint32_t width, std::uint32_t height) {
  if (state.error.find("memory") != std::string::npos) {
    return DecodedSource::OutOfMemory(width, height);
  }
  return DecodedSource::Refused(PngInWords(state));
}

// Runs libpng's calls with its jump point here: `calls` holds nothing to destroy, so the jump
// out of it on an error leaves nothing behind.
template <typename Calls>
bool Guarded(png_structp png, Calls&& calls) {
  if (setjmp(png_jmpbuf(png))) return false;
  calls();
  return true;
}

class PngRead {
 public:
  explicit PngRead(PngReadState& state)
      : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, &OnError, &OnWarning)),
        info_(png_ ? png_create_info_struct(png_) : nullptr) {}
  ~PngRead() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngRead(const PngRead&) = delete;
  PngRead& operator=(const PngRead&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_;
};

}  // namespace

DecodedSource DecodePngWithLibpng(std::span<const std::uint8_t> file) {
  PngReadState state{file, 0, false, {}};
  PngRead read(state);
  if (!read.info()) return DecodedSource::OutOfMemory(0, 0);
  png_structp png = read.png();
  png_infop info = read.info();
  std::uint32_t width = 0, height = 0;
  std::size_t rowBytes = 0;
  const bool headed = Guarded(png, [&] {
    png_set_read_fn(png, &state, &ReadPngBytes);
    // Our checks have bounded the size; libpng's own limit of a million a side is not ours.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    rowBytes = png_get_rowbytes(png, info);
  });
  if (!headed) return PngRefusal(state, width, height);
  if (rowBytes != std::size_t{width} * 4) return DecodedSource::Refused(PixelDataDamaged("PNG"));
  PictureMemory rgba = AllocatePicture(std::size_t{width} * height * 4);
  if (!rgba) return DecodedSource::OutOfMemory(width, height);
  std::vector<png_bytep> rows(height);
  for (std::uint32_t y = 0; y < height; ++y) rows[y] = rgba.get() + std::size_t{y} * rowBytes;
  if (!Guarded(png, [&] { png_read_image(png, rows.data()); })) {
    return PngRefusal(state, width, height);
  }
  DecodedSource result;
  result.image = SourceImage(std::move(rgba), width, height);
  return result;
}

}  // namespace lumetra::picture
