#include "texts/text_table.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

TEST(TextTable, IdsWithoutATextGiveTheEmptyString) {
  // Ids up to the largest unsigned value may be asked for; a missing one is no error.
  for (unsigned id : {0u, 100u, 107u, 125u, 140u, 147u, 61440u, 0xFFFFFFFFu}) {
    EXPECT_EQ(TableText(id), L"") << id;
  }
}

TEST(TextTable, BadFormatTextHasItsTwoLineFeedsRightBeforeTheNumber) {
  std::wstring text = TableText(kTextBadFormat);
  // 40 characters, two line feeds and the five of ID-01 make 47. It must stop here on failure, as
  // substr(40) throws on a shorter text.
  ASSERT_EQ(text.size(), 47u);
  EXPECT_EQ(text.find(L'\n'), 40u);
  EXPECT_EQ(text.substr(40), L"\n\nID-01");
  // Searching from 42, just past the pair, rules out a third line feed.
  EXPECT_EQ(text.find(L'\n', 42), std::wstring::npos);
}

TEST(TextTable, BlanksAtTheEdgesArePartOfTheText) {
  EXPECT_EQ(TableText(104), L"Format : ");
  EXPECT_EQ(TableText(109), L"Status : ");
  EXPECT_EQ(TableText(121), L" 1. 0. 0");
}

TEST(TextTable, ErrorTextsEndWithTheirNumbers) {
  struct Case {
    unsigned id;
    const wchar_t* ending;
  };
  for (auto [id, ending] :
       {Case{137, L"\n\nID-01"}, Case{138, L"\n\nID-02"}, Case{145, L"\n\nID-04"},
        Case{141, L"\n\nID-05"}, Case{142, L"\n\nID-06"}}) {
    std::wstring text = TableText(id);
    // Each ending has 7 characters; on a shorter text size() - 7 would wrap round and substr would
    // throw.
    ASSERT_GT(text.size(), 7u) << id;
    EXPECT_EQ(text.substr(text.size() - 7), ending) << id;
  }
}

TEST(TextTable, CopyrightIsTwoLinesNamingTheMaker) {
  std::wstring text = TableText(kTextCopyright);
  EXPECT_NE(text.find(L"ORVEL COMPUTER"), std::wstring::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 1);
}

}  // namespace
}  // namespace lumetra
