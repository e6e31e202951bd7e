#include "texts/fill_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texts/text_table.h"

namespace lumetra {
namespace {

TEST(FillText, PutsEachValueInItsPlaceWhateverTheOrder) {
  const std::vector<std::wstring> values{L"a", L"bb", L"%1"};
  // The third value is itself "%1" and comes out unchanged: values already filled in are not
  // searched for places again.
  EXPECT_EQ(FillText(L"%2-%1-%2-%3", values), L"bb-a-bb-%1");
}

TEST(FillText, LeavesPlacesWithoutAValueAndLonePercentSignsAsTheyAre) {
  const std::vector<std::wstring> values{L"x"};
  // With one value only %1 can be filled: %2 is past the end of the list and %0 lies below the
  // first place.
  EXPECT_EQ(FillText(L"%1 %2 %0 50% %", values), L"x %2 %0 50% %");
}

TEST(FillText, TheQuestionReadsAsASentence) {
  const std::vector<std::wstring> values{L"logo.png", L"PNG", L"1600", L"1200", L"800", L"600"};
  EXPECT_EQ(FillText(TableText(kTextAskConvertAndFit), values),
            L"logo.png is a PNG picture of 1600 x 1200 pixels. Convert it to a logo of 800 x 600 "
            L"pixels that fits this projector's logo area?");
}

TEST(GroupedNumber, CommasBetweenThousands) {
  EXPECT_EQ(GroupedNumber(0), L"0");
  EXPECT_EQ(GroupedNumber(999), L"999");
  EXPECT_EQ(GroupedNumber(65536), L"65,536");
  EXPECT_EQ(GroupedNumber(1402400), L"1,402,400");
  EXPECT_EQ(GroupedNumber(100000000), L"100,000,000");
}

}  // namespace
}  // namespace lumetra
