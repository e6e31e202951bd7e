/*
 * Checks how a logo header is read from a byte source, judged and decoded through a view, patched
 * in place and built by the writer. Data starts as plain bytes from HeaderBytes or MakeLogoHeader,
 * or as scrambled bytes that ReadLogoHeader must turn back into plain ones. Views are made over
 * plain bytes, so field offsets can be checked without the scrambling. FakeSource stands in for a
 * file and can contradict its own length, while one test goes through real files. Most tests walk
 * a table of cases and print the case with a failure.
 */
#include "engine/logo_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/logo_header_writer.h"
#include "tests/engine/area_fields.h"
#include "tests/temp_dir.h"

namespace lumetra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::string_view_literals;

// Copies by the view's length, so zero bytes inside the text survive only when the view was made
// with its length. A plain literal stops at its first zero, which is why the UTF-16 cases below
// use sv literals.
Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Stores the value with its lowest byte first: 0x00123456 becomes 56 34 12 00. Nothing is
// bounds-checked, so the caller must make sure that offset + 4 lies within the bytes.
void Put32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Descrambled header bytes: the magic, blockCount and the given length, the rest zero.
Bytes HeaderBytes(std::size_t length, std::uint32_t blockCount) {
  // The zero fill matters to the well-formedness tests: the wait count is 0 and the block starts
  // are equal, so neither can make a header fail.
  Bytes bytes(length, 0);
  // Stops at the length, so a header of 0 to 3 bytes holds only the part of the magic that fits.
  for (std::size_t i = 0; i < 4 && i < length; ++i) bytes[i] = kHeaderMagic[i];
  // A field is written only if all four of its bytes fit. A 39-byte header gets neither the count
  // nor the address, which would need 40 bytes.
  if (length >= kOffsetBlockCount + 4) Put32(bytes, kOffsetBlockCount, blockCount);
  // Asked of the projector, so that the address lies in no area to be judged.
  if (length >= kOffsetLogoAddress + 4) Put32(bytes, kOffsetLogoAddress, kAskLogoAddress);
  return bytes;
}

// A file as a file class sees it: it may fail to open, and may yield fewer or more bytes
// than the length it reports.
class FakeSource final : public ByteSource {
 public:
  FakeSource(bool open, std::uint64_t length, Bytes bytes)
      : open_(open), length_(length), bytes_(std::move(bytes)) {}
  bool IsOpen() const override { return open_; }
  std::uint64_t Length() override { return length_; }
  // Looks at neither open_ nor length_, so a reader that ignores the reported length really does
  // receive the surplus bytes. At the end it returns false and leaves the caller's byte as it was.
  bool ReadByte(std::uint8_t& byte) override {
    if (next_ == bytes_.size()) return false;
    byte = bytes_[next_++];
    return true;
  }
  // Bytes handed out so far, which shows whether a reader went past the reported length.
  std::size_t Yielded() const { return next_; }

 private:
  bool open_;
  std::uint64_t length_;
  Bytes bytes_;
  // Index of the next byte to hand out, and so also the number already taken.
  std::size_t next_ = 0;
};

