#include "texts/text_table.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace lumetra {
namespace {

struct Entry {
  unsigned id;
  std::string_view text;
};

constexpr std::array kEntries = {
#define LUMETRA_TEXT(name, id, text) Entry{id, text},
#include "texts/texts.inc"
#undef LUMETRA_TEXT
};

}  // namespace

std::string TableTextAscii(unsigned id) {
  auto it =
      std::find_if(kEntries.begin(), kEntries.end(), [id](const Entry& e) { return e.id == id; });
  return it == kEntries.end() ? std::string() : std::string(it->text);
}

std::wstring TableText(unsigned id) {
  std::string ascii = TableTextAscii(id);
  return std::wstring(ascii.begin(), ascii.end());
}

}  // namespace lumetra
