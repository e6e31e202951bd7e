#pragma once
// A file's version resource as Explorer's Details tab reads it (Windows; link "version").
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lumetra::test {

class VersionInfo {
 public:
  explicit VersionInfo(const std::wstring& path) {
    DWORD ignored = 0;
    info_.resize(::GetFileVersionInfoSizeW(path.c_str(), &ignored));
    if (!info_.empty() &&
        !::GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info_.size()), info_.data())) {
      info_.clear();
    }
  }

  // Null when the file has no version resource.
  const VS_FIXEDFILEINFO* Fixed() const {
    void* value = nullptr;
    UINT length = 0;
    if (info_.empty() || !::VerQueryValueW(info_.data(), L"\\", &value, &length)) return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(value);
  }

  // A string of the first language the resource lists; empty when it has none of that name.
  std::wstring String(const wchar_t* name) const {
    void* value = nullptr;
    UINT length = 0;
    if (info_.empty() ||
        !::VerQueryValueW(info_.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < 4) {
      return {};
    }
    const auto* language = static_cast<const WORD*>(value);
    wchar_t block[32];
    std::swprintf(block, 32, L"\\StringFileInfo\\%04X%04X\\", language[0], language[1]);
    if (!::VerQueryValueW(info_.data(), (block + std::wstring(name)).c_str(), &value, &length) ||
        length == 0) {
      return {};
    }
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
  }

 private:
  std::vector<std::uint8_t> info_;
};

}  // namespace lumetra::test
