#include "cli/out.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cli {

void FileOut::Write(const char* data, std::size_t size) {
  if (size != 0) std::fwrite(data, 1, size, file_);
}

void FileOut::Flush() {
  std::fflush(file_);
}

bool FileOut::IsTerminal() const {
#if defined(_WIN32)
  return _isatty(_fileno(file_)) != 0;
#else
  return isatty(fileno(file_)) != 0;
#endif
}

}  // namespace cli
