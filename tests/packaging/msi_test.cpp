// The installer under Wine's msiexec, as IT deploys it: installed silently, into the default
// folder or a chosen one, another build of the same version and a newer version installed
// over it, removed silently.
#include <windows.h>
// After windows.h:
#include <msi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_dir.h"
#include "lumetra_version.h"
#include "tests/dialog/loader_session.h"

namespace {

std::wstring Wide(std::string_view text) {
  return {text.begin(), text.end()};
}

// A path that CMake gave relative to this program's folder.
std::wstring BesideTest(std::string_view relative) {
  std::wstring path = lumetra::ProgramDir() + L"\\" + Wide(relative);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

// Runs msiexec silently; its exit code, or -1 when it does not start or end.
DWORD Msiexec(const std::wstring& arguments) {
  std::wstring commandLine = L"msiexec.exe " + arguments + L" /qn";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return static_cast<DWORD>(-1);
  }
  DWORD code = static_cast<DWORD>(-1);
  if (::WaitForSingleObject(process.hProcess, 300000) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(process.hProcess, &code);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return code;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

std::wstring ProgramFilesDir(const wchar_t* name) {
  return KnownFolder(FOLDERID_ProgramFiles) + L"\\" + name;
}

std::wstring DefaultInstallDir() {
  return ProgramFilesDir(L"Lumetra");
}

std::string Contents(const std::wstring& path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The products installed under the installer's upgrade code.
std::vector<std::wstring> InstalledProducts() {
  const std::wstring upgradeCode = Wide(LUMETRA_UPGRADE_CODE);
  std::vector<std::wstring> products;
  wchar_t product[39] = {};
  for (DWORD i = 0; ::MsiEnumRelatedProductsW(upgradeCode.c_str(), 0, i, product) == ERROR_SUCCESS;
       ++i) {
    products.emplace_back(product);
  }
  return products;
}

std::wstring ProductInfo(const std::wstring& product, const wchar_t* property) {
  wchar_t value[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  if (::MsiGetProductInfoW(product.c_str(), property, value, &size) != ERROR_SUCCESS) return {};
  return value;
}

// The program's shortcuts in the Start menu: all users' when installed for the machine, or this
// user's, where Wine puts them.
std::vector<std::wstring> StartMenuShortcuts() {
  std::vector<std::wstring> found;
  for (const KNOWNFOLDERID* folder : {&FOLDERID_CommonPrograms, &FOLDERID_Programs}) {
    const std::wstring link = KnownFolder(*folder) + L"\\" + Wide(LUMETRA_PRODUCT_NAME) + L".lnk";
    if (Exists(link)) found.push_back(link);
  }
  return found;
}

struct Releaser {
  void operator()(IUnknown* object) const { object->Release(); }
};

// Where a shortcut leads; empty when it cannot be read.
std::wstring LinkTarget(const std::wstring& link) {
  wchar_t target[MAX_PATH] = {};
  IShellLinkW* rawLink = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&rawLink)))) {
    return {};
  }
  std::unique_ptr<IShellLinkW, Releaser> shellLink(rawLink);
  IPersistFile* rawFile = nullptr;
  if (SUCCEEDED(shellLink->QueryInterface(IID_PPV_ARGS(&rawFile)))) {
    std::unique_ptr<IPersistFile, Releaser> file(rawFile);
    if (SUCCEEDED(file->Load(link.c_str(), STGM_READ))) {
      shellLink->GetPath(target, MAX_PATH, nullptr, 0);
    }
  }
  return target;
}

// A registry string; empty when there is none.
std::wstring RegistryText(HKEY root, const std::wstring& key, const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  DWORD size = sizeof value;
  if (::RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  return value;
}

std::wstring ClassesValue(const wchar_t* key) {
  return RegistryText(HKEY_CLASSES_ROOT, key, nullptr);
}

// The product's entry in Apps & features.
std::wstring UninstallKey(const std::wstring& product) {
  return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
}

DWORD UninstallFlag(const std::wstring& product, const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, UninstallKey(product).c_str(), name, RRF_RT_REG_DWORD,
                     nullptr, &value, &size) != ERROR_SUCCESS) {
    return 0;
  }
  return value;
}

// The size of the installed files in KB, as Apps & features shows it.
std::wstring InstalledKilobytes(const std::wstring& dir) {
  std::uintmax_t bytes = 0;
  for (const wchar_t* name : {L"Lumetra_EN.exe", L"Ovl_u.dll", L"lumetra-cli.exe"}) {
    bytes += std::filesystem::file_size(std::filesystem::path(dir + L"\\" + name));
  }
  return std::to_wstring((bytes + 1023) / 1024);
}

// The folder the installed product keeps for its upgrades.
std::wstring RememberedDir() {
  return RegistryText(HKEY_LOCAL_MACHINE, Wide(LUMETRA_REGISTRY_KEY), L"InstallDir");
}

bool ClassesKeyExists(const wchar_t* key) {
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  ::RegCloseKey(opened);
  return true;
}

