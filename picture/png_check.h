#pragma once
// The checks a PNG passes before it is decoded: every chunk inside the file with its checksum
// right, and compressed pixel data that can hold the picture its header declares.
#include <cstdint>
#include <span>
#include <string>

namespace lumetra::picture {

// Why the PNG is refused; empty when it may be decoded.
std::string CheckPng(std::span<const std::uint8_t> file);

}  // namespace lumetra::picture
