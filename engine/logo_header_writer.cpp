#include "engine/logo_header_writer.h"

#include <algorithm>

#include "base/little_endian.h"

namespace lumetra {

std::vector<std::uint8_t> Utf16LeBytes(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 * text.size());
  for (char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

std::array<std::uint8_t, kModelNameSize> ModelNameField(std::u16string_view product) {
  std::array<std::uint8_t, kModelNameSize> field{};
  std::vector<std::uint8_t> bytes = Utf16LeBytes(product.substr(0, kModelNameSize / 2));
  std::copy(bytes.begin(), bytes.end(), field.begin());
  return field;
}

LogoHeader MakeLogoHeader(const LogoHeaderFields& fields) {
  LogoHeader header(kOffsetBlockStarts + 4 * fields.blockStarts.size(), 0);
  std::copy(kHeaderMagic.begin(), kHeaderMagic.end(), header.begin() + kOffsetMagic);
  std::array<std::uint8_t, kModelNameSize> name = ModelNameField(fields.model);
  std::copy(name.begin(), name.end(), header.begin() + kOffsetModelName);
  PutU32Le(&header[kOffsetModelMask], fields.modelMask);
  PutU32Le(&header[kOffsetLogoAddress], fields.logoAddress);
  PutU32Le(&header[kOffsetWaitCount], fields.waitCount);
  PutU32Le(&header[kOffsetBlockCount], static_cast<std::uint32_t>(fields.blockStarts.size()));
  PutU32Le(&header[kOffsetEndAddress], fields.endAddress);
  for (std::size_t i = 0; i < fields.blockStarts.size(); ++i) {
    PutU32Le(&header[kOffsetBlockStarts + 4 * i], fields.blockStarts[i]);
  }
  return header;
}

std::vector<std::uint8_t> ScrambleHeader(std::vector<std::uint8_t> bytes) {
  std::transform(bytes.begin(), bytes.end(), bytes.begin(), ScrambleHeaderByte);
  return bytes;
}

std::vector<std::uint8_t> MakeLogoHeaderFile(const LogoHeaderFields& fields) {
  return ScrambleHeader(MakeLogoHeader(fields));
}

}  // namespace lumetra
