// The encoder's and the bitmap writers' streamed forms: output handed on in order through a
// small buffer, and a sink that refuses part way stops them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "logo/bmp_writer.h"
#include "logo/byte_sink.h"
#include "logo/logo_data.h"
#include "logo/logo_decoder.h"
#include "tests/logo/bmp_fixture.h"

namespace lumetra {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes whole writes until they would pass `room` bytes, then refuses every write.
class FillingSink final : public ByteSink {
 public:
  explicit FillingSink(std::size_t room) : room_(room) {}
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (refusals_ != 0 || taken_.size() + bytes.size() > room_) {
      ++refusals_;
      return false;
    }
    taken_.insert(taken_.end(), bytes.begin(), bytes.end());
    return true;
  }
  const Bytes& taken() const { return taken_; }
  int refusals() const { return refusals_; }

 private:
  std::size_t room_;
  Bytes taken_;
  int refusals_ = 0;
};

// Many buffers' worth, with rows (3 x 641 bytes and a fill of 1) that do not divide them.
TEST(SinkWriters, ABitmapOfManyBuffersIsTheFileByteForByte) {
  EXPECT_EQ(WriteBmp24(test::DrawPicture(641, 300, test::AllDifferent)),
            test::MakeBmp(641, 300, test::AllDifferent));
}

TEST(SinkWriters, ARefusingSinkStopsTheWriterWhichSaysSo) {
  const Bytes bitmap = test::MakeBmp(1280, 800, test::AllDifferent);
  const Picture picture = test::DrawPicture(1280, 800, test::AllDifferent);
  const LogoData block = EncodeLogoData(bitmap.data());
  const LogoCheck check = CheckLogoData(block.bytes());
  struct Writer {
    const char* name;
    std::function<std::int64_t(ByteSink&)> write;
    Bytes whole;
  };
  const Writer writers[] = {
      {"logo data", [&](ByteSink& sink) { return WriteLogoData(bitmap.data(), sink); },
       test::LogoBytes(block)},
      {"bitmap", [&](ByteSink& sink) { return WriteBmp24(picture, sink); }, bitmap},
      {"bitmap from logo data",
       [&](ByteSink& sink) { return WriteLogoAsBmp24(block.bytes(), check, sink); }, bitmap},
  };
  for (const Writer& w : writers) {
    // At once, part way, and with only the last bytes refused.
    for (std::size_t room : {std::size_t{0}, w.whole.size() / 3, w.whole.size() - 1}) {
      FillingSink sink(room);
      EXPECT_EQ(w.write(sink), kSinkFailed) << w.name << ", room " << room;
      EXPECT_EQ(sink.refusals(), 1) << w.name << ": wrote on after a refusal";
      EXPECT_LE(sink.taken().size(), room);
      EXPECT_TRUE(std::equal(sink.taken().begin(), sink.taken().end(), w.whole.begin()))
          << w.name << ", room " << room;
    }
    FillingSink exact(w.whole.size());
    EXPECT_EQ(w.write(exact), static_cast<std::int64_t>(w.whole.size())) << w.name;
    EXPECT_EQ(exact.taken(), w.whole) << w.name;
  }
}

}  // namespace
}  // namespace lumetra
