#pragma once
// Where the logo encoder and the bitmap writer put their output piece by piece, so that a
// whole file never has to be built in memory first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace lumetra {

// What the writers that feed a sink return instead of the count of bytes they wrote: the sink
// refused bytes.
inline constexpr std::int64_t kSinkFailed = -1;

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // False when the bytes could not be taken; the writer stops there.
  virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
};

// Keeps what it is given, for the writers' in-memory forms and for tests.
class VectorSink final : public ByteSink {
 public:
  bool Write(std::span<const std::uint8_t> bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// One small buffer, reused: a writer puts its bytes at Room() and the buffer passes them to
// the sink whenever it runs out of room.
class SinkBuffer {
 public:
  // Holds 64 KiB, or leastRoom bytes when that is more. Memory running out throws
  // std::bad_alloc, as a picture's vector does.
  SinkBuffer(ByteSink& sink, std::size_t leastRoom);

  // Where n bytes (at most the buffer's size) may be written next, after handing what it
  // holds to the sink when there is less room; nullptr once the sink has refused bytes.
  std::uint8_t* Room(std::size_t n);
  // The bytes up to end, written at Room(), are part of the output.
  void Advance(std::uint8_t* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
  // Hands the rest to the sink: the count of bytes written in all, or kSinkFailed.
  std::int64_t Finish();

 private:
  bool Pass();

  ByteSink& sink_;
  std::size_t capacity_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t used_ = 0;
  std::int64_t passed_ = 0;
  bool failed_ = false;
};

}  // namespace lumetra
