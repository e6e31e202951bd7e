// The fast encoder and decoder loops against the portable ones: the same bytes, the same
// pictures and the same refusals, on pictures chosen to reach every path of the fast loops.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "logo/bmp_writer.h"
#include "logo/logo_data.h"
#include "logo/logo_decoder.h"
#include "logo/logo_rows.h"
#include "tests/logo/bmp_fixture.h"

namespace lumetra {
namespace {

struct Case {
  std::string name;
  std::vector<std::uint8_t> bmp;
};

// Colours change every `run` pixels counted across the whole picture, so runs cross row ends.
Case Runs(std::uint32_t run, std::uint32_t width, std::uint32_t height) {
  return {"runs of " + std::to_string(run) + " in rows of " + std::to_string(width),
          test::MakeBmp(width, height, [=](std::uint32_t x, std::uint32_t y) {
            const std::uint32_t n = (y * width + x) / run;
            // Neighbouring runs differ in one component only, in turn.
            return Bgr{static_cast<std::uint8_t>(n % 3 == 0 ? n : 0),
                       static_cast<std::uint8_t>(n % 3 == 1 ? n : 0),
                       static_cast<std::uint8_t>(n % 3 == 2 ? n : 0)};
          })};
}

Case Random(std::mt19937& random, int i) {
  const auto width = std::uniform_int_distribution<std::uint32_t>(1, 300)(random);
  const auto height = std::uniform_int_distribution<std::uint32_t>(1, 6)(random);
  // From noise to long runs.
  const auto stretch = std::uniform_int_distribution<std::uint32_t>(1, 1u << (i % 10))(random);
  Bgr current{};
  return {"random " + std::to_string(i),
          test::MakeBmp(width, height,
                        [&](std::uint32_t, std::uint32_t) {
                          if (random() % stretch == 0) {
                            current.blue = static_cast<std::uint8_t>(random() % 3);
                            current.red = static_cast<std::uint8_t>(random() % 2);
                          }
                          return current;
                        },
                        {.fillByte = static_cast<std::uint8_t>(random())})};
}

std::vector<Case> Pictures() {
  std::vector<Case> cases = {
      {"worst case", test::MakeBmp(1280, 800, test::AllDifferent)},
      {"one colour", test::MakeBmp(1280, 800, test::Uniform(test::kColourA))},
      {"worked example", test::WorkedExampleBmp()},
  };
  for (std::uint32_t run : {1u, 4u, 15u, 16u, 17u, 255u, 256u}) {
    for (std::uint32_t width : {1u, 5u, 7u, 23u, 641u}) cases.push_back(Runs(run, width, 9));
  }
  std::ifstream sample(LUMETRA_SAMPLES_DIR "/logo.bmp", std::ios::binary);
  EXPECT_TRUE(sample.is_open()) << "samples/logo.bmp";
  cases.push_back({"sample logo", {std::istreambuf_iterator<char>(sample), {}}});
  std::mt19937 random(17);
  for (int i = 0; i < 60; ++i) cases.push_back(Random(random, i));
  return cases;
}

// A block full of a pattern, so that any byte the encoder leaves unwritten shows.
LogoData Dirty(std::size_t capacity) {
  LogoData block = LogoData::Allocate(capacity);
  if (block) std::memset(block.data(), 0xA5, capacity);
  return block;
}

TEST(LogoLoops, TheFastestLoopsAreTheSsse3OnesWhereTheProcessorHasThem) {
#ifdef LUMETRA_LOGO_SSSE3
  if (!logo_rows::HasSsse3()) GTEST_SKIP() << "this processor has no SSSE3";
  EXPECT_EQ(logo_rows::EncodeRowFor(LogoLoops::kFastest), &logo_rows::EncodeRowSsse3);
  EXPECT_EQ(logo_rows::DecodeRunsFor(LogoLoops::kFastest), &logo_rows::DecodeRunsSsse3);
#else
  GTEST_SKIP() << "no fast loops for this processor";
#endif
}

TEST(LogoLoops, EncodeAndDecodeAlike) {
  const std::vector<Case> cases = Pictures();
  for (const Case& c : cases) {
    const LogoData portable = EncodeLogoData(c.bmp.data(), &Dirty, LogoLoops::kPortable);
    const LogoData fastest = EncodeLogoData(c.bmp.data(), &Dirty, LogoLoops::kFastest);
    ASSERT_TRUE(portable && fastest) << c.name;
    EXPECT_EQ(test::LogoBytes(fastest), test::LogoBytes(portable)) << c.name;
    // Into zero-filled memory too: the encoder's output does not depend on what was there.
    EXPECT_EQ(test::LogoBytes(EncodeLogoData(c.bmp.data())), test::LogoBytes(portable)) << c.name;

    const DecodedLogo slow = DecodeLogoData(portable.bytes(), LogoLoops::kPortable);
    const DecodedLogo fast = DecodeLogoData(portable.bytes(), LogoLoops::kFastest);
    EXPECT_EQ(slow.defect, LogoDefect::kNone) << c.name << ": " << slow.reason;
    EXPECT_TRUE(fast.picture == slow.picture) << c.name;
  }
}

// Through a small buffer into a sink, in either loops: the bytes of the whole block, and of
// the bitmap of the decoded picture, which the streamed decoder never holds whole.
TEST(LogoLoops, StreamedFormsGiveTheWholeFilesBytes) {
  const std::vector<Case> cases = Pictures();
  for (const Case& c : cases) {
    const LogoData encoded = EncodeLogoData(c.bmp.data());
    const std::vector<std::uint8_t> block = test::LogoBytes(encoded);
    const std::vector<std::uint8_t> bitmap = WriteBmp24(DecodeLogoData(block).picture);
    // With the block's unused room after it, which the decoder must ignore.
    const std::span<const std::uint8_t> whole(encoded.data(), encoded.capacity());
    for (LogoLoops loops : {LogoLoops::kPortable, LogoLoops::kFastest}) {
      const std::string name = c.name + (loops == LogoLoops::kPortable ? " portable" : "");
      VectorSink sink;
      EXPECT_EQ(WriteLogoData(c.bmp.data(), sink, loops), static_cast<std::int64_t>(block.size()))
          << name;
      EXPECT_EQ(sink.bytes(), block) << name;

      const LogoCheck check = CheckLogoData(whole, loops);
      ASSERT_EQ(check.defect, LogoDefect::kNone) << name << ": " << check.reason;
      VectorSink bmp;
      EXPECT_EQ(WriteLogoAsBmp24(whole, check, bmp, loops),
                static_cast<std::int64_t>(bitmap.size()))
          << name;
      EXPECT_TRUE(bmp.bytes() == bitmap) << name;
    }
  }
}

// Damaged blocks: both decoders refuse them for the same reason at the same place.
TEST(LogoLoops, DecodersRefuseAlike) {
  std::mt19937 random(5);
  const std::vector<Case> cases = Pictures();
  int refused = 0;
  for (const Case& c : cases) {
    const LogoData encoded = EncodeLogoData(c.bmp.data());
    const std::vector<std::uint8_t> good = test::LogoBytes(encoded);
    for (int i = 0; i < 8; ++i) {
      std::vector<std::uint8_t> block = good;
      const std::size_t at = 32 + random() % (block.size() - 32);
      // A length byte of 0, 1 or anything; or a colour byte.
      block[at] = static_cast<std::uint8_t>(i % 4 == 0 ? 0 : i % 4 == 1 ? 1 : random());
      const DecodedLogo slow = DecodeLogoData(block, LogoLoops::kPortable);
      const DecodedLogo fast = DecodeLogoData(block, LogoLoops::kFastest);
      EXPECT_EQ(fast.defect, slow.defect) << c.name << " byte " << at;
      EXPECT_EQ(fast.reason, slow.reason) << c.name << " byte " << at;
      EXPECT_TRUE(fast.picture == slow.picture) << c.name << " byte " << at;
      // The check without a picture refuses the same way.
      for (LogoLoops loops : {LogoLoops::kPortable, LogoLoops::kFastest}) {
        const LogoCheck check = CheckLogoData(block, loops);
        EXPECT_EQ(check.defect, slow.defect) << c.name << " byte " << at;
        EXPECT_EQ(check.reason, slow.reason) << c.name << " byte " << at;
      }
      refused += slow.defect != LogoDefect::kNone;
    }
  }
  EXPECT_GT(refused, 100) << "too few damaged blocks were refused to compare the refusals";
}

}  // namespace
}  // namespace lumetra
