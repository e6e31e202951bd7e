#pragma once
// The inner loops of the logo encoder and decoder: a portable version, which is the
// reference, and an SSSE3 version for x86-64 processors that have it. Both give the same
// bytes for every input.
#include <cstddef>
#include <cstdint>

#include "logo/logo_format.h"
#include "logo/picture.h"

#if defined(__x86_64__) || defined(_M_X64)
#define LUMETRA_LOGO_SSSE3 1
#endif

namespace lumetra {

namespace logo_rows {

// Writes the run words of one row of width pixels (3 bytes each) and its end-of-row word at
// out, which has room for width + 1 words and 12 bytes more; returns the position after them.
using EncodeRowFn = std::uint8_t* (*)(const std::uint8_t* row, std::uint32_t width,
                                      std::uint8_t* out);

// Where a decoder stands: the next word at pos, column x of the row starting at row.
struct DecodeCursor {
  std::size_t pos;
  std::uint32_t x;
};
// Pixels past a row's end that a decoder may give the loops as scratch: with them the SSSE3
// loop stores every run of the row whole, its 16-byte stores reaching past the last run.
inline constexpr std::size_t kDecodeSlack = 6;
// Fills the row from the run words at cursor.pos onwards while each is a run that lies
// before total and inside the width; stops at the first word that is not (an end-of-row
// word, a fault, or the end), which the caller judges. Writes only pixels before end.
using DecodeRunsFn = void (*)(const std::uint8_t* block, std::size_t total, std::uint32_t width,
                              Bgr* row, const Bgr* end, DecodeCursor& cursor);

std::uint8_t* EncodeRowPortable(const std::uint8_t* row, std::uint32_t width, std::uint8_t* out);
void DecodeRunsPortable(const std::uint8_t* block, std::size_t total, std::uint32_t width, Bgr* row,
                        const Bgr* end, DecodeCursor& cursor);

#ifdef LUMETRA_LOGO_SSSE3
bool HasSsse3();
std::uint8_t* EncodeRowSsse3(const std::uint8_t* row, std::uint32_t width, std::uint8_t* out);
void DecodeRunsSsse3(const std::uint8_t* block, std::size_t total, std::uint32_t width, Bgr* row,
                     const Bgr* end, DecodeCursor& cursor);
#endif

EncodeRowFn EncodeRowFor(LogoLoops loops);
DecodeRunsFn DecodeRunsFor(LogoLoops loops);

}  // namespace logo_rows
}  // namespace lumetra
