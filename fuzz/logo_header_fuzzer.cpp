// The header reader, its field view and the usability check on any file, together with the
// logo area functions that the upload runs on a usable header.
//
// Input: one byte d, then the file's bytes. The file reports its length as the bytes it has
// plus d read as a signed number (at least 0), so reported lengths both above and below what
// the file yields are covered.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_check.h"
#include "engine/logo_area.h"
#include "engine/logo_header.h"
#include "engine/projector_commands.h"
#include "base/little_endian.h"

namespace {

using namespace lumetra;

// The field at offset, read straight from the bytes; 0 when they do not hold it.
std::uint32_t Direct(const LogoHeader& h, std::size_t offset) {
  return h.size() >= offset + 4 ? ReadU32Le(h.data() + offset) : 0;
}

void CheckRead(std::span<const std::uint8_t> file, std::uint64_t reported, const HeaderRead& read) {
  FUZZ_CHECK(read.outcome != HeaderReadOutcome::kCannotOpen);
  const LogoHeader& h = read.header;
  FUZZ_CHECK(h.size() == reported);
  for (std::size_t i = 0; i < h.size(); ++i) {
    FUZZ_CHECK(h[i] == (i < file.size() ? ScrambleHeaderByte(file[i]) : 0));
  }
  const bool magic =
      h.size() >= 4 && std::equal(kHeaderMagic.begin(), kHeaderMagic.end(), h.begin());
  FUZZ_CHECK((read.outcome == HeaderReadOutcome::kRecognised) == magic);
}

void CheckView(const LogoHeader& h) {
  const LogoHeaderView view(h);
  FUZZ_CHECK(view.Length() == h.size());
  const auto within = [&h](std::span<const std::uint8_t> s, std::size_t offset, std::size_t size) {
    return s.empty() ? h.size() < offset + size : s.data() == h.data() + offset && s.size() == size;
  };
  FUZZ_CHECK(within(view.Magic(), kOffsetMagic, 4));
  FUZZ_CHECK(within(view.ModelName(), kOffsetModelName, kModelNameSize));
  FUZZ_CHECK(view.ModelMask() == Direct(h, kOffsetModelMask));
  FUZZ_CHECK(view.LogoAddress() == Direct(h, kOffsetLogoAddress));
  FUZZ_CHECK(view.WaitCount() == Direct(h, kOffsetWaitCount));
  FUZZ_CHECK(view.EndAddress() == Direct(h, kOffsetEndAddress));
  const std::uint32_t count = view.BlockCount();
  FUZZ_CHECK(count == Direct(h, kOffsetBlockCount));

  // Every entry the bytes hold, and a few past them, which must read as 0.
  const std::size_t held = h.size() < kOffsetBlockStarts ? 0 : (h.size() - kOffsetBlockStarts) / 4;
  const std::uint64_t probe = std::min<std::uint64_t>(std::uint64_t{count} + 2, held + 2);
  for (std::uint64_t i = 0; i < probe; ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    const std::uint32_t expected =
        index < count ? Direct(h, kOffsetBlockStarts + 4 * std::size_t{index}) : 0;
    FUZZ_CHECK(view.BlockStart(index) == expected);
  }
  FUZZ_CHECK(view.BlockStart(0xFFFFFFFF) == 0);

  const bool usable = IsUsableHeader(view);
  FUZZ_CHECK(usable == (view.IsRecognised() && view.IsWellFormed()));
  if (!usable) return;
  FUZZ_CHECK(count >= 1);
  FUZZ_CHECK(h.size() >= kOffsetBlockStarts + 4 * std::uint64_t{count});
  // Every address an upload sends lies where frames reach.
  FUZZ_CHECK(view.EndAddress() <= kFrameValueLimit);
  for (std::uint32_t i = 0; i < count; ++i) FUZZ_CHECK(view.BlockStart(i) < kFrameValueLimit);
  FUZZ_CHECK(view.LogoAddress() == kAskLogoAddress || view.LogoAddress() < kFrameValueLimit);

  // The logo area's choices stay inside the table for any address and length; the mask
  // field serves as a length the fuzzer chooses freely.
  for (std::uint32_t address :
       {view.LogoAddress(), view.BlockStart(0), view.BlockStart(count - 1), view.EndAddress()}) {
    const std::uint32_t first = FirstLogoBlock(view, address);
    FUZZ_CHECK(first < count);
    const std::uint32_t last = LastLogoBlock(view, first, view.ModelMask());
    FUZZ_CHECK(last >= first && last < count);
    const std::uint32_t room = LogoRoom(view, address);
    if (room != 0) {
      FUZZ_CHECK(address >= view.BlockStart(first) && address <= view.EndAddress());
      FUZZ_CHECK(room == std::min(view.EndAddress() - address, kFrameValueLimit - 1));
    }
  }

  LogoHeader copy = h;
  FUZZ_CHECK(SetLogoAddress(copy, ~view.LogoAddress()));
  FUZZ_CHECK(LogoHeaderView(copy).LogoAddress() == ~view.LogoAddress());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  const auto delta = static_cast<std::int8_t>(data[0]);
  const std::int64_t signedLength = static_cast<std::int64_t>(file.size()) + delta;
  const auto reported = static_cast<std::uint64_t>(std::max<std::int64_t>(signedLength, 0));

  HeldByteSource source(file, reported);
  const HeaderRead read = ReadLogoHeader(source);
  CheckRead(file, reported, read);
  CheckView(read.header);
  return 0;
}
