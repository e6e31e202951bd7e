#pragma once
// Outside text (a file's name, what a file or the system says) made fit for one line of the
// tools' output: control characters and DEL become \xHH, so that a newline in a name never
// splits a line and no terminal sequence reaches the screen.
#include <string>
#include <string_view>

namespace lumetra {

enum class HighBytes : bool {
  kKept,     // UTF-8 and the backslashes of Windows paths stay as they are
  kEscaped,  // bytes taken from inside a file, which may be in no encoding at all
};

inline std::string OneLine(std::string_view text, HighBytes high = HighBytes::kKept) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || (byte > 0x7F && high == HighBytes::kEscaped)) {
      line += "\\x";
      line += kDigits[byte >> 4];
      line += kDigits[byte & 0xF];
    } else {
      line += c;
    }
  }
  return line;
}

}  // namespace lumetra
