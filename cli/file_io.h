#pragma once
// Whole-file writes for the command-line tool; its reads are base's (base/whole_file.h).
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/whole_file.h"
#include "logo/byte_sink.h"

namespace cli {

// Writes the file at path through a sink, as a new file beside it that is flushed and renamed
// over it only once it is whole: returns what write returns, the length written or a negative
// code, and kSinkFailed also when the file cannot be made, written or put in place, with why in
// error ("cannot write PATH: ..."). Whatever fails, path holds what it held before; something
// there that is not a regular file (a directory, a FIFO, a device) is refused before anything
// is written.
using FileWriter = std::function<std::int64_t(lumetra::ByteSink&)>;
std::int64_t WriteFile(const std::string& path, const FileWriter& write, std::string& error);

// Writes the bytes as the whole file, as WriteFile does.
bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& error);
// The same, for the tests' fixtures: false when it cannot.
bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace cli
