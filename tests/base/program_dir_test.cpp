/*
 * Checks that ProgramDirFromPath keeps what stands before the last backslash and drops that
 * backslash too, so a program in a drive's root gives "C:" and a path ending in a backslash loses
 * only that.
 */
#include "base/program_dir.h"

#include <gtest/gtest.h>

namespace {

struct DirCase {
  const wchar_t* path;
  const wchar_t* dir;
};

TEST(ProgramDir, CutsAtTheLastBackslash) {
  const DirCase cases[] = {
      {L"C:\\Tools\\Lumetra_EN.exe", L"C:\\Tools"},
      {L"C:\\Lumetra_EN.exe", L"C:"},
      {L"C:\\Program Files\\ORVEL\\Lumetra_EN.exe", L"C:\\Program Files\\ORVEL"},
      {L"\\\\server\\share\\Lumetra_EN.exe", L"\\\\server\\share"},
      {L"C:\\Tools\\", L"C:\\Tools"},
      {L"Lumetra_EN.exe", L"Lumetra_EN.exe"},                    // no backslash: stays whole
      {L"C:/Tools/Lumetra_EN.exe", L"C:/Tools/Lumetra_EN.exe"},  // "/" is no cut
      {L"", L""},
  };
  for (const DirCase& c : cases) {
    EXPECT_EQ(lumetra::ProgramDirFromPath(c.path), c.dir)
        << "path " << testing::PrintToString(c.path);
  }
}

}  // namespace
