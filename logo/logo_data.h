#pragma once
// LogoData, the encoded logo block, and its encoder.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "logo/byte_sink.h"
#include "logo/logo_format.h"

namespace lumetra {

// Takes back a block that a pool lent out through LogoData::Lent.
using LogoGiveBack = void (*)(std::uint8_t* block);

// One block of bytes with a single owner; freed (or given back to its lender) when the owner
// goes. Only the first TotalLength() bytes are set.
class LogoData {
 public:
  LogoData() = default;
  LogoData(LogoData&& other) noexcept
      : block_(std::move(other.block_)), capacity_(std::exchange(other.capacity_, 0)) {}
  LogoData& operator=(LogoData&& other) noexcept {
    block_ = std::move(other.block_);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  // A block of capacity zero bytes, or an empty LogoData when memory runs out.
  static LogoData Allocate(std::size_t capacity);
  // A block that a pool keeps and lends: giveBack gets it when the LogoData goes.
  static LogoData Lent(std::uint8_t* block, std::size_t capacity, LogoGiveBack giveBack);

  explicit operator bool() const { return block_ != nullptr; }
  std::uint8_t* data() { return block_.get(); }
  const std::uint8_t* data() const { return block_.get(); }
  std::size_t capacity() const { return capacity_; }

  // The header's total length (offset 8): the bytes that are meaningful; 0 when empty.
  std::uint32_t TotalLength() const;
  // The first TotalLength() bytes, clipped to the capacity.
  std::span<const std::uint8_t> bytes() const;

 private:
  struct Release {
    LogoGiveBack giveBack;  // nullptr (value-initialized): the block came from new[]
    void operator()(std::uint8_t* block) const;
  };
  std::unique_ptr<std::uint8_t[], Release> block_;
  std::size_t capacity_ = 0;
};

// Where the encoder gets its block from; tests put a failing one in.
using LogoAllocator = LogoData (*)(std::size_t capacity);

// Encodes a bitmap file that IsSupportedImage accepted, in one pass and one allocation.
// Returns an empty LogoData when the block cannot be allocated.
LogoData EncodeLogoData(const std::uint8_t* bitmapBytes);
LogoData EncodeLogoData(const std::uint8_t* bitmapBytes, LogoAllocator allocate,
                        LogoLoops loops = LogoLoops::kFastest);

// The same bytes as EncodeLogoData, handed to the sink in order through one small buffer
// instead of a whole block. Returns the total length, or kSinkFailed when the sink refused
// bytes (it may have taken some).
std::int64_t WriteLogoData(const std::uint8_t* bitmapBytes, ByteSink& sink,
                           LogoLoops loops = LogoLoops::kFastest);

}  // namespace lumetra
