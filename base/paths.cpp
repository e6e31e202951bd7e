/*
 * Cuts and joins paths as plain text at their separators, and makes a chain of directories from
 * the outermost inwards.
 */
#include "base/paths.h"

namespace lumetra {
namespace {

#if defined(_WIN32)
constexpr std::string_view kSeparators = "/\\";
#else
constexpr std::string_view kSeparators = "/";
#endif

}  // namespace

std::string JoinPath(const std::string& dir, std::string_view name) {
  std::string path = dir;
  // An empty dir gets no separator, which would turn a relative name into one at the root.
  if (!path.empty() && kSeparators.find(path.back()) == std::string_view::npos) {
    path += kSeparators.back();
  }
  return path.append(name);
}

std::string_view FileName(std::string_view path) {
  const std::size_t slash = path.find_last_of(kSeparators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string NameBeside(const std::string& path, std::string_view tag) {
  const std::string_view name = FileName(path);
  std::string beside = path.substr(0, path.size() - name.size());
  return beside.append(".").append(name).append(".").append(tag);
}

void MakeDirectories(const std::string& dir) {
  // The search starts at 1 to pass over a leading separator: "/a/b" makes "/a", then, with slash
  // at npos, the whole path.
  for (std::size_t slash = dir.find_first_of(kSeparators, 1);;
       slash = dir.find_first_of(kSeparators, slash + 1)) {
    MakeDirectory(dir.substr(0, slash));
    if (slash == std::string::npos) return;
  }
}

}  // namespace lumetra
