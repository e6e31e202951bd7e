/*
 * Prints entries of the text table, one a line as ID, tab and text: the one asked for or, with no
 * argument, the non-empty ones from 0 to 0xFFFF.
 */
#include "cli/commands.h"

#include <charconv>

#include "cli/options.h"
#include "texts/text_table.h"

namespace cli {
namespace {

// Line feeds are shown as \n so that each text stays on one line.
void PrintText(Out& out, unsigned id, const std::string& text) {
  out << id << '\t';
  for (char c : text) {
    if (c == '\n') {
      out << "\\n";
    } else {
      out << c;
    }
  }
  out << '\n';
}

}  // namespace

int RunTexts(Args args, Io io) {
  constexpr Syntax syntax{0, 1, "too many arguments", {}};
  ParsedArgs parsed;
  if (int code = ParseArgs("texts", syntax, args, io, parsed)) return code;
  if (!parsed.positionals.empty()) {
    unsigned id = 0;
    const std::string& s = parsed.positionals[0];
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), id);
    // Refuses an empty argument, trailing characters as in "12x" and values too large for
    // unsigned.
    if (ec != std::errc() || end != s.data() + s.size()) {
      return UsageError("texts", io, "ID must be a number");
    }
    // An ID asked for by number is printed even if its text is empty; the list below skips empty
    // ones.
    PrintText(io.out, id, lumetra::TableTextAscii(id));
    return kExitOk;
  }
  for (unsigned id = 0; id <= 0xFFFF; ++id) {
    std::string text = lumetra::TableTextAscii(id);
    if (!text.empty()) PrintText(io.out, id, text);
  }
  return kExitOk;
}

}  // namespace cli
