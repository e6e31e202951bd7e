#pragma once
// Windows bitmaps of every kind built in code: any header size, depth, compression, palette,
// bit masks and pixel bytes, with gaps and offsets as a writer might leave them.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/little_endian.h"

namespace lumetra::test {

struct BmpFields {
  std::uint32_t headerSize = 40;  // 12 writes OS/2 1.x fields
  std::int32_t width = 2;
  std::int32_t height = 2;  // negative: top-down
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t colours = 0;          // the declared palette size (clrUsed)
  std::vector<std::uint8_t> palette;  // the entries, as stored
  // Inside headers of 52 bytes and more; after a 40-byte one when masksAfterHeader.
  std::vector<std::uint32_t> masks;
  bool masksAfterHeader = false;
  std::vector<std::uint8_t> gap;        // between the palette and the pixels
  std::vector<std::uint8_t> pixels;     // as stored, rows in file order
  std::optional<std::uint32_t> offset;  // the pixel-data offset, when not where they start
};

inline std::vector<std::uint8_t> MakeBmpFile(const BmpFields& fields) {
  std::vector<std::uint8_t> file(14 + fields.headerSize, 0);
  file[0] = 'B';
  file[1] = 'M';
  std::uint8_t* h = file.data() + 14;
  lumetra::PutU32Le(h, fields.headerSize);
  if (fields.headerSize == 12) {
    lumetra::PutU16Le(h + 4, static_cast<std::uint16_t>(fields.width));
    lumetra::PutU16Le(h + 6, static_cast<std::uint16_t>(fields.height));
    lumetra::PutU16Le(h + 8, 1);
    lumetra::PutU16Le(h + 10, fields.bits);
  } else {
    lumetra::PutU32Le(h + 4, static_cast<std::uint32_t>(fields.width));
    lumetra::PutU32Le(h + 8, static_cast<std::uint32_t>(fields.height));
    lumetra::PutU16Le(h + 12, 1);
    lumetra::PutU16Le(h + 14, fields.bits);
    if (fields.headerSize >= 20) lumetra::PutU32Le(h + 16, fields.compression);
    if (fields.headerSize >= 36) lumetra::PutU32Le(h + 32, fields.colours);
    for (std::size_t i = 0; i < fields.masks.size() && !fields.masksAfterHeader; ++i) {
      if (40 + 4 * i + 4 <= fields.headerSize) lumetra::PutU32Le(h + 40 + 4 * i, fields.masks[i]);
    }
  }
  if (fields.masksAfterHeader) {
    for (std::uint32_t mask : fields.masks) {
      file.resize(file.size() + 4);
      lumetra::PutU32Le(file.data() + file.size() - 4, mask);
    }
  }
  file.insert(file.end(), fields.palette.begin(), fields.palette.end());
  file.insert(file.end(), fields.gap.begin(), fields.gap.end());
  lumetra::PutU32Le(file.data() + 10,
                    fields.offset.value_or(static_cast<std::uint32_t>(file.size())));
  file.insert(file.end(), fields.pixels.begin(), fields.pixels.end());
  lumetra::PutU32Le(file.data() + 2, static_cast<std::uint32_t>(file.size()));
  return file;
}

}  // namespace lumetra::test
