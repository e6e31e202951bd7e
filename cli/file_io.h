#pragma once
// Whole-file reads and writes for the command-line tool.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cli {

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path);

// Writes the bytes as the whole file; false when it cannot be created or written.
bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace cli
