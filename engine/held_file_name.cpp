#include "engine/held_file_name.h"

#include <algorithm>

namespace lumetra {

std::optional<HeldFile> KindByName(std::wstring_view path) {
  constexpr std::wstring_view kHeaderExtension = L".oph";
  if (path.size() < kHeaderExtension.size()) return std::nullopt;
  const std::wstring_view end = path.substr(path.size() - kHeaderExtension.size());
  // ASCII case folding only: the extension is ASCII, and a locale must not change the rule.
  const bool header = std::equal(
      end.begin(), end.end(), kHeaderExtension.begin(),
      [](wchar_t c, wchar_t e) { return (c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c) == e; });
  return header ? std::optional(HeldFile::kHeader) : std::nullopt;
}

}  // namespace lumetra