TEST(LogoHeaderReader, OutcomesAndHeldBytes) {
  struct Case {
    const char* name;
    bool open;
    std::uint64_t length;
    Bytes fileBytes;  // descrambled; the source yields them scrambled
    HeaderReadOutcome outcome;
    // Plain bytes the reader should end up with. Once a source opens and its length can be held,
    // they have the reported length: 8 reported and 6 yielded gives those 6 and two zeros.
    Bytes held;
  };
  using enum HeaderReadOutcome;
  // Recognition needs the four magic bytes to have arrived, in the right case, and nothing more: a
  // bare magic is recognised though it is far too short to be well-formed. A length that cannot be
  // held must come back as kCannotOpen with no bytes, just like a source that is not open.
  const Case cases[] = {
      {"cannot be opened", false, 8, Text("KQ7Mabcd"), kCannotOpen, {}},
      {"empty", true, 0, {}, kNotRecognised, {}},
      {"one byte", true, 1, Text("K"), kNotRecognised, Text("K")},
      {"two bytes", true, 2, Text("KQ"), kNotRecognised, Text("KQ")},
      {"three bytes", true, 3, Text("KQ7"), kNotRecognised, Text("KQ7")},
      {"exactly the magic", true, 4, Text("KQ7M"), kRecognised, Text("KQ7M")},
      {"wrong magic", true, 6, Text("KQ7Nxy"), kNotRecognised, Text("KQ7Nxy")},
      {"magic in lower case", true, 4, Text("kq7m"), kNotRecognised, Text("kq7m")},
      {"yields fewer bytes than reported", true, 8, Text("KQ7Mab"), kRecognised,
       Bytes{'K', 'Q', '7', 'M', 'a', 'b', 0, 0}},
      {"yields too few for the magic", true, 8, Text("KQ"), kNotRecognised,
       Bytes{'K', 'Q', 0, 0, 0, 0, 0, 0}},
      {"yields more bytes than reported", true, 5, Text("KQ7Mabcdef"), kRecognised, Text("KQ7Ma")},
      {"length too large to hold",
       true,
       std::numeric_limits<std::uint64_t>::max(),
       Text("KQ7M"),
       kCannotOpen,
       {}},
  };
  for (const Case& c : cases) {
    FakeSource source(c.open, c.length, ScrambleHeader(c.fileBytes));
    HeaderRead read = ReadLogoHeader(source);
    EXPECT_EQ(read.outcome, c.outcome) << c.name;
    EXPECT_EQ(read.header, c.held) << c.name;
    // In the case that yields more than reported, 10 bytes are available but only 5 may be taken.
    EXPECT_LE(source.Yielded(), c.length) << c.name;
  }
}

TEST(LogoHeaderReader, ReadsFilesByPath) {
  lumetra::test::TempDir dir;
  const std::string good = dir.File("good.oph");
  {
    Bytes scrambled = ScrambleHeader(Text("KQ7M\x01\x02"));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read back. Binary mode keeps the scrambled bytes from being altered by newline
    // translation.
    std::ofstream(good, std::ios::binary)
        .write(reinterpret_cast<const char*>(scrambled.data()),
               static_cast<std::streamsize>(scrambled.size()));
  }
  HeaderRead read = ReadLogoHeaderFile(good);
  EXPECT_EQ(read.outcome, HeaderReadOutcome::kRecognised);
  EXPECT_EQ(read.header, Text("KQ7M\x01\x02"));

  // The second path is the directory itself. Some systems let a directory be opened for reading
  // and fail only on the read, yet the outcome must still be kCannotOpen.
  for (const std::string& path : {dir.File("missing.oph"), dir.path().string()}) {
    read = ReadLogoHeaderFile(path);
    EXPECT_EQ(read.outcome, HeaderReadOutcome::kCannotOpen) << path;
    EXPECT_TRUE(read.header.empty()) << path;
  }
}

TEST(LogoHeaderView, WellFormedNeedsOneBlockAndTheWholeTable) {
  struct Case {
    std::size_t length;
    std::uint32_t blockCount;
    bool wellFormed;
  };
  // The rule is N >= 1 and length >= 56 + 4 * N, worked out without wrapping. In 32 bits, N =
  // 0x40000001 would ask for only 56 + 4 = 60 bytes, and N = 0xFFFFFFFF for 52, so a 60-byte
  // header would pass with a table it does not hold.
  const Case cases[] = {
      {0, 0, false},
      {55, 1, false},           // too short for the fields, whatever blockCount says
      {56, 0, false},           // no blocks
      {200, 0, false},          // no blocks, however much follows
      {60, 1, true},            // exactly 56 + 4
      {59, 1, false},           // one byte short
      {72, 4, true},            // exactly 56 + 16
      {71, 4, false},           // one byte short
      {90, 4, true},            // bytes after the table are carried
      {60, 0xFFFFFFFF, false},  // huge count
      {60, 0x40000000, false},  // 4 * N wraps to 0 in 32 bits
      {60, 0x40000001, false},  // 4 * N wraps to 4 in 32 bits
  };
  for (const Case& c : cases) {
    Bytes bytes = HeaderBytes(c.length, c.blockCount);
    LogoHeaderView view(bytes);
    EXPECT_EQ(view.IsWellFormed(), c.wellFormed) << c.length << " bytes, N " << c.blockCount;
    // HeaderBytes writes the magic wherever it fits, so here usability follows well-formedness. A
    // wrong magic is tested separately.
    EXPECT_EQ(IsUsableHeader(view), c.wellFormed && c.length >= 4)
        << c.length << " bytes, N " << c.blockCount;
  }
}

