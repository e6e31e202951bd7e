#pragma once
// Texts of the table with places for values: "%1" to "%9" stand for the values given, so
// that a sentence stays whole in the table whatever is filled in.
#include <cstdint>
#include <span>
#include <string>

namespace lumetra {

// The text with each "%n" replaced by values[n - 1]; a place without a value is left as it is.
std::wstring FillText(const std::wstring& text, std::span<const std::wstring> values);

// A count with its thousands grouped by commas: 1,402,400.
std::wstring GroupedNumber(std::uint64_t value);

}  // namespace lumetra
