// Files named in UTF-8 on every system, shared with readers only on Windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#if defined(_WIN32)
#include <windows.h>

#include "base/wide_text.h"
#endif
#include "base/open_file.h"
#include "tests/temp_dir.h"

namespace {

using File = lumetra::UniqueFile;

// The "/" serves on every system, since Windows file calls take it as a separator too.
std::string Utf8Path(const lumetra::test::TempDir& dir, const char* name) {
  const std::u8string folder = dir.path().u8string();
  return std::string(folder.begin(), folder.end()) + "/" + name;
}

TEST(OpenFile, NamesBeyondAnyOneCodePageRoundTrip) {
  lumetra::test::TempDir dir;
  for (const char* name : {"ロゴ.bmp", "логотип.bmp", "logo😀.bmp", "café.bmp"}) {
    SCOPED_TRACE(name);
    const std::string path = Utf8Path(dir, name);
    {
      // The inner block closes the writer before the file is opened again; until then the text may
      // still sit in the stream's buffer.
      File out(lumetra::OpenFile(path, "wb"));
      ASSERT_TRUE(out);
      ASSERT_GE(std::fputs(name, out.get()), 0);
    }
    File in(lumetra::OpenFile(path, "rb"));
    ASSERT_TRUE(in);
    // The longest name, the Cyrillic one, takes 18 bytes in UTF-8, so each fits with room to spare
    // and a longer read would show up as a mismatch.
    char back[32] = {};
    EXPECT_EQ(std::string(back, std::fread(back, 1, sizeof back, in.get())), name);
    // Closed before the removal, because Windows can refuse to delete a file that is still open.
    in.reset();
    EXPECT_TRUE(lumetra::RemoveFile(path));
    EXPECT_FALSE(File(lumetra::OpenFile(path, "rb")));
  }
}

#if defined(_WIN32)
TEST(OpenFile, ReadsBesideReadersNotBesideWriters) {
  lumetra::test::TempDir dir;
  const std::string path = Utf8Path(dir, "held.oph");
  // The temporary closes at the end of the statement and leaves an empty file, which OPEN_EXISTING
  // below needs.
  File(lumetra::OpenFile(path, "wb"));
  struct Holder {
    const char* what;
    DWORD access;
    bool opens;
  };
  for (const Holder& h :
       {Holder{"reader", GENERIC_READ, true}, Holder{"writer", GENERIC_WRITE, false}}) {
    SCOPED_TRACE(h.what);
    // The holder shares reading and writing in both rows, so its share mode never blocks the
    // second open; only the sharing OpenFile itself asks for can refuse the writer.
    const HANDLE held =
        ::CreateFileW(lumetra::Widen(path).c_str(), h.access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(File(lumetra::OpenFile(path, "rb")) != nullptr, h.opens);
    ::CloseHandle(held);
  }
}
#endif

}  // namespace
