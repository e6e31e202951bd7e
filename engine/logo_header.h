#pragma once
// The logo header file (.oph): the reader that descrambles a file into the held LogoHeader,
// and a view that reads the header's little-endian fields from the held bytes.
//
// Reading: ReadLogoHeaderFile(path) for portable code, or ReadLogoHeader(source) over any
// file class (the Windows dialog wraps its own). Only the magic is judged there.
//
// Using: the upload sequence calls IsUsableHeader(view) where it checks the magic and
// refuses with text 137 (kTextBadFormat) when it is false. That refuses, with the one
// refusal headers have, both a wrong magic and a recognised header too short for its block
// table or with no blocks, so that nothing walks past the held bytes or an empty table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/open_file.h"

namespace lumetra {

// Every byte of a header file is stored XORed with this one byte.
inline constexpr std::uint8_t kHeaderKey = 0xA5;

// Scrambling and descrambling are the same XOR.
constexpr std::uint8_t ScrambleHeaderByte(std::uint8_t byte) {
  return static_cast<std::uint8_t>(byte ^ kHeaderKey);
}

inline constexpr std::array<std::uint8_t, 4> kHeaderMagic{'K', 'Q', '7', 'M'};

// logoAddress with this value is asked of the projector.
inline constexpr std::uint32_t kAskLogoAddress = 0xFFFFFFFF;

// One hour of one-second waits after finalizing: more would keep the worker, and the dialog
// that cannot close while it runs, waiting for good.
inline constexpr std::uint32_t kMaxWaitCount = 3600;

// Byte offsets of the fields in the descrambled header.
inline constexpr std::size_t kOffsetMagic = 0;
inline constexpr std::size_t kOffsetModelName = 8;
inline constexpr std::size_t kOffsetModelMask = 32;
inline constexpr std::size_t kOffsetLogoAddress = 36;
inline constexpr std::size_t kOffsetWaitCount = 44;
inline constexpr std::size_t kOffsetBlockCount = 48;
inline constexpr std::size_t kOffsetEndAddress = 52;
inline constexpr std::size_t kOffsetBlockStarts = 56;
inline constexpr std::size_t kModelNameSize = 24;  // 12 UTF-16LE code units

// The descrambled bytes of a chosen header file; its size is the file's length.
using LogoHeader = std::vector<std::uint8_t>;

// What the reader reads a file through.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // False when the file could not be opened; nothing else is then called.
  virtual bool IsOpen() const = 0;
  // The length in bytes that the file reports.
  virtual std::uint64_t Length() = 0;
  // The next byte; false when the file yields no more.
  virtual bool ReadByte(std::uint8_t& byte) = 0;
};

// A file already read: it reported length bytes, of which bytes came (a shorter read yields
// no more).
class HeldByteSource final : public ByteSource {
 public:
  HeldByteSource(std::span<const std::uint8_t> bytes, std::uint64_t length)
      : bytes_(bytes), length_(length) {}
  bool IsOpen() const override { return true; }
  std::uint64_t Length() override { return length_; }
  bool ReadByte(std::uint8_t& byte) override {
    if (next_ == bytes_.size()) return false;
    byte = bytes_[next_++];
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t length_;
  std::size_t next_ = 0;
};

// A file named by a path, read with the C library (file streams and std::filesystem would
// bring the C++ library's locales into every program that links the reader). The path is in
// UTF-8; other programs may read the file meanwhile, not write it. A directory counts as a
// file that cannot be opened.
class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(const std::string& path);
  bool IsOpen() const override;
  std::uint64_t Length() override;
  bool ReadByte(std::uint8_t& byte) override;

 private:
  UniqueFile file_;
};

enum class HeaderReadOutcome { kCannotOpen, kNotRecognised, kRecognised };

// Why recognised header bytes are not well-formed, the first reason in this order.
enum class HeaderFault : std::uint8_t {
  kNone,
  kNoBlocks,             // blockCount is 0
  kTooShort,             // shorter than 56 + 4 * blockCount bytes
  kDescendingBlock,      // a blockStarts entry below the one before it
  kBlockBeyondFrames,    // a blockStarts entry at or above 0x1000000
  kEndBeyondFrames,      // endAddress above 0x1000000
  kAddressBeyondFrames,  // a fixed logoAddress at or above 0x1000000
  kTooManyWaits,         // waitCount above kMaxWaitCount
  kAddressOutsideArea,   // a fixed logoAddress outside the logo area
};

