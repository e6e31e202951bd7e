// lumetra-cli.exe as its own process under the ANSI code page 1252, as a user in Western
// Europe runs it: names that code page cannot spell reach it whole (arguments, files, the
// virtual projector's folder, LUMETRA_VIRTUAL_PROJECTOR), and the files it reads are shared
// with readers only.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/program_dir.h"
#include "base/wide_text.h"
#include "tests/process_run.h"
#include "tests/temp_dir.h"
#include "tests/version_info.h"

namespace {

using lumetra::Utf8;

std::wstring Beside(const std::wstring& name) {
  return lumetra::ProgramDir() + L"\\" + name;
}

lumetra::test::ProcessRun Cli(const std::wstring& arguments) {
  return lumetra::test::RunProcess(L"\"" + Beside(L"lumetra-cli.exe") + L"\" " + arguments, true);
}

std::wstring Quoted(const std::wstring& path) {
  return L"\"" + path + L"\"";
}

// The names of the files in the folder.
std::vector<std::wstring> FilesIn(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

class CliProcess : public testing::Test {
 protected:
  void SetUp() override {
    // The test's point: these names are beyond the ANSI code page the tool's process has.
    ASSERT_EQ(::GetACP(), 1252u) << "run with LANG=C.UTF-8 for Wine's code page 1252";
    dir_ = temp_.path().wstring();
  }
  // A copy of a sample file under the name, in the test's folder.
  std::wstring Sample(const wchar_t* sample, const std::wstring& name) const {
    const std::wstring path = dir_ + L"\\" + name;
    EXPECT_TRUE(::CopyFileW(Beside(sample).c_str(), path.c_str(), FALSE)) << Utf8(name);
    return path;
  }

  lumetra::test::TempDir temp_;
  std::wstring dir_;
};

struct Name {
  const char* what;
  const wchar_t* name;
};

const Name kNames[] = {
    {"Japanese", L"ロゴ"}, {"Cyrillic", L"логотип"}, {"emoji, beyond every code page", L"logo😀"}};

TEST_F(CliProcess, NamesBeyondTheCodePageAreReadAndWrittenWhole) {
  for (const Name& n : kNames) {
    SCOPED_TRACE(n.what);
    const std::wstring name = n.name;
    const std::wstring image = Sample(L"logo.bmp", name + L".bmp");
    const std::wstring header = Sample(L"sample.oph", name + L".oph");
    const std::wstring logo = dir_ + L"\\" + name + L".logo";

    const lumetra::test::ProcessRun encode = Cli(L"encode " + Quoted(image) + L" " + Quoted(logo));
    EXPECT_EQ(encode.code, 0u) << encode.out;
    EXPECT_NE(::GetFileAttributesW(logo.c_str()), INVALID_FILE_ATTRIBUTES);

    // Its messages name the file in UTF-8 when they go to a pipe.
    const std::wstring missing = dir_ + L"\\" + name + L"-missing.bmp";
    const lumetra::test::ProcessRun refused = Cli(L"check-image " + Quoted(missing));
    EXPECT_EQ(refused.code, 66u);
    EXPECT_NE(refused.out.find(Utf8(missing)), std::string::npos) << refused.out;

    // A virtual projector in a folder of that name, through --virtual and through the
    // simulator Ovl_u.dll beside the tool, which finds it in the environment.
    const std::wstring projector = dir_ + L"\\" + name + L" projector";
    EXPECT_EQ(Cli(L"virtual-projector init " + Quoted(projector)).code, 0u);
    const lumetra::test::ProcessRun virtualUpload = Cli(
        L"upload " + Quoted(header) + L" " + Quoted(image) + L" --virtual " + Quoted(projector));
    EXPECT_EQ(virtualUpload.code, 0u) << virtualUpload.out;
    ASSERT_TRUE(::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", projector.c_str()));
    const lumetra::test::ProcessRun dllUpload =
        Cli(L"upload " + Quoted(header) + L" " + Quoted(image));
    ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", nullptr);
    EXPECT_EQ(dllUpload.code, 0u) << dllUpload.out;
    const lumetra::test::ProcessRun show = Cli(L"virtual-projector show " + Quoted(projector));
    EXPECT_NE(show.out.find("finalized"), std::string::npos) << show.out;
  }
  // Every file under its own name, none under a name the code page made of it.
  std::vector<std::wstring> expected;
  for (const Name& n : kNames) {
    for (const wchar_t* extension : {L".bmp", L".oph", L".logo"}) {
      expected.push_back(n.name + std::wstring(extension));
    }
  }
  std::vector<std::wstring> files = FilesIn(dir_);
  std::sort(files.begin(), files.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
}

// Another program holds the file open: reading beside a reader is fine, reading what a writer
// may be changing is not.
TEST_F(CliProcess, FileHeldOpenByAnotherProgram) {
  struct Holder {
    const char* what;
    DWORD access;
    DWORD share;
    DWORD code;
  };
  const Holder holders[] = {
      {"reading, sharing with readers", GENERIC_READ, FILE_SHARE_READ, 0},
      {"reading, sharing with anyone", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0},
      {"writing, sharing with anyone", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 66},
  };
  const std::wstring image = Sample(L"logo.bmp", L"held.bmp");
  for (const Holder& h : holders) {
    SCOPED_TRACE(h.what);
    const HANDLE held = ::CreateFileW(image.c_str(), h.access, h.share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const lumetra::test::ProcessRun check = Cli(L"check-image " + Quoted(image));
    ::CloseHandle(held);
    EXPECT_EQ(check.code, h.code) << check.out;
  }
}

// In a console the tool writes UTF-16, which shows every character whatever the console's
// code page; bytes would show the code page's reading of UTF-8 instead.
TEST_F(CliProcess, NamesReachAConsoleWhole) {
  const std::wstring missing = dir_ + L"\\ロゴ логотип.bmp";
  ::FreeConsole();
  ASSERT_TRUE(::AllocConsole());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::wstring commandLine =
      L"\"" + Beside(L"lumetra-cli.exe") + L"\" check-image " + Quoted(missing);
  ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
  ::WaitForSingleObject(process.hProcess, 30000);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);

  const HANDLE screen =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(screen, &info));
  // Row after row: a long line the console wrapped reads on unbroken.
  std::wstring shown(static_cast<std::size_t>(info.dwSize.X * info.dwSize.Y), L' ');
  DWORD read = 0;
  ::ReadConsoleOutputCharacterW(screen, shown.data(), static_cast<DWORD>(shown.size()), {0, 0},
                                &read);
  ::CloseHandle(screen);
  ::FreeConsole();
  shown.resize(read);
  EXPECT_NE(shown.find(L"ロゴ логотип.bmp"), std::wstring::npos) << Utf8(shown);
}

// What Explorer shows of the tool, and the manifest that lets it open paths beyond 260
// characters where Windows allows them.
TEST(CliResources, VersionIconAndLongPathManifest) {
  const std::wstring tool = Beside(L"lumetra-cli.exe");
  const lumetra::test::VersionInfo info(tool);
  const VS_FIXEDFILEINFO* fixed = info.Fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000U);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001U);
  EXPECT_EQ(info.String(L"CompanyName"), L"ORVEL COMPUTER");
  EXPECT_NE(info.String(L"LegalCopyright").find(L"ORVEL COMPUTER"), std::wstring::npos);
  EXPECT_EQ(info.String(L"FileDescription"), L"ORVEL Projector LOGO Loader command-line tool");
  EXPECT_EQ(info.String(L"OriginalFilename"), L"lumetra-cli.exe");

  const HMODULE image = ::LoadLibraryExW(tool.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(::FindResourceW(image, MAKEINTRESOURCEW(1), RT_GROUP_ICON), nullptr);
  const HRSRC found = ::FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  const std::string manifest(static_cast<const char*>(::LockResource(::LoadResource(image, found))),
                             ::SizeofResource(image, found));
  EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos)
      << manifest;
  ::FreeLibrary(image);
}

// Text that cannot be written (standard output a pipe whose reader has gone, where Windows
// has no signal to end the writer) is no success: exit 74, said on standard error.
TEST_F(CliProcess, ALostStandardOutputExits74) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  ASSERT_TRUE(::CreatePipe(&outRead, &outWrite, &inherit, 0));
  ASSERT_TRUE(::CreatePipe(&errRead, &errWrite, &inherit, 0));
  ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  ::CloseHandle(outRead);  // the reader is gone before anything is written
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  std::wstring command =
      Quoted(Beside(L"lumetra-cli.exe")) + L" header " + Quoted(Beside(L"sample.oph"));
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &process));
  ::CloseHandle(outWrite);
  ::CloseHandle(errWrite);
  std::string err;
  char chunk[4096];
  DWORD got = 0;
  while (::ReadFile(errRead, chunk, sizeof(chunk), &got, nullptr) && got > 0)
    err.append(chunk, got);
  ::WaitForSingleObject(process.hProcess, 30000);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(errRead);
  EXPECT_EQ(code, 74u) << err;
  // Standard error is in text mode: its lines end in CR LF.
  EXPECT_EQ(err, "lumetra-cli header: cannot write standard output\r\n");
}

}  // namespace
