// The SSSE3 loops: four pixels compared and shuffled into run words at once, long runs
// compared sixteen pixels at a time against the run's colour, and runs stored as repeating
// 16-byte patterns. Built without -mssse3, so that the rest of the program runs on any
// x86-64 processor; only the functions marked below use the instructions.
#include "logo/logo_rows.h"

#ifdef LUMETRA_LOGO_SSSE3

#include <tmmintrin.h>

#include <bit>
#include <cstring>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#define LUMETRA_SSSE3_FN
#else
#define LUMETRA_SSSE3_FN __attribute__((target("ssse3")))
#endif

namespace lumetra::logo_rows {
namespace {

static_assert(sizeof(Bgr) == 3, "pixels are stored as packed bytes");

// The run word without its length, from a pixel's bytes: 0, blue, red, green.
std::uint32_t WordColour(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[1]) << 24;
}

// Run words for length pixels of one colour (lengths above 255 are split as the portable
// loop splits them). This file is built for x86 only, so words are stored in host order.
std::uint8_t* PutRuns(std::uint8_t* out, std::uint32_t length, std::uint32_t colour) {
  const std::uint32_t full = kMaxRunLength | colour;
  for (; length > kMaxRunLength; length -= kMaxRunLength) {
    std::memcpy(out, &full, kLogoWordSize);
    out += kLogoWordSize;
  }
  const std::uint32_t word = length | colour;
  std::memcpy(out, &word, kLogoWordSize);
  return out + kLogoWordSize;
}

LUMETRA_SSSE3_FN __m128i Load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
LUMETRA_SSSE3_FN void Store(std::uint8_t* at, __m128i value) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value);
}

// The 48 bytes of 16 pixels of one colour, as three 16-byte patterns. from holds the pixel's
// blue, green and red at the byte indices b, g and r.
struct Pattern {
  __m128i part[3];
};
LUMETRA_SSSE3_FN Pattern RepeatPixel(__m128i from, char b, char g, char r) {
  return {{_mm_shuffle_epi8(from, _mm_setr_epi8(b, g, r, b, g, r, b, g, r, b, g, r, b, g, r, b)),
           _mm_shuffle_epi8(from, _mm_setr_epi8(g, r, b, g, r, b, g, r, b, g, r, b, g, r, b, g)),
           _mm_shuffle_epi8(from, _mm_setr_epi8(r, b, g, r, b, g, r, b, g, r, b, g, r, b, g, r))}};
}

// The first pixel from `from` on that differs from the pattern's colour, comparing 16 pixels
// at a time while they lie inside the row; stops where fewer than 16 are left.
LUMETRA_SSSE3_FN std::uint32_t RunEnd(const std::uint8_t* row, std::uint32_t width,
                                      std::uint32_t from, const Pattern& colour) {
  for (; from + 16 <= width; from += 16) {
    const std::uint8_t* at = row + 3 * std::size_t{from};
    const auto same0 =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(at), colour.part[0])));
    const auto same1 = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(Load(at + 16), colour.part[1])));
    const auto same2 = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(Load(at + 32), colour.part[2])));
    if ((same0 & same1 & same2) != 0xFFFF) {
      const std::uint64_t same = same0 | std::uint64_t{same1} << 16 | std::uint64_t{same2} << 32;
      return from + static_cast<std::uint32_t>(std::countr_zero(~same)) / 3;
    }
  }
  return from;
}

}  // namespace

bool HasSsse3() {
#if defined(_MSC_VER) && !defined(__clang__)
  int info[4];
  __cpuid(info, 1);
  return ((info[2] >> 9) & 1) != 0;  // ECX bit 9: SSSE3
#else
  return __builtin_cpu_supports("ssse3");
#endif
}

