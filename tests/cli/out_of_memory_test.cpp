// Commands when memory runs out: every allocation of 1 MiB or more fails while a test asks for
// it, through the throwing and the nothrow forms of new alike. Its own program, because this
// file replaces the global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/logo_header_writer.h"
#include "tests/cli/run_tool.h"
#include "tests/picture/picture_files.h"
#include "tests/engine/upload_owner.h"
#include "tests/logo/bmp_fixture.h"
#include "tests/temp_dir.h"

namespace {

std::atomic<bool> memoryRunsOut{false};
constexpr std::size_t kFailsFrom = std::size_t{1} << 20;

void* Allocate(std::size_t size) noexcept {
  if (size >= kFailsFrom && memoryRunsOut.load()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace test = lumetra::test;

class MemoryRunsOut {
 public:
  MemoryRunsOut() { memoryRunsOut = true; }
  ~MemoryRunsOut() { memoryRunsOut = false; }
  MemoryRunsOut(const MemoryRunsOut&) = delete;
  MemoryRunsOut& operator=(const MemoryRunsOut&) = delete;
};

TEST(OutOfMemory, CommandsThatNeedALargeBlockEndWithExit71AndAMessage) {
  lumetra::test::TempDir dir;
  auto write = [&](const std::string& name, const Bytes& bytes) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
  };
  const std::string header =
      write("sample.oph", lumetra::MakeLogoHeaderFile(lumetra::test::SampleFields()));
  const std::string logo = write("logo.bmp", test::MakeBmp(640, 480, test::AllDifferent));
  const std::string large = write("large.bmp", test::MakeBmp(1280, 800, test::AllDifferent));
  // 64 x 40 pixels, scaled to 1024 x 640 for the logo when asked to contain it.
  const std::string small =
      write("small.png", lumetra::test::MakeRgbaPng(64, 40, [](std::uint32_t x, std::uint32_t y) {
              return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x), 9,
                                                 static_cast<std::uint8_t>(y), 255};
            }));
  const std::string data = dir.File("large.logo");
  ASSERT_EQ(RunTool({"encode", large, data}).code, kExitOk);
  const std::string state = dir.File("projector");
  ASSERT_EQ(RunTool({"virtual-projector", "init", state}).code, kExitOk);

  const std::vector<std::vector<std::string>> commands = {
      {"convert", small, dir.File("out.bmp"), "--fit", "contain"},
      {"check", header, logo},
      {"upload", header, logo, "--virtual", state},
  };
  for (const std::vector<std::string>& args : commands) {
    ToolRun r;
    {
      MemoryRunsOut scope;
      r = RunTool(args);
    }
    EXPECT_EQ(r.code, kExitNoMemory) << args[0] << '\n' << r.err;
    EXPECT_NE(r.err.find("lumetra-cli " + args[0] + ": not enough memory"), std::string::npos)
        << args[0] << '\n'
        << r.err;
  }

  // A file is read where it lies and the output is written through a small buffer: checking
  // and encoding the largest bitmap, and decoding its logo data row by row, need no large
  // block.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"check-image", large},
                                             {"encode", large, dir.File("out.logo")},
                                             {"decode", data, dir.File("out.bmp")}}) {
    ToolRun r;
    {
      MemoryRunsOut scope;
      r = RunTool(args);
    }
    EXPECT_EQ(r.code, kExitOk) << args[0] << '\n' << r.err;
  }
}

}  // namespace
}  // namespace cli