struct HeaderRead {
  HeaderReadOutcome outcome = HeaderReadOutcome::kCannotOpen;
  LogoHeader header;  // held after kNotRecognised and kRecognised; empty after kCannotOpen
};

// Reads the whole file one byte at a time and descrambles it. The held length is the
// reported length: a file that yields fewer bytes leaves the rest zero, and bytes beyond it
// are never stored. Recognised: at least 4 bytes and they are "KQ7M"; nothing else is judged.
// A reported length too large to hold in memory counts as a file that cannot be opened.
HeaderRead ReadLogoHeader(ByteSource& source);
HeaderRead ReadLogoHeaderFile(const std::string& path);

// The fields of held header bytes. A field that the bytes do not wholly hold reads as 0
// (ModelName and Magic as an empty span), so no read goes past the held length.
class LogoHeaderView {
 public:
  LogoHeaderView() = default;
  explicit LogoHeaderView(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  LogoHeaderView(const std::uint8_t* bytes, std::size_t length) : bytes_(bytes, length) {}

  std::size_t Length() const { return bytes_.size(); }
  // At least 4 bytes and the magic is "KQ7M".
  bool IsRecognised() const;
  // At least 56 + 4 * blockCount bytes, blockCount at least 1, no blockStarts entry below the
  // one before it (a descending step would wrap the erase span's block sizes), the logo area
  // where frames can address it (every block start and a fixed logoAddress below 0x1000000,
  // endAddress at most that, as it is the first address past the area), waitCount at most
  // kMaxWaitCount, and logoAddress asked or in the logo area.
  bool IsWellFormed() const { return Fault() == HeaderFault::kNone; }
  // The first reason why the header is not well-formed; kNone when it is.
  HeaderFault Fault() const;
  // Whether address lies in the logo area, [blockStarts entry 0, endAddress): data programmed
  // anywhere else would land outside the blocks the upload erases.
  bool InLogoArea(std::uint32_t address) const;
  // The first held blockStarts entry below the entry before it, if any.
  std::optional<std::uint32_t> FirstDescendingBlock() const;
  // The first held blockStarts entry that frames cannot address, if any.
  std::optional<std::uint32_t> FirstBlockBeyondFrames() const;

  std::span<const std::uint8_t> Magic() const;      // 4 bytes
  std::span<const std::uint8_t> ModelName() const;  // 24 bytes
  std::uint32_t ModelMask() const { return Field(kOffsetModelMask); }
  std::uint32_t LogoAddress() const { return Field(kOffsetLogoAddress); }
  std::uint32_t WaitCount() const { return Field(kOffsetWaitCount); }
  std::uint32_t BlockCount() const { return Field(kOffsetBlockCount); }
  std::uint32_t EndAddress() const { return Field(kOffsetEndAddress); }
  // Entry i of blockStarts; 0 when i is not below BlockCount() or the entry is not held.
  std::uint32_t BlockStart(std::uint32_t i) const;

 private:
  std::span<const std::uint8_t> Bytes(std::size_t offset, std::size_t size) const;
  std::uint32_t Field(std::size_t offset) const;
  std::size_t HeldEntries() const;     // blockStarts entries wholly within the bytes
  std::uint32_t TableEntries() const;  // of those, the ones blockCount counts

  std::span<const std::uint8_t> bytes_;
};

// Recognised and well-formed: the only headers an upload may run with.
bool IsUsableHeader(LogoHeaderView header);

// Replaces logoAddress in held header bytes (the projector's answer to the address query).
// False, and nothing written, when the bytes do not hold the field.
bool SetLogoAddress(std::span<std::uint8_t> header, std::uint32_t address);

// Whether a projector's serial number belongs to modelMask: the sum of its text bytes
// (UTF-16LE, each unsigned, 32-bit wrapping) shares a set bit with the mask.
bool MaskMatchesSerial(std::uint32_t modelMask, std::span<const std::uint8_t> serialText);

}  // namespace lumetra
