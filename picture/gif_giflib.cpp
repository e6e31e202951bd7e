// A GIF's first frame through giflib, at the frame's own size: palette colours, the frame's
// transparent colour (from the graphic control block before it) with no alpha, interlaced rows
// put back in their places.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "picture/debian_decoders.h"

namespace lumetra::picture {
namespace {

struct GifReadState {
  std::span<const std::uint8_t> file;
  std::size_t at = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int size) {
  auto& state = *static_cast<GifReadState*>(gif->UserData);
  const std::size_t n = std::min(static_cast<std::size_t>(size), state.file.size() - state.at);
  std::memcpy(out, state.file.data() + state.at, n);
  state.at += n;
  return static_cast<int>(n);
}

struct GifClose {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

DecodedSource GifRefusal(int error, std::uint32_t width, std::uint32_t height) {
  if (error == D_GIF_ERR_NOT_ENOUGH_MEM) return DecodedSource::OutOfMemory(width, height);
  if (error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_EOF_TOO_SOON) {
    return DecodedSource::Refused(DataEndsEarly("the GIF"));
  }
  return DecodedSource::Refused(PixelDataDamaged("GIF"));
}

// The rows of an interlaced frame in the order they are stored.
std::vector<std::uint32_t> RowOrder(std::uint32_t height, bool interlaced) {
  std::vector<std::uint32_t> order;
  order.reserve(height);
  if (!interlaced) {
    for (std::uint32_t y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  constexpr std::uint32_t kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (std::uint32_t y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  }
  return order;
}

}  // namespace

DecodedSource DecodeGifWithGiflib(std::span<const std::uint8_t> file) {
  GifReadState state{file, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&state, &ReadGifBytes, &error));
  if (!gif) return GifRefusal(error, 0, 0);
  int transparent = NO_TRANSPARENT_COLOR;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  while (true) {
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return GifRefusal(gif->Error, 0, 0);
    if (record == IMAGE_DESC_RECORD_TYPE) break;
    if (record != EXTENSION_RECORD_TYPE) return GifRefusal(D_GIF_ERR_NO_IMAG_DSCR, 0, 0);
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
      return GifRefusal(gif->Error, 0, 0);
    for (bool first = true; block; first = false) {
      GraphicsControlBlock control;
      if (first && code == GRAPHICS_EXT_FUNC_CODE &&
          DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
        transparent = control.TransparentColor;
      }
      if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return GifRefusal(gif->Error, 0, 0);
    }
  }
  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return GifRefusal(gif->Error, 0, 0);
  const GifImageDesc& frame = gif->Image;
  const auto width = static_cast<std::uint32_t>(frame.Width);
  const auto height = static_cast<std::uint32_t>(frame.Height);
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colours) return DecodedSource::Refused("the GIF frame has no colour table");
  PictureMemory rgba = AllocatePicture(std::size_t{width} * height * 4);
  std::vector<GifPixelType> line(width);
  if (!rgba) return DecodedSource::OutOfMemory(width, height);
  for (const std::uint32_t y : RowOrder(height, frame.Interlace)) {
    if (DGifGetLine(gif.get(), line.data(), static_cast<int>(width)) == GIF_ERROR) {
      return GifRefusal(gif->Error, width, height);
    }
    std::uint8_t* out = rgba.get() + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x, out += 4) {
      const int index = line[x];
      // An index past a short colour table is black.
      const GifColorType colour =
          index < colours->ColorCount ? colours->Colors[index] : GifColorType{0, 0, 0};
      out[0] = colour.Red;
      out[1] = colour.Green;
      out[2] = colour.Blue;
      out[3] = index == transparent ? 0 : 255;
    }
  }
  DecodedSource result;
  result.image = SourceImage(std::move(rgba), width, height);
  return result;
}

}  // namespace lumetra::picture
