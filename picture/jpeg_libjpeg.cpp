// JPEG through libjpeg-turbo, with its default (accurate) transform and smooth upsampling, as
// the Imaging Component under Wine decodes. Its warnings say whether the data ran out.
#include <cstdio>  // jpeglib.h needs FILE declared
#include <csetjmp>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "picture/debian_decoders.h"

namespace lumetra::picture {
namespace {

// Beyond the picture itself, what a progressive file's coefficients may take: two pictures'
// worth (four components at full resolution) and a little for the decoder's own tables.
constexpr std::size_t kWorkingMemoryOver = std::size_t{64} << 20;

struct ErrorState {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  int error = 0;
  bool dataEnded = false;
};

ErrorState& StateOf(j_common_ptr info) {
  // `manager` is the first member, where libjpeg's pointer points.
  return *reinterpret_cast<ErrorState*>(info->err);
}

[[noreturn]] void OnError(j_common_ptr info) {
  StateOf(info).error = info->err->msg_code;
  std::longjmp(StateOf(info).jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  const int code = info->err->msg_code;
  if (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF) StateOf(info).dataEnded = true;
}

class Decompress {
 public:
  explicit Decompress(ErrorState& errors) {
    info_.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &OnError;
    errors.manager.emit_message = &OnMessage;
  }
  ~Decompress() { jpeg_destroy_decompress(&info_); }
  Decompress(const Decompress&) = delete;
  Decompress& operator=(const Decompress&) = delete;

  jpeg_decompress_struct& operator*() { return info_; }

 private:
  jpeg_decompress_struct info_{};
};

// Runs libjpeg's calls with its jump point here: `calls` holds nothing to destroy, so the jump
// out of it on an error leaves nothing behind.
template <typename Calls>
bool Guarded(ErrorState& errors, Calls&& calls) {
  if (setjmp(errors.jump)) return false;
  calls();
  return true;
}

DecodedSource JpegRefusal(const ErrorState& errors, std::uint32_t width, std::uint32_t height) {
  if (errors.error == JERR_OUT_OF_MEMORY) return DecodedSource::OutOfMemory(width, height);
  if (errors.error == JERR_NO_BACKING_STORE) {
    return DecodedSource::Refused("the JPEG needs more memory to decode than " +
                                  PixelsText(width, height) + " may take");
  }
  return DecodedSource::Refused(errors.dataEnded ? DataEndsEarly("the JPEG")
                                                 : PixelDataDamaged("JPEG"));
}

// CMYK as Adobe's programs write it, each ink inverted, made RGB in place.
void CmykToRgba(std::uint8_t* pixels, std::size_t count, bool inverted) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* p = pixels + 4 * i;
    const unsigned k = inverted ? p[3] : 255u - p[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = inverted ? p[c] : 255u - p[c];
      p[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
    }
    p[3] = 255;
  }
}

}  // namespace

DecodedSource DecodeJpegWithLibjpeg(std::span<const std::uint8_t> file) {
  ErrorState errors;
  Decompress decompress(errors);
  jpeg_decompress_struct& info = *decompress;
  std::uint32_t width = 0, height = 0;
  bool cmyk = false;
  const bool started = Guarded(errors, [&] {
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    width = info.image_width;
    height = info.image_height;
    cmyk = info.num_components == 4;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    info.mem->max_memory_to_use =
        static_cast<long>(std::size_t{width} * height * 8 + kWorkingMemoryOver);
    jpeg_start_decompress(&info);
  });
  if (!started) return JpegRefusal(errors, width, height);
  if (info.output_width != width || info.output_height != height || info.output_components != 4) {
    return DecodedSource::Refused(PixelDataDamaged("JPEG"));
  }
  PictureMemory rgba = AllocatePicture(std::size_t{width} * height * 4);
  if (!rgba) return DecodedSource::OutOfMemory(width, height);
  const bool read = Guarded(errors, [&] {
    while (info.output_scanline < height) {
      JSAMPROW row = rgba.get() + std::size_t{info.output_scanline} * width * 4;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  });
  if (!read || errors.dataEnded) return JpegRefusal(errors, width, height);
  if (cmyk) CmykToRgba(rgba.get(), std::size_t{width} * height, info.saw_Adobe_marker);
  DecodedSource result;
  result.image = SourceImage(std::move(rgba), width, height);
  return result;
}

}  // namespace lumetra::picture
