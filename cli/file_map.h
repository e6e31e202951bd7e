#pragma once
// The parts of the tool's file handling that differ between POSIX and Windows: a regular file
// mapped read-only into memory instead of copied (reading it costs no fresh pages), and what a
// path names.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace cli {

struct UnmapWholeFile {
  std::size_t size;
  void operator()(const std::uint8_t* view) const;
};
// The view's length is get_deleter().size.
using MappedFile = std::unique_ptr<const std::uint8_t, UnmapWholeFile>;

// The whole file at path when it is a regular file of 1 to maxBytes bytes that the system can
// map; else empty, and the caller reads it instead.
MappedFile MapWholeFile(const std::string& path, std::uint64_t maxBytes);

// Whether both paths name one existing file, through links too.
bool IsSameFile(const std::string& a, const std::string& b);

// Whether path names a regular file itself, not through a link (a redirected /dev/stdout).
bool IsPlainFile(const std::string& path);

}  // namespace cli
