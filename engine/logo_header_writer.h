#pragma once
// Makes logo header files: the fields in, the plain bytes that a reader holds or the
// scrambled file bytes out.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/logo_header.h"

namespace lumetra {

struct LogoHeaderFields {
  std::u16string model;  // the projector's USB product text; its first 12 code units are kept
  std::uint32_t modelMask = 0;
  std::uint32_t logoAddress = kAskLogoAddress;
  std::uint32_t waitCount = 0;
  std::uint32_t endAddress = 0;
  std::vector<std::uint32_t> blockStarts;  // ascending; blockCount is their number
};

// The text as USB string descriptors carry it.
std::vector<std::uint8_t> Utf16LeBytes(std::u16string_view text);

// The modelName field for a product text: its first 24 UTF-16LE bytes, zero-filled.
std::array<std::uint8_t, kModelNameSize> ModelNameField(std::u16string_view product);

// The header as ReadLogoHeader holds it, descrambled: 56 + 4 * blockStarts.size() bytes;
// the two fields that nothing reads (offsets 4 and 40) are zero.
LogoHeader MakeLogoHeader(const LogoHeaderFields& fields);

// Plain header bytes scrambled as a file stores them, or a file's bytes descrambled: both
// are the same XOR.
std::vector<std::uint8_t> ScrambleHeader(std::vector<std::uint8_t> bytes);

// The file's bytes: MakeLogoHeader's, scrambled.
std::vector<std::uint8_t> MakeLogoHeaderFile(const LogoHeaderFields& fields);

}  // namespace lumetra
