#include "cli/out.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "base/numbers.h"

namespace cli {

using lumetra::Hex32;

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

void PrintEscaped(Out& out, std::uint32_t unit, bool wide) {
  if (unit >= 0x20 && unit < 0x7F && unit != '\\') {
    out << static_cast<char>(unit);
  } else {
    const std::string hex = Hex32(unit);
    out << (wide ? "\\u" + hex.substr(6) : "\\x" + hex.substr(8));
  }
}

}  // namespace cli
