/*
 * Hands a PNG, JPEG or GIF to its library's decoder and refuses other kinds as not read;
 * PlatformMayDecode answers false for every kind, so source_image.cpp refuses the rest before
 * calling here.
 */
#include "picture/debian_decoders.h"
#include "picture/platform_decoder.h"

namespace lumetra::picture {

bool PlatformMayDecode(PictureFormat) {
  return false;
}

DecodedSource DecodeOnPlatform(PictureFormat format, std::span<const std::uint8_t> file) {
  switch (format) {
    case PictureFormat::kPng:
      return DecodePngWithLibpng(file);
    case PictureFormat::kJpeg:
      return DecodeJpegWithLibjpeg(file);
    case PictureFormat::kGif:
      return DecodeGifWithGiflib(file);
    default:
      break;
  }
  return DecodedSource::Refused(NotRead(KindOf(format)));
}

}  // namespace lumetra::picture
