// samples/sample.oph against the sample projector model it was made from.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/logo_header.h"
#include "engine/logo_header_writer.h"
#include "sim/sample_projector.h"

namespace lumetra {
namespace {

namespace sample = sim::sample;

// A mask of 0 and a mask sharing no bit with the sum are both refused. The single bit 0x200 is
// enough, as 685 is 0x200 + 0x80 + 0x20 + 0x08 + 0x04 + 0x01.
TEST(SampleProjector, SerialNumberMatchesTheSampleMaskOnly) {
  std::vector<std::uint8_t> serial = Utf16LeBytes(sample::kSerial);
  EXPECT_TRUE(MaskMatchesSerial(sample::kModelMask, serial));
  EXPECT_FALSE(MaskMatchesSerial(0, serial));
  EXPECT_FALSE(MaskMatchesSerial(~std::uint32_t{685}, serial));  // every bit the sum lacks
  EXPECT_TRUE(MaskMatchesSerial(0x200, serial));                 // 685 = 0x2AD
}

// The end address is exclusive: it lies one block size past the start of the last block.
TEST(SampleProjector, LogoAreaIsContiguousBlocksUpToTheEndAddress) {
  EXPECT_EQ(sample::kBlockStarts.front(), sample::kLogoAddress);
  for (std::size_t i = 1; i < sample::kBlockStarts.size(); ++i) {
    EXPECT_EQ(sample::kBlockStarts[i] - sample::kBlockStarts[i - 1], sample::kBlockSize) << i;
  }
  EXPECT_EQ(sample::kEndAddress - sample::kBlockStarts.back(), sample::kBlockSize);
}

TEST(SampleHeaderFile, HoldsTheSampleProjectorsValues) {
  // The directory macro must expand to a string literal, as it is joined to the file name at
  // compile time.
  HeaderRead read = ReadLogoHeaderFile(LUMETRA_SAMPLES_DIR "/sample.oph");
  ASSERT_EQ(read.outcome, HeaderReadOutcome::kRecognised);
  LogoHeaderView header(read.header);
  ASSERT_TRUE(IsUsableHeader(header));
  // 56 fixed bytes plus a four-byte start address per block, so three blocks would make 68.
  EXPECT_EQ(header.Length(), 56u + 4u * sample::kBlockStarts.size());

  std::vector<std::uint8_t> name = Utf16LeBytes(u"ORVEL LX-810");
  EXPECT_EQ(std::vector<std::uint8_t>(header.ModelName().begin(), header.ModelName().end()), name);
  // Compares only as many bytes as the shorter name has: the header's name must be the beginning
  // of the product string, not the whole of it.
  EXPECT_TRUE(std::equal(name.begin(), name.end(), Utf16LeBytes(sample::kProduct).begin()));
  EXPECT_EQ(header.ModelMask(), sample::kModelMask);
  EXPECT_EQ(header.LogoAddress(), sample::kLogoAddress);
  EXPECT_EQ(header.WaitCount(), sample::kWaitCount);
  // Must hold before the loop, which uses the header's own count to index the sample's blocks.
  ASSERT_EQ(header.BlockCount(), sample::kBlockStarts.size());
  for (std::uint32_t i = 0; i < header.BlockCount(); ++i) {
    EXPECT_EQ(header.BlockStart(i), sample::kBlockStarts[i]) << i;
  }
  EXPECT_EQ(header.EndAddress(), sample::kEndAddress);
}

}  // namespace
}  // namespace lumetra