// A descending step in blockStarts would wrap the erase span's block size, and a wait count
// past an hour would keep the worker asleep for good: neither header is well-formed.
TEST(LogoHeaderView, WellFormedNeedsBlocksInOrderAndAtMostAnHourOfWaits) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> blockStarts;
    std::uint32_t waitCount;
    // Index of the first entry lower than the one before it, so never 0. For 0x100000, 0x10C000,
    // 0x104000 it is 2.
    std::optional<std::uint32_t> firstDescending;
  };
  // Equal neighbours are allowed. In the wrapping case 0x1000 - 0xFFFFF000 is 0x2000 in 32 bits,
  // which looks like an ordinary block size, so the order has to be judged by comparing the
  // entries and not by their difference.
  const Case cases[] = {
      {"ascending", {0x100000, 0x104000, 0x108000, 0x10C000}, 0, {}},
      {"one block", {0x100000}, 0, {}},
      {"equal neighbours", {0x100000, 0x100000, 0x104000}, 0, {}},
      {"third below second", {0x100000, 0x10C000, 0x104000, 0x108000}, 0, 2},
      {"only the last one low", {0x100000, 0x104000, 0x108000, 0x107FFF}, 0, 3},
      {"first of two descents", {0x108000, 0x104000, 0x100000}, 0, 1},
      {"below by wrapping", {0xFFFFF000, 0x00001000}, 0, 1},
      {"an hour of waits", {0x100000}, kMaxWaitCount, {}},
      {"a second more", {0x100000}, kMaxWaitCount + 1, {}},
      {"waits for ever", {0x100000}, 0xFFFFFFFF, {}},
  };
  for (const Case& c : cases) {
    Bytes bytes = HeaderBytes(kOffsetBlockStarts + 4 * c.blockStarts.size(),
                              static_cast<std::uint32_t>(c.blockStarts.size()));
    Put32(bytes, kOffsetWaitCount, c.waitCount);
    for (std::size_t i = 0; i < c.blockStarts.size(); ++i) {
      Put32(bytes, kOffsetBlockStarts + 4 * i, c.blockStarts[i]);
    }
    LogoHeaderView view(bytes);
    EXPECT_EQ(view.FirstDescendingBlock(), c.firstDescending) << c.name;
    // The end address stays 0 here, below the blocks, and the header still counts as well-formed:
    // an end under the block starts is not a fault.
    EXPECT_EQ(view.IsWellFormed(), !c.firstDescending && c.waitCount <= kMaxWaitCount) << c.name;
  }
  // Entries beyond the held table are not looked at.
  Bytes cut = HeaderBytes(kOffsetBlockStarts + 4, 3);
  // The count says 3 but one entry is held. Entries not held read as 0, so comparing them with
  // this non-zero start would report a descent at index 1.
  Put32(cut, kOffsetBlockStarts, 0x100000);
  EXPECT_EQ(LogoHeaderView(cut).FirstDescendingBlock(), std::nullopt);
}

