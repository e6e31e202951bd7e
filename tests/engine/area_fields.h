#pragma once
// A header's logo area as the tables of header cases give it.
#include <cstdint>
#include <vector>

#include "engine/logo_header_writer.h"

namespace lumetra::test {

struct AreaFields {
  std::uint32_t logoAddress;
  std::uint32_t endAddress;
  std::vector<std::uint32_t> blockStarts;
};

// fields with the area's three fields in place of their own.
inline LogoHeaderFields WithArea(LogoHeaderFields fields, const AreaFields& area) {
  fields.logoAddress = area.logoAddress;
  fields.endAddress = area.endAddress;
  fields.blockStarts = area.blockStarts;
  return fields;
}

}  // namespace lumetra::test
