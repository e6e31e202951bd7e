#pragma once
// The bitmaps the benchmarks measure, and the logo block as the encoder first allocated it.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "logo/logo_data.h"
#include "tests/logo/bmp_fixture.h"

namespace bench {

// 1280 x 800, every pixel its own run.
inline std::vector<std::uint8_t> Worst() {
  return lumetra::test::MakeBmp(1280, 800, lumetra::test::AllDifferent);
}

inline std::vector<std::uint8_t> OneColour() {
  return lumetra::test::MakeBmp(1280, 800, lumetra::test::Uniform({0x10, 0x20, 0x30}));
}

// samples/logo.bmp; empty when it cannot be read.
inline std::vector<std::uint8_t> SampleLogo() {
  std::ifstream file(LUMETRA_SAMPLES_DIR "/logo.bmp", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The whole worst-case block zero-filled, as the first encoder had it.
inline lumetra::LogoData ZeroFilled(std::size_t capacity) {
  lumetra::LogoData block = lumetra::LogoData::Allocate(capacity);
  if (block) std::fill_n(block.data(), capacity, std::uint8_t{0});
  return block;
}

}  // namespace bench