// Frames carry addresses and lengths in 24 bits: each field at the edge of what they reach.
TEST(LogoHeaderView, WellFormedNeedsAnAreaThatFramesAddress) {
  struct Case {
    const char* name;
    test::AreaFields area;
    HeaderFault fault;
    // Index of the first block start above 0xFFFFFF, unset if there is none.
    std::optional<std::uint32_t> blockBeyond;
  };
  // In order and within 24 bits, so the rows that use these blocks can only fail on the end or the
  // address.
  const std::vector<std::uint32_t> blocks{0x100000, 0x110000};
  constexpr std::uint32_t kAsk = kAskLogoAddress;
  // The end is exclusive and may be 0x1000000, one past the last address, while block starts and
  // the logo address must stay at or below 0xFFFFFF. When both the end and the address are too
  // high, the end is the fault reported. An address of all ones is exempt, since it means the
  // projector is asked.
  const Case cases[] = {
      {"end at the last address", {kAsk, 0xFFFFFF, blocks}, HeaderFault::kNone, {}},
      {"end just past it", {kAsk, 0x1000000, blocks}, HeaderFault::kNone, {}},
      {"end one further", {kAsk, 0x1000001, blocks}, HeaderFault::kEndBeyondFrames, {}},
      {"end at the top", {kAsk, 0xFFFFFFFF, blocks}, HeaderFault::kEndBeyondFrames, {}},
      {"first block at the last address", {kAsk, 0x1000000, {0xFFFFFF}}, HeaderFault::kNone, {}},
      {"first block past it", {kAsk, 0x1000000, {0x1000000}}, HeaderFault::kBlockBeyondFrames, 0},
      {"first block one further",
       {kAsk, 0x1000000, {0x1000001}},
       HeaderFault::kBlockBeyondFrames,
       0},
      {"first block at the top",
       {kAsk, 0x1000000, {0xFFFFFFFF}},
       HeaderFault::kBlockBeyondFrames,
       0},
      {"last block at the last address",
       {kAsk, 0x1000000, {0x100000, 0xFFFFFF}},
       HeaderFault::kNone,
       {}},
      {"last block past it",
       {kAsk, 0x1000000, {0x100000, 0x1000000}},
       HeaderFault::kBlockBeyondFrames,
       1},
      {"last block one further",
       {kAsk, 0x1000000, {0x100000, 0x1000001}},
       HeaderFault::kBlockBeyondFrames,
       1},
      {"last block at the top",
       {kAsk, 0x1000000, {0x100000, 0xFFFFFFFF}},
       HeaderFault::kBlockBeyondFrames,
       1},
      {"address at the last address", {0xFFFFFF, 0x1000000, blocks}, HeaderFault::kNone, {}},
      {"address past it", {0x1000000, 0x1000000, blocks}, HeaderFault::kAddressBeyondFrames, {}},
      {"address one further", {0x1000001, 0x1000001, blocks}, HeaderFault::kEndBeyondFrames, {}},
      {"address one further, end inside",
       {0x1000001, 0x1000000, blocks},
       HeaderFault::kAddressBeyondFrames,
       {}},
      {"address all ones is asked", {0xFFFFFFFF, 0x1000000, blocks}, HeaderFault::kNone, {}},
  };
  for (const Case& c : cases) {
    const LogoHeader bytes = MakeLogoHeader(test::WithArea({}, c.area));
    const LogoHeaderView view(bytes);
    EXPECT_EQ(view.Fault(), c.fault) << c.name;
    EXPECT_EQ(view.IsWellFormed(), c.fault == HeaderFault::kNone) << c.name;
    EXPECT_EQ(view.FirstBlockBeyondFrames(), c.blockBeyond) << c.name;
  }
}

TEST(LogoHeaderView, UsableNeedsTheMagicToo) {
  Bytes bytes = HeaderBytes(60, 1);
  EXPECT_TRUE(IsUsableHeader(LogoHeaderView(bytes)));
  // Spoils only the last magic byte, so comparing fewer than four would be noticed.
  // Well-formedness does not look at the magic and must still hold.
  bytes[3] = 'X';
  EXPECT_TRUE(LogoHeaderView(bytes).IsWellFormed());
  EXPECT_FALSE(IsUsableHeader(LogoHeaderView(bytes)));
  EXPECT_FALSE(IsUsableHeader(LogoHeaderView()));
}

