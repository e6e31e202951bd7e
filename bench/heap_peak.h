#pragma once
// The heap a program holds, counted by its own malloc, free and their kin (heap_peak.cpp
// stands in for the C library's and hands every call on): what a decoder library takes is
// counted as ours is.
#include <cstddef>

namespace bench {

std::size_t HeapNow();
// The most held since the last reset; a reset starts from what is held now.
std::size_t HeapPeak();
void ResetHeapPeak();

}  // namespace bench
