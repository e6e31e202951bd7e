// Ovl_u.dll as Windows loads it: the exports by name, the six that Lumetra_EN.exe imports,
// the version resource, and what it does on a machine without the driver. The program is
// linked to the DLL's import library and runs beside the DLL and a copy of Lumetra_EN.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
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

// A program file's bytes, read by RVA as the loader would map them.
class ImageFile {
 public:
  explicit ImageFile(const std::filesystem::path& path)
      : bytes_(std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf()), {}) {}

  // The bytes at an RVA up to the end of its section's data in the file; none outside.
  std::optional<std::string_view> At(std::uint32_t rva) const {
    for (const IMAGE_SECTION_HEADER& section : SectionHeaders()) {
      if (rva < section.VirtualAddress || rva - section.VirtualAddress >= section.SizeOfRawData) {
        continue;
      }
      const std::size_t end = section.PointerToRawData + section.SizeOfRawData;
      const std::size_t at = section.PointerToRawData + (rva - section.VirtualAddress);
      if (end > bytes_.size()) return std::nullopt;
      return std::string_view(bytes_).substr(at, end - at);
    }
    return std::nullopt;
  }
  std::span<const IMAGE_SECTION_HEADER> SectionHeaders() const {
    if (bytes_.size() < sizeof(IMAGE_DOS_HEADER)) return {};
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes_.data());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(bytes_.data() + dos->e_lfanew);
    const auto* first = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        reinterpret_cast<const char*>(&nt->OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader);
    return {first, nt->FileHeader.NumberOfSections};
  }
  bool Empty() const { return bytes_.empty(); }

 private:
  std::string bytes_;
};

template <class T>
std::optional<T> Read(const ImageFile& image, std::uint32_t rva) {
  const std::optional<std::string_view> at = image.At(rva);
  if (!at || at->size() < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, at->data(), sizeof(T));
  return value;
}

std::string NameAt(const ImageFile& image, std::uint32_t rva) {
  const std::optional<std::string_view> at = image.At(rva);
  return at ? std::string(at->substr(0, at->find('\0'))) : std::string();
}

// The names that the program's delay-import descriptors for the named DLL bind; an import by
// ordinal shows as such. GNU ld fills no delay-import directory, so the descriptors (RVA
// based, attribute 1) are found where they lie, by the DLL name they point at.
std::set<std::string> DelayImportedNames(const ImageFile& image, const std::string& dll) {
  std::set<std::string> found;
  for (const IMAGE_SECTION_HEADER& section : image.SectionHeaders()) {
    const std::uint32_t start = section.VirtualAddress;
    for (std::uint32_t rva = start;
         rva + sizeof(IMAGE_DELAYLOAD_DESCRIPTOR) <= start + section.SizeOfRawData; rva += 4) {
      const auto d = Read<IMAGE_DELAYLOAD_DESCRIPTOR>(image, rva);
      if (!d || d->Attributes.AllAttributes != 1 ||
          _stricmp(NameAt(image, d->DllNameRVA).c_str(), dll.c_str()) != 0) {
        continue;
      }
      for (std::uint32_t t = d->ImportNameTableRVA;; t += sizeof(IMAGE_THUNK_DATA)) {
        const auto thunk = Read<IMAGE_THUNK_DATA>(image, t);
        if (!thunk || thunk->u1.AddressOfData == 0) break;
        if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) {
          found.insert("(by ordinal)");
        } else {
          // After the two bytes of the hint.
          found.insert(NameAt(image, static_cast<std::uint32_t>(thunk->u1.AddressOfData) + 2));
        }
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

// Lumetra_EN.exe delay-loads the DLL; what it binds is in its delay-import name table.
TEST(OvlUDll, ProgramBindsTheLoadersSixByName) {
  const ImageFile program(std::filesystem::path(lumetra::ProgramDir()) / "Lumetra_EN.exe");
  ASSERT_FALSE(program.Empty());

  EXPECT_EQ(DelayImportedNames(program, "Ovl_u.dll"),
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
  const lumetra::test::VersionInfo info(DllPath());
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
