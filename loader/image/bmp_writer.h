#pragma once
// Stores a picture as a Windows bitmap file: 24 bits per pixel, uncompressed, bottom-up, with
// a 40-byte information header, so that the acceptance rule judges it by its size alone.
#include <cstdint>
#include <vector>

#include "loader/image/byte_sink.h"
#include "loader/image/picture.h"

namespace lumetra {

// Hands the file to the sink in order through one small buffer. Returns its length, or
// kSinkFailed when the sink refused bytes.
std::int64_t WriteBmp24(const Picture& picture, ByteSink& sink);

// The whole file in memory.
std::vector<std::uint8_t> WriteBmp24(const Picture& picture);

}  // namespace lumetra
