/*
 * Names a file's format by comparing its first bytes with fixed signatures. No two signatures
 * share a first byte, so the order of the tests does not matter; whatever matches none, an empty
 * file included, counts as TGA.
 */
#include "picture/picture_format.h"

#include <algorithm>
#include <initializer_list>

namespace lumetra::picture {
namespace {

bool StartsWith(std::span<const std::uint8_t> file, std::initializer_list<std::uint8_t> bytes) {
  // The size is compared first, so that a short file is not read past its end.
  return file.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), file.begin());
}

}  // namespace

PictureFormat FormatOf(std::span<const std::uint8_t> file) {
  if (StartsWith(file, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return PictureFormat::kPng;
  if (StartsWith(file, {0xFF, 0xD8})) return PictureFormat::kJpeg;
  if (StartsWith(file, {'B', 'M'})) return PictureFormat::kBmp;
  if (StartsWith(file, {'G', 'I', 'F', '8'})) return PictureFormat::kGif;
  return PictureFormat::kTga;
}

}  // namespace lumetra::picture