TEST(LogoHeaderView, ReadsLittleEndianFieldsAtTheirOffsets) {
  // Byte k holds k, so each field reads as its own four offsets.
  Bytes bytes(64);
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(k);
  LogoHeaderView view(bytes);
  EXPECT_EQ(view.Magic().size(), 4u);
  EXPECT_EQ(view.Magic()[0], 0);
  // Stops the test on a wrong size, because front() and back() on an empty range are undefined.
  ASSERT_EQ(view.ModelName().size(), 24u);
  EXPECT_EQ(view.ModelName().front(), 8);
  EXPECT_EQ(view.ModelName().back(), 31);
  EXPECT_EQ(view.ModelMask(), 0x23222120u);
  EXPECT_EQ(view.LogoAddress(), 0x27262524u);
  EXPECT_EQ(view.WaitCount(), 0x2F2E2D2Cu);
  // The count also reads as a huge number, so for entry 2 below it is the 64 held bytes that set
  // the limit: the table starts at 56 and has room for two entries.
  EXPECT_EQ(view.BlockCount(), 0x33323130u);
  EXPECT_EQ(view.EndAddress(), 0x37363534u);
  EXPECT_EQ(view.BlockStart(0), 0x3B3A3938u);
  EXPECT_EQ(view.BlockStart(1), 0x3F3E3D3Cu);
  EXPECT_EQ(view.BlockStart(2), 0u);  // counted but not held
}

TEST(LogoHeaderView, FieldsThatAreNotWhollyHeldReadAsNothing) {
  Bytes bytes = HeaderBytes(72, 4);
  for (std::uint32_t i = 0; i < 4; ++i) Put32(bytes, kOffsetBlockStarts + 4 * i, 0x1000 * (i + 1));
  Put32(bytes, kOffsetLogoAddress, 0x00ABCDEF);
  // An end address of 0x5000 has its non-zero byte at offset 53. With 54 bytes held a partial read
  // would already give 0x5000, yet the field must read as 0 until all 56 are there.
  Put32(bytes, kOffsetEndAddress, 0x5000);

  // Each view holds fewer of the same bytes (ASan catches a read past them).
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    Bytes held(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    LogoHeaderView view(held);
    EXPECT_EQ(view.Magic().size(), length >= 4 ? 4u : 0u) << length;
    EXPECT_EQ(view.ModelName().size(), length >= 32 ? 24u : 0u) << length;
    EXPECT_EQ(view.LogoAddress(), length >= 40 ? 0x00ABCDEFu : 0u) << length;
    EXPECT_EQ(view.EndAddress(), length >= 56 ? 0x5000u : 0u) << length;
    // Entry i ends at 60 + 4 * i, so entry 1 appears at length 64 and entry 3 only at the full 72.
    for (std::uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(view.BlockStart(i), length >= 60 + 4 * i ? 0x1000 * (i + 1) : 0u) << length;
    }
  }

  // Entries held beyond blockCount are not part of the table.
  Put32(bytes, kOffsetBlockCount, 2);
  // The same 72 bytes still hold four entries, so only the lowered count can hide entry 2.
  EXPECT_EQ(LogoHeaderView(bytes).BlockStart(1), 0x2000u);
  EXPECT_EQ(LogoHeaderView(bytes).BlockStart(2), 0u);
}

