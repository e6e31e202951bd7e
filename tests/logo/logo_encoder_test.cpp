/*
 * Encodes bitmaps built in memory and compares the resulting blocks with words and lengths worked
 * out by hand. The encoder tests cover how runs split, how rows and the image end, how the length
 * is rounded up to a multiple of 16, and what a failed allocation gives. The last two tests leave
 * the encoder aside and check who owns a LogoData block after moves, replacement and lending.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "logo/logo_data.h"
#include "tests/logo/bmp_fixture.h"

namespace lumetra {
namespace {

using test::kColourA;
using test::kColourB;
using test::MakeBmp;
using Word = std::array<std::uint8_t, 4>;

constexpr Word kEndOfRow{0, 0, 0, 0};
constexpr Word kEndOfImage{0, 1, 0, 0};

// Red comes before green here, unlike in Bgr: two pixels of kColourA give 02 10 30 20.
Word RunWord(std::uint8_t length, Bgr c) {
  return {length, c.blue, c.red, c.green};
}

// The words from offset 32 up to and including the first end-of-row word.
std::vector<Word> TopRowWords(const LogoData& block) {
  std::vector<Word> words;
  // The capacity bounds the walk, so a stream without an end-of-row word cannot lead past the
  // block, and a capacity of 0 gives an empty list.
  for (std::size_t at = 32; at + 4 <= block.capacity(); at += 4) {
    Word w;
    std::copy_n(block.data() + at, 4, w.begin());
    words.push_back(w);
    if (w[0] == 0) break;
  }
  return words;
}

TEST(LogoEncoder, WorkedExampleByteForByte) {
  const auto file = test::WorkedExampleBmp();
  const LogoData block = EncodeLogoData(file.data());
  ASSERT_TRUE(block);
  // Room is kept for one word per pixel and two more per row: 32 + 4 * 5 * 2 = 72. The stream
  // itself ends at 52 and is filled up to 64.
  EXPECT_EQ(block.capacity(), 32u + 4 * 5 * 2);
  EXPECT_EQ(block.TotalLength(), 64u);
  EXPECT_EQ(test::LogoBytes(block), std::vector<std::uint8_t>(test::kWorkedExampleLogo.begin(),
                                                              test::kWorkedExampleLogo.end()));
}

TEST(LogoEncoder, SplitsRunsAt255AndAtColourChanges) {
  struct Case {
    const char* name;
    test::PixelFn topRow;  // of a 640-wide picture
    std::vector<Word> words;
  };
  // The counts follow from the limit of 255: 640 = 255 + 255 + 130, 385 = 255 + 130, 384 = 255 +
  // 129, and the 638 pixels between the two edges are 255 + 255 + 128.
  const std::vector<Case> cases = {
      {"one colour",
       test::Uniform(kColourA),
       {RunWord(255, kColourA), RunWord(255, kColourA), RunWord(130, kColourA), kEndOfRow}},
      {"a run of 255 ends the row",
       [](std::uint32_t x, std::uint32_t) { return x < 385 ? kColourA : kColourB; },
       {RunWord(255, kColourA), RunWord(130, kColourA), RunWord(255, kColourB), kEndOfRow}},
      {"a run of 256",
       [](std::uint32_t x, std::uint32_t) { return x < 256 ? kColourA : kColourB; },
       {RunWord(255, kColourA), RunWord(1, kColourA), RunWord(255, kColourB),
        RunWord(129, kColourB), kEndOfRow}},
      {"single pixels at both edges",
       [](std::uint32_t x, std::uint32_t) { return x == 0 || x == 639 ? kColourB : kColourA; },
       {RunWord(1, kColourB), RunWord(255, kColourA), RunWord(255, kColourA),
        RunWord(128, kColourA), RunWord(1, kColourB), kEndOfRow}},
      {"colours differing in one component only",
       [](std::uint32_t x, std::uint32_t) {
         return x < 320 ? kColourA : Bgr{kColourA.blue, kColourA.green, 0x31};
       },
       {RunWord(255, kColourA), RunWord(65, kColourA), RunWord(255, Bgr{0x10, 0x20, 0x31}),
        RunWord(65, Bgr{0x10, 0x20, 0x31}), kEndOfRow}},
  };
  for (const Case& c : cases) {
    // The black second row keeps the tested row from being the last one; otherwise its closing
    // word would carry the end-of-image mark and differ from kEndOfRow.
    const auto file = MakeBmp(
        640, 2, [&](std::uint32_t x, std::uint32_t y) { return y == 0 ? c.topRow(x, y) : Bgr{}; });
    EXPECT_EQ(TopRowWords(EncodeLogoData(file.data())), c.words) << c.name;
  }
}

TEST(LogoEncoder, OneColour640x480GivesFourWordsPerRowAndNoFill) {
  const auto file = MakeBmp(640, 480, test::Uniform(kColourA));
  const LogoData block = EncodeLogoData(file.data());
  // Each row takes four words, so 32 + 480 * 16 = 7712, already a multiple of 16. An empty block
  // has length 0 and stops the test here, before the loop reads its bytes.
  ASSERT_EQ(block.TotalLength(), 7712u);
  // Rows never join: every row has its own three runs and end-of-row word.
  const std::array<Word, 4> row = {RunWord(255, kColourA), RunWord(255, kColourA),
                                   RunWord(130, kColourA), kEndOfRow};
  for (std::size_t y = 0; y < 480; ++y) {
    for (std::size_t i = 0; i < 4; ++i) {
      const std::uint8_t* at = block.data() + 32 + 16 * y + 4 * i;
      const Word expected = (y == 479 && i == 3) ? kEndOfImage : row[i];
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), at)) << "row " << y << " word " << i;
    }
  }
}

TEST(LogoEncoder, LargestPictureOfSinglePixelRunsFillsAllButTheSpareWords) {
  // With no two neighbours alike, a row takes 1280 run words and one closing word: 32 + 800 * 1281
  // * 4 = 4099232, which needs no fill. The capacity counts 1282 words a row, leaving 800 words,
  // or 3200 bytes, unused.
  const auto file = MakeBmp(1280, 800, test::AllDifferent);
  const LogoData block = EncodeLogoData(file.data());
  ASSERT_TRUE(block);
  EXPECT_EQ(block.capacity(), 4'102'432u);
  EXPECT_EQ(block.TotalLength(), 4'099'232u);
  const Word last = {block.data()[4'099'228], block.data()[4'099'229], block.data()[4'099'230],
                     block.data()[4'099'231]};
  EXPECT_EQ(last, kEndOfImage);
}

TEST(LogoEncoder, FillBytesOfBitmapRowsChangeNothing) {
  // 641 pixels leave one fill byte at the end of every stored row.
  const auto zeros = MakeBmp(641, 480, test::AllDifferent, {.fillByte = 0x00});
  // The two files differ in 480 bytes, one per row, so a difference between the blocks would mean
  // that fill had been read as pixels.
  const auto ones = MakeBmp(641, 480, test::AllDifferent, {.fillByte = 0xAB});
  EXPECT_EQ(test::LogoBytes(EncodeLogoData(zeros.data())),
            test::LogoBytes(EncodeLogoData(ones.data())));
}

TEST(LogoEncoder, TwelveFillBytesFollowTheEndOfImageMark) {
  // One pixel of B in the top-left corner adds one word: the stream ends at 7716.
  const auto file = MakeBmp(640, 480, [](std::uint32_t x, std::uint32_t y) {
    // The top row becomes 1 + 255 + 255 + 129 pixels and a closing word, five words instead of
    // four. 7716 rounds up to 7728, which leaves the 12 bytes.
    return x == 0 && y == 0 ? kColourB : kColourA;
  });
  const LogoData block = EncodeLogoData(file.data());
  ASSERT_EQ(block.TotalLength(), 7728u);
  const auto bytes = test::LogoBytes(block);
  EXPECT_EQ(RunWord(1, kColourB), (Word{bytes[32], bytes[33], bytes[34], bytes[35]}));
  EXPECT_EQ(kEndOfImage, (Word{bytes[7712], bytes[7713], bytes[7714], bytes[7715]}));
  EXPECT_TRUE(std::all_of(bytes.begin() + 7716, bytes.end(), [](auto b) { return b == 0; }));
}

TEST(LogoEncoder, FailedAllocationGivesAnEmptyBlock) {
  const auto file = test::WorkedExampleBmp();
  // The allocator hands back an empty block, so the encoder must give up before it writes the
  // header.
  const LogoData block = EncodeLogoData(file.data(), [](std::size_t) { return LogoData{}; });
  EXPECT_FALSE(block);
  EXPECT_EQ(block.TotalLength(), 0u);
  EXPECT_TRUE(block.bytes().empty());
}

TEST(LogoData, MovingHandsTheBlockOver) {
  LogoData first = LogoData::Allocate(48);
  ASSERT_TRUE(first);
  const std::uint8_t* bytes = first.data();
  LogoData second = std::move(first);
  // The moved-from block is empty, not a dangling view of the moved block.
  EXPECT_FALSE(first);
  EXPECT_EQ(first.capacity(), 0u);
  EXPECT_EQ(first.TotalLength(), 0u);
  EXPECT_EQ(second.data(), bytes);
  EXPECT_EQ(second.capacity(), 48u);
}

// A lent block goes back to its lender once, when its last owner goes, and is never deleted
// (ASan would report the delete[] of a block inside another).
TEST(LogoData, LentBlockGoesBackOnceWhenItsOwnerGoes) {
  // Both are static so that the lambda can reach returned without a capture. They also outlive a
  // repeated run of the test, hence the clear below.
  static std::array<std::uint8_t, 64> pool{};
  static std::vector<const std::uint8_t*> returned;
  const LogoGiveBack giveBack = [](std::uint8_t* block) { returned.push_back(block); };
  returned.clear();
  {
    LogoData first = LogoData::Lent(pool.data() + 8, 48, giveBack);
    EXPECT_EQ(first.data(), pool.data() + 8);
    EXPECT_EQ(first.capacity(), 48u);
    LogoData second = std::move(first);
    first = LogoData::Allocate(16);  // the moved-from owner gives nothing back
    EXPECT_TRUE(returned.empty());
    second = LogoData();  // replacing the block gives it back
    EXPECT_EQ(returned, std::vector<const std::uint8_t*>{pool.data() + 8});
  }
  // By now both owners are gone: second was already empty and first held memory of its own, so
  // neither adds a second return.
  EXPECT_EQ(returned.size(), 1u);

  // Nothing lent is an empty block, whose going gives nothing back.
  { EXPECT_FALSE(LogoData::Lent(nullptr, 48, giveBack)); }
  EXPECT_EQ(returned.size(), 1u);
}

}  // namespace
}  // namespace lumetra
