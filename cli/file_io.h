#pragma once
// Whole-file writes for the command-line tool; its reads are base's (base/whole_file.h).
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/whole_file.h"
#include "logo/byte_sink.h"

namespace cli {

// Writes the file at path ("wb") through a sink: returns what write returns, the length
// written or a negative code, and kSinkFailed also when the file cannot be created, written
// or closed. A regular file left half-written is removed, so that none passes for a whole one.
using FileWriter = std::function<std::int64_t(lumetra::ByteSink&)>;
std::int64_t WriteFile(const std::string& path, const FileWriter& write);

// Writes the bytes as the whole file; false when it cannot be created or written.
bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace cli
