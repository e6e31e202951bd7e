// The framework classes that the file choices and the upload worker build on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loader/ui/framework/file.h"
#include "loader/ui/framework/thread.h"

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

TEST(CFile, ReadsLengthAndBytesWithoutSharing) {
  const std::string bytes("\x00\x01Splc\xff\r\n", 9);
  TempFile file(bytes);
  CFile f;
  ASSERT_TRUE(f.Open(file.path(), CFile::modeRead | CFile::typeBinary));
  EXPECT_EQ(f.GetLength(), bytes.size());

  // Opened with no sharing: nobody else may open it meanwhile.
  CFile second;
  EXPECT_FALSE(second.Open(file.path(), CFile::modeRead | CFile::shareDenyNone));

  std::vector<char> got(bytes.size() + 4);
  EXPECT_EQ(f.Read(got.data(), 1), 1u);
  EXPECT_EQ(f.Read(got.data() + 1, static_cast<UINT>(got.size() - 1)), bytes.size() - 1);
  EXPECT_EQ(std::string(got.data(), bytes.size()), bytes);
  EXPECT_EQ(f.Read(got.data(), 1), 0u);  // end of file

  f.Close();
  EXPECT_TRUE(second.Open(file.path(), CFile::modeRead | CFile::typeBinary));
}

TEST(CFile, MissingFileDoesNotOpen) {
  CFile f;
  EXPECT_FALSE(f.Open(L"Z:\\no\\such\\folder\\header.oph", CFile::modeRead | CFile::typeBinary));
  EXPECT_EQ(f.GetLength(), 0u);
  char byte = 0;
  EXPECT_EQ(f.Read(&byte, 1), 0u);
}

}  // namespace
