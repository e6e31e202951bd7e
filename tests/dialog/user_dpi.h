#pragma once
// The user's scale, as Windows keeps it in HKCU\Control Panel\Desktop\LogPixels; Wine reads
// it as each program starts.
#include <windows.h>

namespace lumetra::test {

// Sets the scale for the programs started while it lives; the old one is put back at the end.
class UserDpi {
 public:
  explicit UserDpi(DWORD dpi) {
    DWORD size = sizeof(old_);
    had_ = ::RegGetValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &old_,
                          &size) == ERROR_SUCCESS;
    Set(dpi);
  }
  ~UserDpi() {
    if (had_) {
      Set(old_);
    } else {
      ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels");
    }
  }
  UserDpi(const UserDpi&) = delete;
  UserDpi& operator=(const UserDpi&) = delete;

 private:
  static constexpr const wchar_t* kKey = L"Control Panel\\Desktop";
  static void Set(DWORD dpi) {
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", REG_DWORD, &dpi, sizeof(dpi));
  }
  DWORD old_ = 0;
  bool had_ = false;
};

}  // namespace lumetra::test
