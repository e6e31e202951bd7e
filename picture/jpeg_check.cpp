#include "picture/jpeg_check.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "picture/big_endian.h"
#include "picture/jpeg_scans.h"
#include "picture/orientation.h"
#include "picture/picture_limits.h"
#include "picture/picture_memory.h"

namespace lumetra::picture {
namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kDht = 0xC4, kDqt = 0xDB, kSos = 0xDA, kEoi = 0xD9, kApp1 = 0xE1,
                       kDri = 0xDD;

std::string JpegSays(std::string_view what) {
  return "the JPEG " + std::string(what);
}

// What a start-of-frame marker says of how the picture is coded; empty when it is read here.
std::string UnreadCoding(std::uint8_t marker) {
  if (marker == 0xC3) return JpegSays("is lossless, which is not read");
  if (marker >= 0xC5 && marker <= 0xC7) return JpegSays("is hierarchical, which is not read");
  if (marker >= 0xC9 && marker <= 0xCF)
    return JpegSays("uses arithmetic coding, which is not read");
  return {};
}

bool IsFrame(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != kDht && marker != 0xC8 && marker != 0xCC;
}

struct Frame {
  std::uint32_t width = 0, height = 0;
  std::uint8_t components = 0;
  std::uint8_t ids[4] = {};
  std::uint8_t h[4] = {}, v[4] = {};
  std::uint8_t hMax = 1, vMax = 1;
  bool progressive = false;
  std::uint64_t blocks = 0;
  std::uint64_t firstBlock[4] = {};  // where each component's blocks begin among all
  // A progressive frame's: a bit per coefficient of each block, set once it is not zero.
  PictureMemory history;
};

// The tables and restart interval in force where a scan begins.
struct Tables {
  HuffmanTable dc[4], ac[4];
  std::uint32_t restartInterval = 0;
};

std::string ReadFrame(const std::uint8_t* s, std::size_t length, Frame& frame) {
  if (length < 6) return JpegSays("frame header has the wrong length");
  if (s[0] != 8) {
    return JpegSays("picture has " + std::to_string(s[0]) + " bits a sample; only 8 are read");
  }
  frame.height = ReadU16Be(s + 1);
  frame.width = ReadU16Be(s + 3);
  frame.components = s[5];
  if (frame.height == 0 && frame.width != 0) {
    return JpegSays("picture gives its height after its data, which is not read");
  }
  if (frame.components != 1 && frame.components != 3 && frame.components != 4) {
    return JpegSays("frame has " + std::to_string(frame.components) +
                    " colour components; 1, 3 or 4 are read");
  }
  if (length != 6 + 3 * std::size_t{frame.components}) {
    return JpegSays("frame header has the wrong length");
  }
  std::uint64_t hMax = 1, vMax = 1;
  for (std::size_t i = 0; i < frame.components; ++i) {
    const std::uint8_t sampling = s[6 + 3 * i + 1];
    const std::uint8_t h = sampling >> 4, v = sampling & 0x0F;
    if (h < 1 || h > 4 || v < 1 || v > 4) {
      return JpegSays("frame header gives a sampling factor that JPEG does not have");
    }
    if (s[6 + 3 * i + 2] > 3) return JpegSays("frame header names a table that JPEG does not have");
    frame.ids[i] = s[6 + 3 * i];
    frame.h[i] = h;
    frame.v[i] = v;
    hMax = std::max<std::uint64_t>(hMax, h);
    vMax = std::max<std::uint64_t>(vMax, v);
  }
  frame.hMax = static_cast<std::uint8_t>(hMax);
  frame.vMax = static_cast<std::uint8_t>(vMax);
  for (std::size_t i = 0; i < frame.components; ++i) {
    const std::uint8_t sampling = s[6 + 3 * i + 1];
    frame.firstBlock[i] = frame.blocks;
    frame.blocks += CeilDiv(CeilDiv(std::uint64_t{frame.width} * (sampling >> 4), hMax), 8) *
                    CeilDiv(CeilDiv(std::uint64_t{frame.height} * (sampling & 0x0F), vMax), 8);
  }
  return {};
}

std::string ReadHuffmanTables(const std::uint8_t* s, std::size_t length, Tables& tables) {
  std::size_t at = 0;
  while (at < length) {
    if (length - at < 17 || (s[at] >> 4) > 1 || (s[at] & 0x0F) > 3) {
      return JpegSays("Huffman table is malformed");
    }
    std::size_t codes = 0;
    for (std::size_t i = 1; i <= 16; ++i) codes += s[at + i];
    if (codes > 256) {
      return JpegSays("Huffman table is malformed: its " + std::to_string(codes) +
                      " codes are more than the 256 a table holds");
    }
    if (length - at - 17 < codes) return JpegSays("Huffman table is malformed");
    HuffmanTable& table = ((s[at] >> 4) == 0 ? tables.dc : tables.ac)[s[at] & 0x0F];
    if (!table.Define(s + at + 1, s + at + 17)) {
      return JpegSays("Huffman table is malformed: its codes do not fit their lengths");
    }
    at += 17 + codes;
  }
  return {};
}

std::string ReadQuantisationTables(const std::uint8_t* s, std::size_t length) {
  std::size_t at = 0;
  while (at < length) {
    const std::size_t size = 1 + ((s[at] >> 4) == 0 ? 64 : 128);
    if ((s[at] >> 4) > 1 || (s[at] & 0x0F) > 3 || length - at < size) {
      return JpegSays("quantisation table is malformed");
    }
    at += size;
  }
  return {};
}

std::string ReadScanHeader(const std::uint8_t* s, std::size_t length, const Frame& frame,
                           const Tables& tables, ScanShape& shape) {
  const std::size_t count = length > 0 ? s[0] : 0;
  if (count < 1 || count > frame.components || length != 4 + 2 * count) {
    return JpegSays("scan header is malformed");
  }
  shape = {frame.width,
           frame.height,
           frame.hMax,
           frame.vMax,
           {},
           static_cast<std::uint8_t>(count),
           s[1 + 2 * count],
           s[2 + 2 * count],
           static_cast<std::uint8_t>(s[3 + 2 * count] >> 4),
           frame.progressive,
           tables.restartInterval};
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* end = frame.ids + frame.components;
    const std::uint8_t* found = std::find(frame.ids, end, s[1 + 2 * i]);
    if (found == end) return JpegSays("scan names a colour component that its frame does not have");
    const std::uint8_t dc = s[2 + 2 * i] >> 4, ac = s[2 + 2 * i] & 0x0F;
    if (dc > 3 || ac > 3) return JpegSays("scan header names a table that JPEG does not have");
    const auto index = static_cast<std::size_t>(found - frame.ids);
    shape.components[i] = {frame.h[index], frame.v[index], &tables.dc[dc], &tables.ac[ac]};
    if (frame.history && shape.ss > 0) {
      shape.history =
          reinterpret_cast<std::uint64_t*>(frame.history.get()) + frame.firstBlock[index];
    }
  }
  const bool dcScan = shape.ss == 0;
  const bool valid = frame.progressive ? (shape.ss <= shape.se && shape.se <= 63 &&
                                          dcScan == (shape.se == 0) && (dcScan || count == 1))
                                       : (shape.ss == 0 && shape.se == 63);
  if (!valid) return JpegSays("scan header is malformed");
  return {};
}

