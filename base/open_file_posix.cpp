/*
 * Opens an input as a descriptor first and wraps it in a C stream only once fstat has shown a
 * regular file, so its kind, size and bytes all come from one open file.
 */
#include <fcntl.h>
#include <unistd.h>

#include "base/not_regular.h"
#include "base/open_file.h"

namespace lumetra {

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

InputFile OpenInputFile(const std::string& path) {
  InputFile input;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return input;
  struct stat st;
  const bool seen = ::fstat(fd, &st) == 0;
  if (seen) input.refusal = NotRegularReason(st);
  // A regular file never waits; the flag goes only so that the stream reads as it always does.
  if (!seen || !input.refusal.empty() ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return input;
  }
  input.file.reset(::fdopen(fd, "rb"));
  // A failed fdopen leaves the descriptor open and still ours to close.
  if (!input.file) {
    ::close(fd);
    return input;
  }
  input.size = static_cast<std::uint64_t>(st.st_size);
  return input;
}

bool RemoveFile(const std::string& path) {
  return std::remove(path.c_str()) == 0;
}

long long StreamLength(std::FILE* file) {
  const long long end = fseeko(file, 0, SEEK_END) == 0 ? static_cast<long long>(ftello(file)) : -1;
  // Runs after a failed seek too, and clears the stream's error flag besides moving it back.
  std::rewind(file);
  return end;
}

}  // namespace lumetra
