#include "picture/bmp_rle.h"

#include <array>

#include "picture/picture_limits.h"

namespace lumetra::picture {
namespace {

enum : std::uint8_t { kEndOfLine = 0, kEndOfPicture = 1, kDelta = 2 };

class RleDecoder {
 public:
  RleDecoder(std::span<const std::uint8_t> data, const BmpLayout& layout, BmpCanvas& canvas)
      : data_(data), layout_(layout), canvas_(canvas), name_(CodingName(layout.coding)) {}

  RleRead Run() {
    while (true) {
      if (!Has(2)) {
        // Data that ends after the last row's end-of-line ends with the picture.
        if (row_ >= layout_.height) return {{}, set_};
        return {DataEndsEarly(name_), set_};
      }
      const std::uint8_t count = data_[at_];
      const std::uint8_t code = data_[at_ + 1];
      at_ += 2;
      if (count > 0) {
        if (std::string why = RepeatedRun(count, code); !why.empty()) return {why, set_};
        continue;
      }
      if (code == kEndOfPicture) return {{}, set_};
      if (code == kEndOfLine) {
        x_ = 0;
        ++row_;
      } else if (code == kDelta) {
        if (!Has(2)) return {DataEndsEarly(name_), set_};
        const std::uint32_t x = x_ + data_[at_];
        const std::uint32_t row = row_ + data_[at_ + 1];
        at_ += 2;
        if (x > layout_.width || row > layout_.height || (row == layout_.height && x > 0)) {
          return {name_ + " delta at " + Where() + " moves past the edge of the picture", set_};
        }
        x_ = x;
        row_ = row;
      } else if (std::string why = AbsoluteRun(code); !why.empty()) {
        return {why, set_};
      }
    }
  }

 private:
  bool Has(std::size_t n) const { return data_.size() - at_ >= n; }

  // (x, y) of the next pixel, the top row 0.
  std::string Where() const {
    const std::uint32_t y = row_ < layout_.height ? canvas_.PictureRow(row_) : row_;
    std::string where(1, '(');  // GCC 12 at -O3 warns of a false overlap in "(" + string
    return where.append(std::to_string(x_)).append(", ").append(std::to_string(y)).append(")");
  }

  // Why `count` pixels from here do not fit in the picture; empty when they do.
  std::string Room(std::uint32_t count) const {
    if (row_ >= layout_.height) return name_ + " data goes on past the picture's last row";
    if (x_ + count > layout_.width) {
      return name_ + " run of " + std::to_string(count) + " pixels at " + Where() +
             " goes past the end of its row";
    }
    return {};
  }

  std::string RepeatedRun(std::uint8_t count, std::uint8_t value) {
    if (std::string why = Room(count); !why.empty()) return why;
    if (layout_.coding == BmpCoding::kRle24) {
      if (!Has(2)) return DataEndsEarly(name_);
      const std::array<std::uint8_t, 4> rgba = {data_[at_ + 1], data_[at_], value, 255};
      at_ += 2;
      for (std::uint32_t i = 0; i < count; ++i) canvas_.PutRgba(x_ + i, row_, rgba);
    } else {
      // RLE4 alternates the two indices of the byte, the high one first.
      const std::uint32_t odd = layout_.coding == BmpCoding::kRle4 ? value & 0x0F : value;
      const std::uint32_t even = layout_.coding == BmpCoding::kRle4 ? value >> 4 : value;
      for (std::uint32_t i = 0; i < count; ++i) canvas_.PutIndex(x_ + i, row_, i % 2 ? odd : even);
    }
    x_ += count;
    set_ += count;
    return {};
  }

  // `count` pixels stored one by one, padded to a whole number of 16-bit words.
  std::string AbsoluteRun(std::uint8_t count) {
    if (std::string why = Room(count); !why.empty()) return why;
    const std::size_t bytes = layout_.coding == BmpCoding::kRle4    ? (count + 1u) / 2
                              : layout_.coding == BmpCoding::kRle24 ? 3u * count
                                                                    : count;
    if (!Has(bytes)) return DataEndsEarly(name_);
    const std::uint8_t* p = data_.data() + at_;
    for (std::uint32_t i = 0; i < count; ++i) {
      switch (layout_.coding) {
        case BmpCoding::kRle24:
          canvas_.PutRgba(x_ + i, row_, {p[3 * i + 2], p[3 * i + 1], p[3 * i], 255});
          break;
        case BmpCoding::kRle4:
          canvas_.PutIndex(x_ + i, row_, i % 2 ? p[i / 2] & 0x0Fu : p[i / 2] >> 4u);
          break;
        default:
          canvas_.PutIndex(x_ + i, row_, p[i]);
      }
    }
    // A missing fill byte at the very end of the data takes nothing away.
    at_ += std::min(bytes + bytes % 2, data_.size() - at_);
    x_ += count;
    set_ += count;
    return {};
  }

  std::span<const std::uint8_t> data_;
  const BmpLayout& layout_;
  BmpCanvas& canvas_;
  std::string name_;
  std::size_t at_ = 0;
  std::uint32_t x_ = 0, row_ = 0;
  std::uint64_t set_ = 0;
};

}  // namespace

RleRead ReadBmpRle(std::span<const std::uint8_t> data, const BmpLayout& layout, BmpCanvas& canvas) {
  return RleDecoder(data, layout, canvas).Run();
}

}  // namespace lumetra::picture
