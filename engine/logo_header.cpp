/*
 * Turns a scrambled header file into held plain bytes and answers questions about them. Reading
 * goes through a ByteSource, so the same loop serves a file on disk and bytes already in memory,
 * and judges only the magic. LogoHeaderView then decodes fields on each call from bytes it does
 * not own, which must outlive it. Its field reads pass through one bounds check, and Fault
 * combines them into the verdict that IsUsableHeader needs besides the magic.
 */
#include "engine/logo_header.h"

#include <algorithm>
#include <new>

#include "base/little_endian.h"
#include "base/open_file.h"
#include "engine/projector_commands.h"

namespace lumetra {

FileByteSource::FileByteSource(const std::string& path) {
  file_.reset(OpenFile(path, "rb"));
  // A directory opens on some systems and then fails its first read.
  if (file_ && std::fgetc(file_.get()) == EOF && std::ferror(file_.get())) file_.reset();
  // Puts back the byte the probe took, and clears the end-of-file state an empty file leaves, so
  // that an empty file still counts as open.
  if (file_) std::rewind(file_.get());
}

bool FileByteSource::IsOpen() const {
  return file_ != nullptr;
}

std::uint64_t FileByteSource::Length() {
  const long long end = StreamLength(file_.get());
  return end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

bool FileByteSource::ReadByte(std::uint8_t& byte) {
  const int c = std::fgetc(file_.get());
  if (c == EOF) return false;
  byte = static_cast<std::uint8_t>(c);
  return true;
}

HeaderRead ReadLogoHeader(ByteSource& source) {
  HeaderRead read;
  if (!source.IsOpen()) return read;
  std::uint64_t length = source.Length();
  // Compared in 64 bits before the cast below, which could cut a large length short where size_t
  // has 32 bits.
  if (length > read.header.max_size()) return read;
  try {
    // Zeroed first because the loop may stop early: with 60 bytes reported and 58 read, the last
    // two stay 0 and are not XORed.
    read.header.assign(static_cast<std::size_t>(length), 0);
  } catch (const std::bad_alloc&) {
    return read;
  }
  for (std::uint8_t& stored : read.header) {
    std::uint8_t byte = 0;
    if (!source.ReadByte(byte)) break;
    stored = ScrambleHeaderByte(byte);
  }
  read.outcome = LogoHeaderView(read.header).IsRecognised() ? HeaderReadOutcome::kRecognised
                                                            : HeaderReadOutcome::kNotRecognised;
  return read;
}

HeaderRead ReadLogoHeaderFile(const std::string& path) {
  FileByteSource source(path);
  return ReadLogoHeader(source);
}

std::span<const std::uint8_t> LogoHeaderView::Bytes(std::size_t offset, std::size_t size) const {
  // Subtracts rather than adding offset and size, which could wrap. With 38 bytes held, offset 36
  // leaves 2, so a 4-byte field comes back empty.
  if (bytes_.size() < offset || bytes_.size() - offset < size) return {};
  return bytes_.subspan(offset, size);
}

std::uint32_t LogoHeaderView::Field(std::size_t offset) const {
  std::span<const std::uint8_t> field = Bytes(offset, 4);
  return field.empty() ? 0 : ReadU32Le(field.data());
}

bool LogoHeaderView::IsRecognised() const {
  std::span<const std::uint8_t> magic = Magic();
  return !magic.empty() && std::equal(magic.begin(), magic.end(), kHeaderMagic.begin());
}

std::size_t LogoHeaderView::HeldEntries() const {
  // Counted in entries, so that a huge blockCount is compared without overflow.
  return bytes_.size() < kOffsetBlockStarts ? 0 : (bytes_.size() - kOffsetBlockStarts) / 4;
}

std::uint32_t LogoHeaderView::TableEntries() const {
  return static_cast<std::uint32_t>(std::min<std::size_t>(BlockCount(), HeldEntries()));
}

HeaderFault LogoHeaderView::Fault() const {
  const std::uint32_t count = BlockCount();
  const bool asked = LogoAddress() == kAskLogoAddress;
  // BlockCount also reads 0 when its field is not held, so the length decides: 50 bytes are too
  // short, 56 with a zero count have no blocks.
  if (count == 0 && bytes_.size() >= kOffsetBlockStarts) return HeaderFault::kNoBlocks;
  if (count == 0 || HeldEntries() < count) return HeaderFault::kTooShort;
  if (FirstDescendingBlock()) return HeaderFault::kDescendingBlock;
  // Checked before anything is sent: a value that frames cannot carry would be found only
  // after the projector had erased its logo.
  if (FirstBlockBeyondFrames()) return HeaderFault::kBlockBeyondFrames;
  // The end is exclusive and may equal the limit, unlike block starts and the logo address, which
  // must lie below it.
  if (EndAddress() > kFrameValueLimit) return HeaderFault::kEndBeyondFrames;
  if (!asked && LogoAddress() >= kFrameValueLimit) return HeaderFault::kAddressBeyondFrames;
  if (WaitCount() > kMaxWaitCount) return HeaderFault::kTooManyWaits;
  if (!asked && !InLogoArea(LogoAddress())) return HeaderFault::kAddressOutsideArea;
  return HeaderFault::kNone;
}

bool LogoHeaderView::InLogoArea(std::uint32_t address) const {
  return BlockStart(0) <= address && address < EndAddress();
}

std::optional<std::uint32_t> LogoHeaderView::FirstDescendingBlock() const {
  const std::uint32_t entries = TableEntries();
  // Equal neighbours pass; only a real step down is reported.
  for (std::uint32_t i = 1; i < entries; ++i) {
    if (BlockStart(i) < BlockStart(i - 1)) return i;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> LogoHeaderView::FirstBlockBeyondFrames() const {
  const std::uint32_t entries = TableEntries();
  for (std::uint32_t i = 0; i < entries; ++i) {
    if (BlockStart(i) >= kFrameValueLimit) return i;
  }
  return std::nullopt;
}

std::span<const std::uint8_t> LogoHeaderView::Magic() const {
  return Bytes(kOffsetMagic, kHeaderMagic.size());
}

std::span<const std::uint8_t> LogoHeaderView::ModelName() const {
  return Bytes(kOffsetModelName, kModelNameSize);
}

std::uint32_t LogoHeaderView::BlockStart(std::uint32_t i) const {
  if (i >= BlockCount() || i >= HeldEntries()) return 0;
  return Field(kOffsetBlockStarts + 4 * std::size_t{i});
}

bool IsUsableHeader(LogoHeaderView header) {
  return header.IsRecognised() && header.IsWellFormed();
}

bool SetLogoAddress(std::span<std::uint8_t> header, std::uint32_t address) {
  if (header.size() < kOffsetLogoAddress + 4) return false;
  PutU32Le(header.data() + kOffsetLogoAddress, address);
  return true;
}

// Bytes 31 00 32 00 (hex) sum to 0x63, which matches mask 0x02 but not 0x04. An empty text or a
// zero mask never matches.
bool MaskMatchesSerial(std::uint32_t modelMask, std::span<const std::uint8_t> serialText) {
  std::uint32_t sum = 0;
  for (std::uint8_t byte : serialText) sum += byte;
  return (sum & modelMask) != 0;
}

}  // namespace lumetra
