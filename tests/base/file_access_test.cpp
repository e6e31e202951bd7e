// The platform's file access in base: what a path names, paths, whole-file reads and durable
// replaces, with names beyond any one code page (under Wine, through the wide calls).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/durable_file.h"
#include "base/file_status.h"
#include "base/paths.h"
#include "base/whole_file.h"
#include "tests/temp_dir.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using lumetra::FileKind;

// u8string() yields char8_t text, which does not convert to std::string, so the bytes are copied
// over unchanged. The UTF-8 result is what the lumetra calls below get as a path on every system.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A failed ASSERT returns from this helper alone: the calling test is marked failed but runs on,
// so later failures in it may only follow from this one.
void Put(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::string error;
  ASSERT_TRUE(lumetra::WriteDurably(path, bytes, error)) << error;
}

TEST(FileAccess, NamesBeyondAnyOneCodePageReachEveryCall) {
  lumetra::test::TempDir temp;
  const std::string dir = lumetra::JoinPath(lumetra::JoinPath(Utf8(temp.path()), "ロゴ"), "café");
  lumetra::MakeDirectories(dir);
  EXPECT_EQ(lumetra::StatusOf(dir).kind, FileKind::kDirectory);

  const std::string written = lumetra::JoinPath(dir, "логотип.new");
  const std::string kept = lumetra::JoinPath(dir, "logo😀.bin");
  // The target exists before the rename, so RenameOver has to replace a file and not merely create
  // one. One old byte against three new ones tells the two contents apart afterwards.
  Put(kept, {1});
  Put(written, {7, 8, 9});
  EXPECT_EQ(lumetra::StatusOf(written).size, 3u);
  EXPECT_TRUE(lumetra::IsPlainFile(written));

  std::string error;
  ASSERT_TRUE(lumetra::RenameOver(written, kept, error)) << error;
  EXPECT_TRUE(lumetra::SyncDirectory(dir, error)) << error;
  // The old name must be gone: a replace that copied the bytes would leave it behind.
  EXPECT_EQ(lumetra::StatusOf(written).kind, FileKind::kNone);
  std::vector<std::uint8_t> bytes;
  // The limit equals the file's size, so both readers are also held to accept a file that exactly
  // fills it.
  ASSERT_TRUE(lumetra::ReadSmallFile(kept, 3, bytes, error)) << error;
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{7, 8, 9}));
  const lumetra::FileRead read = lumetra::ReadFileBytes(kept, 3);
  ASSERT_EQ(read.outcome, lumetra::ReadOutcome::kRead);
  EXPECT_EQ(std::vector<std::uint8_t>(read.bytes.data(), read.bytes.data() + read.bytes.size()),
            bytes);

  // Removing what is already gone is no failure: a save's clean-up may run twice.
  for (int pass = 0; pass < 2; ++pass) {
    // Pass 0 removes the file; pass 1 finds nothing there and must still return true.
    EXPECT_TRUE(lumetra::RemoveIfPresent(kept, error)) << error;
  }
  EXPECT_EQ(lumetra::StatusOf(kept).kind, FileKind::kNone);
}

// Only absence reads as kNone: a path the system cannot look through is kUnknown, so that a
// save never takes a file it cannot see for one that is not there.
TEST(FileAccess, StatusTellsAbsenceFromWhatItCannotSee) {
  lumetra::test::TempDir temp;
  const std::string dir = Utf8(temp.path());
  const std::string file = lumetra::JoinPath(dir, "five.bin");
  Put(file, {1, 2, 3, 4, 5});
  // One path and all that is expected of it; size is 0 for whatever is not a regular file, and
  // plain is true for the regular file alone.
  struct Case {
    const char* name;
    std::string path;
    FileKind kind;
    std::uint64_t size;
    bool plain;
  };
  const std::vector<Case> cases = {
    {"regular file", file, FileKind::kRegular, 5, true},
    {"directory", dir, FileKind::kDirectory, 0, false},
    {"missing file", lumetra::JoinPath(dir, "none.bin"), FileKind::kNone, 0, false},
    {"missing folder", lumetra::JoinPath(lumetra::JoinPath(dir, "none"), "x"), FileKind::kNone, 0,
     false},
#if !defined(_WIN32)
    // ENOTDIR: something is there, and it is not what the path says.
    {"through a file", lumetra::JoinPath(file, "x"), FileKind::kUnknown, 0, false},
    {"device", "/dev/null", FileKind::kOther, 0, false},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared afresh for each row, so a message left by one path cannot count for the next.
    std::string error;
    const lumetra::FileStatus status = lumetra::StatusOf(c.path, error);
    EXPECT_EQ(status.kind, c.kind);
    EXPECT_EQ(status.size, c.size);
    // The message goes with kUnknown alone: a missing file is an ordinary answer and leaves it
    // empty, while the path through a file must explain itself.
    EXPECT_EQ(error.empty(), c.kind != FileKind::kUnknown) << error;
    EXPECT_EQ(lumetra::IsPlainFile(c.path), c.plain);
  }
}

