#include "dialog/load_text.h"

#include "dialog/framework/app.h"

std::wstring LoadText(UINT id) {
  // Resource names are 16 bits wide; a larger id would wrap onto another text.
  if (id > 0xFFFF) {
    return {};
  }
  // The table is stored in blocks of 16 entries; block n + 1 holds ids 16 n to 16 n + 15.
  HINSTANCE module = AfxGetInstanceHandle();
  HRSRC block = ::FindResourceW(module, MakeIntResource(id / 16 + 1), MakeIntResource(6));
  if (block == nullptr) {
    return {};
  }
  HGLOBAL loaded = ::LoadResource(module, block);
  const auto* entry = static_cast<const WCHAR*>(::LockResource(loaded));
  if (entry == nullptr) {
    return {};
  }
  // Each entry is a length followed by that many UTF-16 code units.
  const WCHAR* end = entry + ::SizeofResource(module, block) / sizeof(WCHAR);
  for (UINT skip = id % 16; skip > 0 && entry < end; --skip) {
    entry += 1 + *entry;
  }
  if (entry >= end || entry + 1 + *entry > end) {
    return {};
  }
  return std::wstring(entry + 1, *entry);
}
