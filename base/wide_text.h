#pragma once
// Text as the tools keep it, UTF-8, and as Windows takes it, UTF-16: the one place where the
// two meet, so that no name ever passes through the ANSI code page and its best-fit mapping
// (which turns "ロゴ.bmp" into "??.bmp" and "café.bmp" into another file's "cafe.bmp").
#if defined(_WIN32)
#include <string>
#include <string_view>

namespace lumetra {

// Sequences that are not UTF-8 (or lone surrogates) become U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace lumetra
#endif
