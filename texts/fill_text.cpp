#include "texts/fill_text.h"

namespace lumetra {

std::wstring FillText(const std::wstring& text, std::span<const std::wstring> values) {
  std::wstring filled;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t next = i + 1 < text.size() ? text[i + 1] : L'\0';
    const auto place = static_cast<std::size_t>(next - L'1');
    if (text[i] == L'%' && next >= L'1' && next <= L'9' && place < values.size()) {
      filled += values[place];
      ++i;
    } else {
      filled += text[i];
    }
  }
  return filled;
}

std::wstring GroupedNumber(std::uint64_t value) {
  std::wstring digits = std::to_wstring(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, L",");
  return digits;
}

}  // namespace lumetra
