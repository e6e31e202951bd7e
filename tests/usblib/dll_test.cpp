// Ovl_u.dll as Windows loads it: the exports by name, the loader's six imports, the version
// resource, and what it does on a machine without the driver. The program is linked to the
// DLL's import library, as the loader is, and runs beside the DLL.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/program_dir.h"
#include "tests/version_info.h"
#include "usblib/ovl_u.h"

namespace {

template <class T>
const T* At(HMODULE module, DWORD rva) {
  return reinterpret_cast<const T*>(reinterpret_cast<const std::uint8_t*>(module) + rva);
}

const IMAGE_DATA_DIRECTORY& Directory(HMODULE module, int entry) {
  const auto* dos = At<IMAGE_DOS_HEADER>(module, 0);
  const auto* nt = At<IMAGE_NT_HEADERS>(module, static_cast<DWORD>(dos->e_lfanew));
  return nt->OptionalHeader.DataDirectory[entry];
}

std::set<std::string> ExportedNames(HMODULE module, DWORD* functions) {
  const auto& directory = Directory(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
  const auto* exports = At<IMAGE_EXPORT_DIRECTORY>(module, directory.VirtualAddress);
  *functions = exports->NumberOfFunctions;
  const auto* names = At<DWORD>(module, exports->AddressOfNames);
  std::set<std::string> found;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) found.insert(At<char>(module, names[i]));
  return found;
}

// What this program imports from the named DLL; an import by ordinal shows as such.
std::set<std::string> ImportedNames(HMODULE module, const std::string& dll) {
  const auto& directory = Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
  std::set<std::string> found;
  for (const auto* d = At<IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress); d->Name != 0;
       ++d) {
    if (_stricmp(At<char>(module, d->Name), dll.c_str()) != 0) continue;
    for (const auto* t = At<IMAGE_THUNK_DATA>(module, d->OriginalFirstThunk); t->u1.AddressOfData;
         ++t) {
      if (IMAGE_SNAP_BY_ORDINAL(t->u1.Ordinal)) {
        found.insert("(by ordinal)");
      } else {
        found.insert(
            At<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(t->u1.AddressOfData))->Name);
      }
    }
  }
  return found;
}

std::wstring DllPath() {
  return lumetra::ProgramDir() + L"\\Ovl_u.dll";
}

TEST(OvlUDll, ExportsExactlyTheElevenNames) {
  HMODULE module = LoadLibraryW(DllPath().c_str());
  ASSERT_NE(module, nullptr);
  DWORD functions = 0;

  EXPECT_EQ(
      ExportedNames(module, &functions),
      (std::set<std::string>{"OvlU_Open", "OvlU_Close", "OvlU_Read", "OvlU_Write", "OvlU_AbortPipe",
                             "OvlU_ResetPipe", "OvlU_Reset", "OvlU_GetDevDesc", "OvlU_GetStrDesc",
                             "OvlU_DevRequest", "OvlU_GetUsbStatus"}));
  EXPECT_EQ(functions, 11U);  // none by ordinal only
  FreeLibrary(module);
}

TEST(OvlUDll, ProgramBindsTheLoadersSixByName) {
  // Calls to keep each of the six in this program's imports.
  const auto keep = {reinterpret_cast<const void*>(&OvlU_Open),
                     reinterpret_cast<const void*>(&OvlU_Close),
                     reinterpret_cast<const void*>(&OvlU_Read),
                     reinterpret_cast<const void*>(&OvlU_Write),
                     reinterpret_cast<const void*>(&OvlU_GetDevDesc),
                     reinterpret_cast<const void*>(&OvlU_GetStrDesc)};
  EXPECT_TRUE(std::all_of(keep.begin(), keep.end(), [](const void* f) { return f != nullptr; }));

  EXPECT_EQ(ImportedNames(GetModuleHandleW(nullptr), "Ovl_u.dll"),
            (std::set<std::string>{"OvlU_Open", "OvlU_Close", "OvlU_Read", "OvlU_Write",
                                   "OvlU_GetDevDesc", "OvlU_GetStrDesc"}));
}

TEST(OvlUDll, WithoutTheDriverOpenFindsNoDevice) {
  std::uint8_t info[256] = {};
  std::uint8_t buffer[18] = {};

  EXPECT_EQ(OvlU_Open(0, info), 0);
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(OvlU_Close(0), USB_ERR_NO_DEVICE);
  EXPECT_EQ(OvlU_Read(0, 0, buffer, sizeof buffer, 10), USB_ERR_NO_DEVICE);
  EXPECT_EQ(OvlU_Write(0, 1, buffer, sizeof buffer, 10), USB_ERR_NO_DEVICE);
  EXPECT_EQ(OvlU_GetDevDesc(1, buffer, sizeof buffer), USB_ERR_NO_DEVICE);
  EXPECT_EQ(OvlU_GetStrDesc(2, 3, buffer, sizeof buffer), USB_ERR_NO_DEVICE);
}

// Each build of the library names itself; the simulator says so, for whoever looks at the
// file's properties to tell the two apart.
TEST(OvlUDll, VersionResourceNamesTheLibrary) {
  const lumetra_test::VersionInfo info(DllPath());
  const VS_FIXEDFILEINFO* fixed = info.Fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000U);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001U);
  EXPECT_EQ(info.String(L"FileVersion"), L"1.0.0.1");
  EXPECT_EQ(info.String(L"ProductName"), L"ORVEL USB Driver IF Dynamic Link Library");
#if defined(LUMETRA_OVLU_SIMULATOR)
  EXPECT_EQ(info.String(L"FileDescription"),
            L"ORVEL USB Driver IF Dynamic Link Library (simulator: virtual projector, no USB)");
#else
  EXPECT_EQ(info.String(L"FileDescription"), L"ORVEL USB Driver IF Dynamic Link Library");
#endif
  EXPECT_EQ(info.String(L"CompanyName"), L"ORVEL COMPUTER");
  EXPECT_NE(info.String(L"LegalCopyright").find(L"ORVEL COMPUTER"), std::wstring::npos);
}

}  // namespace
