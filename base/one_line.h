#pragma once
// Outside text (a file's name, what a file or the system says) made fit for one line of the
// tools' output: control characters and DEL become \xHH, so that a newline in a name never
// splits a line and no terminal sequence reaches the screen. The rest, UTF-8 and the
// backslashes of Windows paths included, stays as it is.
#include <string>
#include <string_view>

namespace lumetra {

inline std::string OneLine(std::string_view text) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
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
