// stb_image_write's code, held to its own warnings, and the fixtures that use it.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

#include <array>

#include "tests/picture/picture_files.h"

namespace lumetra::test {
namespace {

// stb hands over the file in successive pieces, so each call must add to the end of the Bytes that
// context points to; size counts bytes.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  auto* bytes = static_cast<std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

// stb gets no length for rgb, so it must hold width * height * 3 bytes. JPEG is lossy: compare
// decoded pixels with a tolerance.
Bytes WriteJpeg(std::uint32_t width, std::uint32_t height, const Bytes& rgb) {
  Bytes out;
  stbi_write_jpg_to_func(Append, &out, static_cast<int>(width), static_cast<int>(height), 3,
                         rgb.data(), 95);
  return out;
}

Bytes WriteTga(std::uint32_t width, std::uint32_t height, const Bytes& rgb) {
  Bytes out;
  stbi_write_tga_to_func(Append, &out, static_cast<int>(width), static_cast<int>(height), 3,
                         rgb.data());
  return out;
}

}  // namespace lumetra::test