// One copy of the version installed in dir, with everything that comes with it.
void ExpectInstalled(const std::wstring& version, const std::wstring& dir) {
  const std::vector<std::wstring> products = InstalledProducts();
  ASSERT_EQ(products.size(), 1u);
  // The entry in Apps & features.
  EXPECT_EQ(ProductInfo(products[0], INSTALLPROPERTY_VERSIONSTRING), version);
  EXPECT_EQ(ProductInfo(products[0], INSTALLPROPERTY_PUBLISHER), L"ORVEL COMPUTER");
  EXPECT_EQ(ProductInfo(products[0], INSTALLPROPERTY_INSTALLEDPRODUCTNAME),
            Wide(LUMETRA_PRODUCT_NAME));
  const std::wstring icon = ProductInfo(products[0], INSTALLPROPERTY_PRODUCTICON);
  EXPECT_TRUE(!icon.empty() && Exists(icon)) << "product icon: " << icon;
  EXPECT_EQ(ProductInfo(products[0], INSTALLPROPERTY_INSTALLLOCATION), dir + L"\\");
  EXPECT_EQ(UninstallFlag(products[0], L"NoModify"), 1u);
  // Wine writes EstimatedSize as 0 whatever the package says; Size is the package's ARPSIZE.
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, UninstallKey(products[0]), L"Size"),
            InstalledKilobytes(dir));
  EXPECT_EQ(RememberedDir(), dir + L"\\");
  // The staged files, the real Ovl_u.dll among them, not the simulator's.
  const std::wstring program = dir + L"\\Lumetra_EN.exe";
  for (const wchar_t* name : {L"Lumetra_EN.exe", L"Ovl_u.dll", L"lumetra-cli.exe"}) {
    const std::string staged = Contents(BesideTest(LUMETRA_STAGE) + L"\\" + name);
    EXPECT_FALSE(staged.empty()) << name;
    EXPECT_TRUE(Contents(dir + L"\\" + name) == staged) << name;
  }
  const std::vector<std::wstring> shortcuts = StartMenuShortcuts();
  ASSERT_EQ(shortcuts.size(), 1u);
  EXPECT_EQ(LinkTarget(shortcuts[0]), program);
  EXPECT_EQ(ClassesValue(L".oph"), L"Lumetra.LogoHeader");
  EXPECT_EQ(ClassesValue(L"Lumetra.LogoHeader\\shell\\open\\command"),
            L"\"" + program + L"\" \"%1\"");
}

void ExpectNothingLeft(const std::wstring& dir) {
  EXPECT_TRUE(InstalledProducts().empty());
  EXPECT_FALSE(Exists(dir));
  EXPECT_EQ(RememberedDir(), L"");
  EXPECT_TRUE(StartMenuShortcuts().empty());
  EXPECT_FALSE(ClassesKeyExists(L".oph"));
  EXPECT_FALSE(ClassesKeyExists(L"Lumetra.LogoHeader"));
}

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // A run that stopped half-way may have left a copy installed, and the folder it remembers.
    for (const std::wstring& product : InstalledProducts()) Msiexec(L"/x " + product);
    ASSERT_TRUE(InstalledProducts().empty());
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, Wide(LUMETRA_REGISTRY_KEY).c_str(), L"InstallDir");
  }
  void TearDown() override { ::CoUninitialize(); }
};

TEST_F(InstallerTest, InstallsUpgradesInPlaceAndRemovesEverything) {
  ASSERT_EQ(Msiexec(L"/i \"" + BesideTest(LUMETRA_MSI) + L"\""), 0u);
  {
    SCOPED_TRACE("installed");
    ExpectInstalled(Wide(LUMETRA_VERSION_TEXT), DefaultInstallDir());
  }
  {
    lumetra::test::LoaderSession session(DefaultInstallDir() + L"\\Lumetra_EN.exe");
    EXPECT_NE(session.WaitForDialog(), nullptr) << "the installed program shows no main dialog";
    EXPECT_TRUE(session.Close());
  }
  ASSERT_EQ(Msiexec(L"/i \"" + BesideTest(LUMETRA_NEXT_MSI) + L"\""), 0u);
  {
    SCOPED_TRACE("upgraded");
    ExpectInstalled(Wide(LUMETRA_NEXT_VERSION), DefaultInstallDir());
  }
  ASSERT_EQ(Msiexec(L"/x \"" + BesideTest(LUMETRA_NEXT_MSI) + L"\""), 0u);
  ExpectNothingLeft(DefaultInstallDir());
}

// A package rebuilt at the same version (a product code of its own) replaces the installed
// one rather than adding a second entry, and upgrades stay in the folder IT chose unless told
// another.
TEST_F(InstallerTest, SameVersionReplacesAndTheChosenFolderIsKept) {
  const std::wstring chosen = ProgramFilesDir(L"ORVEL Tools");
  ASSERT_EQ(Msiexec(L"/i \"" + BesideTest(LUMETRA_MSI) + L"\" INSTALLDIR=\"" + chosen + L"\""), 0u);
  {
    SCOPED_TRACE("installed in a chosen folder");
    ExpectInstalled(Wide(LUMETRA_VERSION_TEXT), chosen);
  }
  const std::vector<std::wstring> first = InstalledProducts();
  ASSERT_EQ(Msiexec(L"/i \"" + BesideTest(LUMETRA_REBUILT_MSI) + L"\""), 0u);
  {
    SCOPED_TRACE("the same version rebuilt");
    ExpectInstalled(Wide(LUMETRA_VERSION_TEXT), chosen);
  }
  EXPECT_NE(InstalledProducts(), first) << "the rebuilt package has the same product code";
  EXPECT_FALSE(Exists(DefaultInstallDir()));

  const std::wstring moved = ProgramFilesDir(L"ORVEL Tools 2");
  ASSERT_EQ(Msiexec(L"/i \"" + BesideTest(LUMETRA_NEXT_MSI) + L"\" INSTALLDIR=\"" + moved + L"\""),
            0u);
  {
    SCOPED_TRACE("upgraded into a folder given again");
    ExpectInstalled(Wide(LUMETRA_NEXT_VERSION), moved);
  }
  EXPECT_FALSE(Exists(chosen));
  ASSERT_EQ(Msiexec(L"/x \"" + BesideTest(LUMETRA_NEXT_MSI) + L"\""), 0u);
  ExpectNothingLeft(moved);
}

}  // namespace