TEST(FileAccess, ASmallFileIsReadUpToItsLimitAndNoFurther) {
  lumetra::test::TempDir temp;
  const std::string dir = Utf8(temp.path());
  const std::string file = lumetra::JoinPath(dir, "four.bin");
  Put(file, {1, 2, 3, 4});
  const std::string fifo = lumetra::JoinPath(dir, "fifo");
#if !defined(_WIN32)
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
  struct Case {
    const char* name;
    std::string path;
    std::size_t limit;
    std::string error;  // empty when it reads
  };
  const std::vector<Case> cases = {
    {"at the limit", file, 4, ""},
    {"one byte over", file, 3, "four.bin is larger than 3 bytes"},
    {"a directory", dir, 4, "cannot open " + dir + ": a directory, not a regular file"},
    {"missing", file + ".x", 4, "cannot open " + file + ".x"},
#if !defined(_WIN32)
    // Neither is waited for: a FIFO's open would wait for a writer, a device's reads never end.
    {"a FIFO", fifo, 4, "cannot open " + fifo + ": a FIFO, not a regular file"},
    {"a device", "/dev/zero", 4, "cannot open /dev/zero: a device, not a regular file"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_EQ(lumetra::ReadSmallFile(c.path, c.limit, bytes, error), c.error.empty());
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    }
  }
}

// A replacement is the target's only when it is committed: before, and after it is dropped,
// the target holds its old bytes and nothing is left beside it.
TEST(FileAccess, AReplacementTakesTheTargetsPlaceOnlyWhenCommitted) {
  lumetra::test::TempDir temp;
  const std::string target = lumetra::JoinPath(Utf8(temp.path()), "logo.bmp");
  const auto names = [&temp] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
      found.push_back(Utf8(entry.path().filename()));
    }
    return found;
  };
  const auto held = [&target] {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(lumetra::ReadSmallFile(target, 16, bytes, error)) << error;
    return bytes;
  };
  Put(target, {1});
  std::string error;
  {
    lumetra::FileReplacement dropped;
    ASSERT_TRUE(dropped.Open(target, error)) << error;
    ASSERT_TRUE(dropped.Write(std::vector<std::uint8_t>{2, 2}, error)) << error;
    EXPECT_EQ(names().size(), 2u) << "the new file beside the old";
  }
  EXPECT_EQ(held(), std::vector<std::uint8_t>{1});
  EXPECT_EQ(names(), std::vector<std::string>{"logo.bmp"});

  lumetra::FileReplacement kept;
  ASSERT_TRUE(kept.Open(target, error)) << error;
  ASSERT_TRUE(kept.Write(std::vector<std::uint8_t>{3}, error)) << error;
  ASSERT_TRUE(kept.Write(std::vector<std::uint8_t>{4, 5}, error)) << error;
  EXPECT_EQ(held(), std::vector<std::uint8_t>{1});
  ASSERT_TRUE(kept.Commit(error)) << error;
  EXPECT_EQ(held(), (std::vector<std::uint8_t>{3, 4, 5}));
  EXPECT_EQ(names(), std::vector<std::string>{"logo.bmp"});
}

// Nothing but a regular file is written, and nothing waits to find out: a device or a folder
// is refused, as is a FIFO with no reader (whose open would wait) or one whose reader never
// reads (whose writes would).
TEST(FileAccess, WhatIsNotAFileIsNeverWritten) {
  lumetra::test::TempDir temp;
  const std::string dir = Utf8(temp.path());
  struct Case {
    const char* name;
    std::string path;
    const char* what;
  };
  std::vector<Case> cases = {{"a folder", dir, "a directory"}};
#if defined(_WIN32)
  cases.push_back({"the null device", "NUL", "a device"});
#else
  cases.push_back({"a full device", "/dev/full", "a device"});
  const std::string lonely = lumetra::JoinPath(dir, "lonely");
  const std::string read = lumetra::JoinPath(dir, "read");
  ASSERT_EQ(::mkfifo(lonely.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(read.c_str(), 0600), 0);
  const int reader = ::open(read.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  cases.push_back({"a FIFO without a reader", lonely, "a FIFO"});
  cases.push_back({"a FIFO with a reader", read, "a FIFO"});
#endif
  const std::vector<std::uint8_t> bytes(1 << 20, 7);  // more than a FIFO holds
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refused = "cannot write " + c.path + ": " + c.what + ", not a regular file";
    std::string error;
    EXPECT_FALSE(lumetra::WriteDurably(c.path, bytes, error));
    EXPECT_EQ(error, refused);
    lumetra::FileReplacement replacement;
    EXPECT_FALSE(replacement.Open(c.path, error));
    EXPECT_EQ(error, refused);
  }
#if !defined(_WIN32)
  ::close(reader);
#endif
}

TEST(FileAccess, JoinPathAddsOneSeparator) {
#if defined(_WIN32)
  EXPECT_EQ(lumetra::JoinPath("dir", "a.bin"), "dir\\a.bin");
#else
  EXPECT_EQ(lumetra::JoinPath("dir", "a.bin"), "dir/a.bin");
#endif
  // A slash already at the end serves as the separator, on Windows too, where it stays a forward
  // slash and no backslash is added.
  EXPECT_EQ(lumetra::JoinPath("dir/", "a.bin"), "dir/a.bin");
  // An empty folder adds no separator: "/a.bin" would name a file in the root instead of the
  // current folder.
  EXPECT_EQ(lumetra::JoinPath("", "a.bin"), "a.bin");
#if defined(_WIN32)
  EXPECT_EQ(lumetra::JoinPath("C:\\dir\\", "a.bin"), "C:\\dir\\a.bin");
  EXPECT_EQ(lumetra::FileName("C:\\dir\\a.bin"), "a.bin");
#endif
  EXPECT_EQ(lumetra::FileName("dir/a.bin"), "a.bin");
  // Without a separator the whole text is the name.
  EXPECT_EQ(lumetra::FileName("a.bin"), "a.bin");
}

}  // namespace