// Where the marker after a scan's coded data begins: the first 0xFF that is neither a stuffed
// zero nor a restart marker; the file's size when the data runs to its end.
std::size_t EndOfCodedData(std::span<const std::uint8_t> file, std::size_t at) {
  while (true) {
    const auto found =
        std::find(file.begin() + static_cast<std::ptrdiff_t>(at), file.end(), kMarker);
    at = static_cast<std::size_t>(found - file.begin());
    if (file.size() - at < 2) return file.size();
    const std::uint8_t next = file[at + 1];
    if (next != 0x00 && next != kMarker && !(next >= 0xD0 && next <= 0xD7)) return at;
    at += next == kMarker ? 1 : 2;
  }
}

}  // namespace

CheckedPicture CheckJpeg(std::span<const std::uint8_t> file) {
  const std::string cut = DataEndsEarly("the JPEG");
  Frame frame;
  Tables tables;
  ScanShape shape;
  std::vector<std::string> notes;
  bool framed = false;
  int scans = 0;
  std::uint16_t orientation = 1;
  std::size_t at = 2;  // after the start-of-image marker
  bool ended = false;
  while (!ended) {
    // Bytes between segments are skipped, as decoders skip them.
    while (at < file.size() && file[at] != kMarker) ++at;
    while (file.size() - at >= 2 && file[at + 1] == kMarker) ++at;
    if (file.size() - at < 2) break;
    const std::uint8_t marker = file[at + 1];
    if (marker == kEoi) {
      ended = true;
      break;
    }
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    if (file.size() - at < 4) break;
    const std::size_t length = ReadU16Be(file.data() + at + 2);
    if (length < 2) return CheckedPicture::Refused(JpegSays("segment has the wrong length"));
    if (file.size() - at - 2 < length) return CheckedPicture::Refused(cut);
    const std::uint8_t* s = file.data() + at + 4;
    const std::size_t size = length - 2;
    std::string why;
    if (IsFrame(marker)) {
      why = UnreadCoding(marker);
      if (why.empty() && framed) why = JpegSays("has more than one frame header");
      if (why.empty()) why = ReadFrame(s, size, frame);
      if (why.empty()) why = SizeRefusal(frame.width, frame.height);
      if (why.empty() && std::max(frame.width, frame.height) > kMaxJpegSide) {
        why = JpegSays("picture is " + PixelsText(frame.width, frame.height) +
                       "; JPEGs are read up to " + std::to_string(kMaxJpegSide) + " pixels a side");
      }
      if (why.empty() && frame.blocks > 8 * std::uint64_t{file.size()}) {
        why = cut + ": " + std::to_string(file.size()) + " bytes cannot hold the " +
              std::to_string(frame.blocks) + " blocks of " + PixelsText(frame.width, frame.height);
      }
      framed = true;
      frame.progressive = marker == 0xC2;
      if (why.empty() && frame.progressive) {
        frame.history = AllocatePicture(frame.blocks * sizeof(std::uint64_t));
        if (!frame.history) return CheckedPicture::OutOfMemory();
        std::memset(frame.history.get(), 0, frame.blocks * sizeof(std::uint64_t));
      }
    } else if (marker == kDht) {
      why = ReadHuffmanTables(s, size, tables);
    } else if (marker == kDri) {
      if (size != 2) why = JpegSays("restart interval segment has the wrong length");
      if (why.empty()) tables.restartInterval = ReadU16Be(s);
    } else if (marker == kDqt) {
      why = ReadQuantisationTables(s, size);
    } else if (marker == kApp1 && orientation == 1 && size >= 6 &&
               std::string_view(reinterpret_cast<const char*>(s), 6) ==
                   std::string_view("Exif\0\0", 6)) {
      orientation = ExifOrientation(std::span(s + 6, size - 6));
    } else if (marker == kSos) {
      if (!framed) why = JpegSays("scan comes before its frame header");
      if (why.empty()) why = ReadScanHeader(s, size, frame, tables, shape);
      if (why.empty() && ++scans > kMaxJpegScans) {
        why = JpegSays("has more than the " + std::to_string(kMaxJpegScans) +
                       " scans a picture is read with");
      }
    }
    if (!why.empty()) return CheckedPicture::Refused(why);
    at += 2 + length;
    if (marker != kSos) continue;
    switch (WalkScan(file, at, shape)) {
      case ScanData::kEndsEarly:
        return CheckedPicture::Refused(cut);
      case ScanData::kDamaged:
        if (notes.empty())
          notes.push_back(
              JpegSays("compressed data is damaged: parts of the picture may be wrong"));
        break;
      case ScanData::kWhole:
        break;
    }
    at = EndOfCodedData(file, at);
  }
  if (!framed) return CheckedPicture::Refused(JpegSays("file has no frame header"));
  if (scans == 0) return CheckedPicture::Refused(cut);
  CheckedPicture checked = CheckedPicture::Sized(frame.width, frame.height);
  checked.orientation = orientation;
  checked.notes = std::move(notes);
  if (!ended) {
    checked.notes.push_back(JpegSays("file has no end marker; it may have been cut short"));
    checked.endMissing = true;
    checked.mended.assign(file.begin(), file.end());
    checked.mended.insert(checked.mended.end(), {kMarker, kEoi});
  }
  return checked;
}

}  // namespace lumetra::picture
