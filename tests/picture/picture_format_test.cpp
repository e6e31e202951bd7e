#include "picture/picture_format.h"

#include <gtest/gtest.h>

#include <vector>

#include "logo/bmp_writer.h"
#include "tests/picture/picture_files.h"

namespace lumetra::picture {
namespace {

TEST(FormatOf, NamesEachKindTheLibraryReadsByItsFirstBytes) {
  const lumetra::test::Bytes rgb(4 * 3 * 3, 200);
  const Picture one{1, 1, Pixels(1, Bgr{1, 2, 3})};
  EXPECT_EQ(FormatOf(lumetra::test::MakeRgbaPng(
                1, 1, [](std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{}; })),
            PictureFormat::kPng);
  EXPECT_EQ(FormatOf(lumetra::test::WriteJpeg(4, 3, rgb)), PictureFormat::kJpeg);
  EXPECT_EQ(FormatOf(WriteBmp24(one)), PictureFormat::kBmp);
  EXPECT_EQ(FormatOf(lumetra::test::WriteTga(4, 3, rgb)), PictureFormat::kTga);
  // Six signature bytes with no screen or frame after them are enough to be named GIF. The
  // one-byte case below shows kTga is also the answer when nothing matches.
  EXPECT_EQ(FormatOf(std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a'}), PictureFormat::kGif);
  // Too short for any signature.
  EXPECT_EQ(FormatOf(std::vector<std::uint8_t>{'B'}), PictureFormat::kTga);
}

}  // namespace
}  // namespace lumetra::picture
