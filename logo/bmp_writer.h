#pragma once
// Stores a picture as a Windows bitmap file: 24 bits per pixel, uncompressed, bottom-up, with
// a 40-byte information header, so that the acceptance rule judges it by its size alone.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "logo/byte_sink.h"
#include "logo/picture.h"

namespace lumetra {

// Hands the file to the sink in order through one small buffer. Returns its length, or
// kSinkFailed when the sink refused bytes.
std::int64_t WriteBmp24(const Picture& picture, ByteSink& sink);

// Puts the 3 x width bytes of pixel row y, counted from the top, at out; up to `slack` bytes
// after them may be used as scratch.
using BmpRowFiller = std::function<void(std::uint32_t y, std::uint8_t* out)>;

// The file of a width x height picture whose rows fill puts in place, handed on as the
// picture's WriteBmp24 hands it.
std::int64_t WriteBmp24Rows(std::uint32_t width, std::uint32_t height, std::size_t slack,
                            const BmpRowFiller& fill, ByteSink& sink);

// The whole file in memory.
std::vector<std::uint8_t> WriteBmp24(const Picture& picture);

}  // namespace lumetra
