#pragma once
// A regular file mapped read-only into memory instead of copied: reading it costs no fresh
// pages. With the look at a file's identity, the part of the tool's file handling that
// differs between POSIX and Windows (std::filesystem would bring the C++ library's locale
// into the Windows program).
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

// Whether path is a regular file itself: not a link to one, a directory or a device.
bool IsPlainFile(const std::string& path);

}  // namespace cli
