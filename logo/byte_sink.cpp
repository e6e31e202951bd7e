#include "logo/byte_sink.h"

#include <algorithm>

namespace lumetra {

namespace {
constexpr std::size_t kSinkChunk = 65536;
}  // namespace

// Left unset: every byte handed on was written by the writer first.
SinkBuffer::SinkBuffer(ByteSink& sink, std::size_t leastRoom)
    : sink_(sink),
      capacity_(std::max(kSinkChunk, leastRoom)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity_)) {}

bool SinkBuffer::Pass() {
  if (!failed_ && used_ != 0) {
    failed_ = !sink_.Write({buffer_.get(), used_});
    passed_ += static_cast<std::int64_t>(used_);
    used_ = 0;
  }
  return !failed_;
}

std::uint8_t* SinkBuffer::Room(std::size_t n) {
  if (capacity_ - used_ < n) Pass();
  return failed_ ? nullptr : buffer_.get() + used_;
}

std::int64_t SinkBuffer::Finish() {
  return Pass() ? passed_ : kSinkFailed;
}

}  // namespace lumetra
