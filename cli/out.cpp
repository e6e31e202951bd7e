#include "cli/out.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h:
#include <io.h>

#include "base/wide_text.h"
#else
#include <unistd.h>
#endif

#include "base/numbers.h"

namespace cli {

using lumetra::Hex32;

#if defined(_WIN32)
FileOut::FileOut(std::FILE* file) : file_(file) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  DWORD mode = 0;
  // GetConsoleMode fails for a file or pipe, which leaves console_ null and the text in UTF-8.
  if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != FALSE) {
    console_ = handle;
  }
}

void FileOut::Write(const char* data, std::size_t size) {
  if (size == 0) return;
  if (console_ == nullptr) {
    if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
    return;
  }
  const std::wstring wide = lumetra::Widen({data, size});
  DWORD written = 0;
  if (::WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) ==
          FALSE ||
      written != wide.size()) {
    failed_ = true;
  }
}

bool FileOut::IsTerminal() const {
  return console_ != nullptr;
}
#else
FileOut::FileOut(std::FILE* file) : file_(file) {}

void FileOut::Write(const char* data, std::size_t size) {
  if (size != 0 && std::fwrite(data, 1, size, file_) != size) failed_ = true;
}

bool FileOut::IsTerminal() const {
  return isatty(fileno(file_)) != 0;
}
#endif

void FileOut::Flush() {
  if (std::fflush(file_) != 0) failed_ = true;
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