// The row is walked in groups of four pixels, each compared with its left neighbour. The run
// in progress starts at `start`; every pixel from there up to the group equals its colour.
LUMETRA_SSSE3_FN std::uint8_t* EncodeRowSsse3(const std::uint8_t* row, std::uint32_t width,
                                              std::uint8_t* out) {
  // Pixels k = 0..3 of 16 bytes as the words 0, blue, red, green.
  const __m128i toWords = _mm_setr_epi8(-1, 0, 2, 1, -1, 3, 5, 4, -1, 6, 8, 7, -1, 9, 11, 10);
  const __m128i lengthOne = _mm_set1_epi32(1);
  std::uint32_t start = 0;
  std::uint32_t colour = WordColour(row);
  std::uint32_t x = 1;
  // 16-byte loads at pixel x stay inside the row's pixels.
  while (x + 6 <= width) {
    const std::uint8_t* at = row + 3 * std::size_t{x};
    const __m128i here = _mm_shuffle_epi8(Load(at), toWords);
    const __m128i left = _mm_shuffle_epi8(Load(at - 3), toWords);
    const unsigned differs =
        ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(here, left)))) &
        0xF;
    if (differs == 0xF) {
      // Three runs of one pixel; the fourth pixel starts a run that may go on. A run of one
      // pixel before them (the worst case) goes out in the same store.
      if (x - start == 1) {
        Store(out, _mm_or_si128(left, lengthOne));
        out += 4 * kLogoWordSize;
      } else {
        out = PutRuns(out, x - start, colour);
        Store(out, _mm_or_si128(here, lengthOne));
        out += 3 * kLogoWordSize;
      }
      colour = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(here, 12)));
      start = x + 3;
      x += 4;
    } else if (differs == 0) {
      const std::uint8_t* first = row + 3 * std::size_t{start};
      x = RunEnd(row, width, x + 4, RepeatPixel(Load(first), 0, 1, 2));
    } else {
      alignas(16) std::uint32_t words[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(words), here);
      for (unsigned bits = differs; bits != 0; bits &= bits - 1) {
        const auto k = static_cast<std::uint32_t>(std::countr_zero(bits));
        out = PutRuns(out, x + k - start, colour);
        start = x + k;
        colour = words[k];
      }
      x += 4;
    }
  }
  for (; x < width; ++x) {
    const std::uint32_t pixel = WordColour(row + 3 * std::size_t{x});
    if (pixel != colour) {
      out = PutRuns(out, x - start, colour);
      start = x;
      colour = pixel;
    }
  }
  out = PutRuns(out, width - start, colour);
  std::memset(out, 0, kLogoWordSize);  // end of row
  return out + kLogoWordSize;
}

// Four runs of one pixel each, the worst case's only kind, are shuffled into 12 bytes at
// once; other runs are stored as repeating patterns of their colour. Near the end of the
// stream or of the picture the portable loop finishes.
LUMETRA_SSSE3_FN void DecodeRunsSsse3(const std::uint8_t* block, std::size_t total,
                                      std::uint32_t width, Bgr* row, const Bgr* end,
                                      DecodeCursor& cursor) {
  const __m128i toPixels = _mm_setr_epi8(1, 3, 2, 5, 7, 6, 9, 11, 10, 13, 15, 14, -1, -1, -1, -1);
  const __m128i lengthByte = _mm_set1_epi32(0xFF);
  const __m128i lengthOne = _mm_set1_epi32(1);
  auto* const limit = reinterpret_cast<const std::uint8_t*>(end);
  auto [pos, x] = cursor;
  std::uint8_t* out = reinterpret_cast<std::uint8_t*>(row + x);
  while (total - pos >= 16 && limit - out >= 16) {
    const __m128i words = Load(block + pos);
    const __m128i ones = _mm_cmpeq_epi32(_mm_and_si128(words, lengthByte), lengthOne);
    if (_mm_movemask_ps(_mm_castsi128_ps(ones)) == 0xF && width - x >= 4) {
      Store(out, _mm_shuffle_epi8(words, toPixels));
      out += 12;
      x += 4;
      pos += 4 * kLogoWordSize;
      continue;
    }
    const unsigned run = block[pos];
    if (run == 0 || run > width - x || limit - out < 3 * static_cast<std::ptrdiff_t>(run) + 16) {
      break;
    }
    const Pattern colour = RepeatPixel(words, 1, 3, 2);
    std::uint8_t* at = out;
    std::size_t left = 3 * std::size_t{run};
    for (; left >= 48; left -= 48, at += 48) {
      Store(at, colour.part[0]);
      Store(at + 16, colour.part[1]);
      Store(at + 32, colour.part[2]);
    }
    // Up to 15 bytes past the run, which later runs overwrite.
    for (std::size_t i = 0; i * 16 < left; ++i) Store(at + 16 * i, colour.part[i]);
    out += 3 * std::size_t{run};
    x += run;
    pos += kLogoWordSize;
  }
  cursor = {pos, x};
  DecodeRunsPortable(block, total, width, row, end, cursor);
}

}  // namespace lumetra::logo_rows

#endif