TEST(LogoHeaderView, LogoAddressIsWrittenBackIntoTheHeldBytes) {
  Bytes bytes = HeaderBytes(60, 1);
  Put32(bytes, kOffsetLogoAddress, kAskLogoAddress);
  // A full copy with just the four address bytes changed, so the comparison also shows that no
  // other byte was touched.
  Bytes expected = bytes;
  std::copy_n(Bytes{0x56, 0x34, 0x12, 0x00}.begin(), 4, expected.begin() + kOffsetLogoAddress);
  ASSERT_TRUE(SetLogoAddress(bytes, 0x00123456));
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(LogoHeaderView(bytes).LogoAddress(), 0x00123456u);

  // The address occupies bytes 36 to 39, so 39 bytes are one too few. The call must refuse before
  // writing anything, not leave three bytes changed.
  Bytes shortHeader = HeaderBytes(39, 1);
  Bytes shortBefore = shortHeader;
  EXPECT_FALSE(SetLogoAddress(shortHeader, 0x00123456));
  EXPECT_EQ(shortHeader, shortBefore);
}

TEST(LogoHeaderWriter, FileReadsBackAsItsFields) {
  LogoHeaderFields fields;
  fields.model = u"ABC";
  fields.modelMask = 0x80000003;
  fields.logoAddress = kAskLogoAddress;
  fields.waitCount = 7;
  fields.endAddress = 0x00230000;
  fields.blockStarts = {0x00200000, 0x00210000, 0x00220000};
  Bytes file = MakeLogoHeaderFile(fields);
  ASSERT_EQ(file.size(), 56u + 12u);
  EXPECT_NE(Bytes(file.begin(), file.begin() + 4), Text("KQ7M"));  // stored scrambled

  // Passing the file through the reader checks that its descrambling undoes the writer's
  // scrambling.
  FakeSource source(true, file.size(), file);
  HeaderRead read = ReadLogoHeader(source);
  ASSERT_EQ(read.outcome, HeaderReadOutcome::kRecognised);
  LogoHeaderView view(read.header);
  ASSERT_TRUE(IsUsableHeader(view));
  // Three UTF-16 code units, low byte first, then zeros up to the field's 24 bytes.
  const Bytes name{0x41, 0, 0x42, 0, 0x43, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(view.ModelName().begin(), view.ModelName().end()), name);
  EXPECT_EQ(view.ModelMask(), fields.modelMask);
  EXPECT_EQ(view.LogoAddress(), kAskLogoAddress);
  EXPECT_EQ(view.WaitCount(), 7u);
  EXPECT_EQ(view.BlockCount(), 3u);
  EXPECT_EQ(view.EndAddress(), fields.endAddress);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(view.BlockStart(i), fields.blockStarts[i]);
  // Bytes 4 to 7 and 40 to 43 belong to no field that the view reads, and the writer leaves them
  // zero.
  for (std::size_t unread : {std::size_t{4}, std::size_t{40}}) {
    for (std::size_t k = unread; k < unread + 4; ++k) EXPECT_EQ(read.header[k], 0) << k;
  }
  // The plain bytes are what the reader holds.
  EXPECT_EQ(MakeLogoHeader(fields), read.header);
}

TEST(LogoHeaderWriter, ModelNameIsTheFirstTwelveCodeUnitsInUtf16Le) {
  struct Case {
    std::u16string product;
    Bytes field;
  };
  // Twelve code units of two bytes fill the 24-byte field exactly, leaving no room for a
  // terminator. Sixteen letters are cut to the same bytes as the first twelve, and shorter names
  // are padded with zeros. U+20AC is stored as AC 20.
  const Case cases[] = {
      {u"", Bytes(24, 0)},
      {u"\u00E9\u20AC",
       Bytes{0xE9, 0x00, 0xAC, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {u"ABCDEFGHIJKL", Text("A\0B\0C\0D\0E\0F\0G\0H\0I\0J\0K\0L\0"sv)},
      {u"ABCDEFGHIJKLMNOP", Text("A\0B\0C\0D\0E\0F\0G\0H\0I\0J\0K\0L\0"sv)},
  };
  for (const Case& c : cases) {
    auto field = ModelNameField(c.product);
    EXPECT_EQ(Bytes(field.begin(), field.end()), c.field);
  }
}

}  // namespace
}  // namespace lumetra
