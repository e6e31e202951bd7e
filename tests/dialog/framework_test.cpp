// The framework classes that the file choices and the upload worker build on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/framework/file.h"
#include "dialog/framework/thread.h"

namespace {

struct ThreadProbe {
  HANDLE ran;
  LONG runs;
};

UINT ProbeProc(LPVOID param) {
  auto* probe = static_cast<ThreadProbe*>(param);
  ++probe->runs;
  ::SetEvent(probe->ran);
  return 0;
}

TEST(AfxBeginThread, SuspendedThreadRunsOnlyAfterResume) {
  ThreadProbe probe{::CreateEventW(nullptr, TRUE, FALSE, nullptr), 0};
  ASSERT_NE(probe.ran, nullptr);
  CWinThread* thread =
      AfxBeginThread(ProbeProc, &probe, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(::WaitForSingleObject(probe.ran, 200), static_cast<DWORD>(WAIT_TIMEOUT));
  // The handle stays valid until the procedure returns; keep our own to see the end.
  HANDLE own = nullptr;
  ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), thread->m_hThread, ::GetCurrentProcess(),
                                &own, SYNCHRONIZE, FALSE, 0));
  EXPECT_EQ(thread->ResumeThread(), 1u);  // was suspended once
  EXPECT_EQ(::WaitForSingleObject(own, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(probe.runs, 1);
  ::CloseHandle(own);
  ::CloseHandle(probe.ran);
}

TEST(AfxBeginThread, UnsuspendedThreadRunsAtOnce) {
  ThreadProbe probe{::CreateEventW(nullptr, TRUE, FALSE, nullptr), 0};
  ASSERT_NE(AfxBeginThread(ProbeProc, &probe), nullptr);
  EXPECT_EQ(::WaitForSingleObject(probe.ran, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  ::CloseHandle(probe.ran);
}

// A file with the given bytes in the temporary folder, removed at the end of the test.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    wchar_t dir[MAX_PATH];
    wchar_t name[MAX_PATH];
    ::GetTempPathW(MAX_PATH, dir);
    ::GetTempFileNameW(dir, L"lmt", 0, name);
    path_ = name;
    HANDLE h = ::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(h);
  }
  ~TempFile() { ::DeleteFileW(path_.c_str()); }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

TEST(CFile, ReadsLengthAndBytes) {
  const std::string bytes("\x00\x01Splc\xff\r\n", 9);
  TempFile file(bytes);
  CFile f;
  ASSERT_TRUE(f.Open(file.path(), CFile::modeRead | CFile::typeBinary));
  EXPECT_EQ(f.GetLength(), bytes.size());

  std::vector<char> got(bytes.size() + 4);
  EXPECT_EQ(f.Read(got.data(), 1), 1u);
  EXPECT_EQ(f.Read(got.data() + 1, static_cast<UINT>(got.size() - 1)), bytes.size() - 1);
  EXPECT_EQ(std::string(got.data(), bytes.size()), bytes);
  EXPECT_EQ(f.Read(got.data(), 1), 0u);  // end of file
}

// Opened as the dialog opens a chosen file: beside other readers, never beside a writer, and
// no one may write it while it is read.
TEST(CFile, SharesTheFileWithReadersOnly) {
  struct Other {
    const char* what;
    DWORD access;
    DWORD share;
    bool together;  // whether both can have the file open at once
  };
  const Other others[] = {
      {"reader sharing with readers", GENERIC_READ, FILE_SHARE_READ, true},
      {"reader sharing with anyone", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {"writer sharing with anyone", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
  };
  TempFile file("Splc");
  for (const Other& other : others) {
    SCOPED_TRACE(other.what);
    const auto openOther = [&] {
      return ::CreateFileW(file.path().c_str(), other.access, other.share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    {
      // The other program first, then the dialog.
      const HANDLE held = openOther();
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
      CFile f;
      EXPECT_EQ(f.Open(file.path(), CFile::modeRead | CFile::typeBinary) != FALSE, other.together);
      ::CloseHandle(held);
    }
    // The dialog first, then the other program.
    CFile f;
    ASSERT_TRUE(f.Open(file.path(), CFile::modeRead | CFile::typeBinary));
    const HANDLE later = openOther();
    EXPECT_EQ(later != INVALID_HANDLE_VALUE, other.together);
    if (later != INVALID_HANDLE_VALUE) ::CloseHandle(later);
  }
}

TEST(CFile, MissingFileDoesNotOpen) {
  CFile f;
  EXPECT_FALSE(f.Open(L"Z:\\no\\such\\folder\\header.oph", CFile::modeRead | CFile::typeBinary));
  EXPECT_EQ(f.GetLength(), 0u);
  char byte = 0;
  EXPECT_EQ(f.Read(&byte, 1), 0u);
}

}  // namespace
