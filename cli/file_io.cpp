#include "cli/file_io.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/file_map.h"
#include "sim/state_files.h"

namespace cli {
namespace {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

constexpr std::size_t kChunk = 65536;

// Straight into memory, one byte more than the size the file had, then chunk by chunk: a
// stream, or a file that grows while it is read, stops at the limit; one that shrinks gives
// what it still holds. (A mapping would fault on the pages such a file loses.)
FileRead ReadBounded(std::FILE* in, std::uint64_t maxBytes, std::uint64_t sizeHint) {
  std::vector<std::uint8_t> bytes;
  std::size_t want = static_cast<std::size_t>(std::min(sizeHint, maxBytes)) + 1;
  for (std::size_t have = 0;; want = kChunk) {
    bytes.resize(have + want);
    const std::size_t n = std::fread(bytes.data() + have, 1, want, in);
    have += n;
    if (have > maxBytes) return {ReadOutcome::kTooLarge, {}};
    if (n < want) {
      bytes.resize(have);
      break;
    }
  }
  if (std::ferror(in)) return {};
  return {ReadOutcome::kRead, FileContents(std::move(bytes))};
}

class FileSink final : public lumetra::ByteSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  bool Write(std::span<const std::uint8_t> bytes) override {
    // An empty span may hold no pointer, which fwrite must not be given.
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  }

 private:
  std::FILE* file_;
};

// Only a file of its own: never a link (/dev/stdout), a device or a pipe that was written to.
void RemoveIfPlainFile(const std::string& path) {
  if (IsPlainFile(path)) std::remove(path.c_str());
}

}  // namespace

FileRead ReadFileBytes(const std::string& path, std::uint64_t maxBytes) {
  // Some systems open a directory as a file and fail only on reading it.
  const sim::FileStatus status = sim::StatusOf(path);
  if (status.kind == sim::FileKind::kDirectory) return {};
  File in(std::fopen(path.c_str(), "rb"));
  if (!in) return {};
  if (status.kind == sim::FileKind::kRegular && status.size > maxBytes) {
    return {ReadOutcome::kTooLarge, {}};
  }
  return ReadBounded(in.get(), maxBytes, status.size);
}

std::int64_t WriteFile(const std::string& path, const FileWriter& write) {
  File out(std::fopen(path.c_str(), "wb"));
  if (!out) return lumetra::kSinkFailed;
  FileSink sink(out.get());
  std::int64_t written = write(sink);
  if (std::fclose(out.release()) != 0 && written >= 0) written = lumetra::kSinkFailed;
  if (written < 0) RemoveIfPlainFile(path);
  return written;
}

bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  return WriteFile(path, [bytes](lumetra::ByteSink& sink) {
           return sink.Write(bytes) ? static_cast<std::int64_t>(bytes.size())
                                    : lumetra::kSinkFailed;
         }) >= 0;
}

}  // namespace cli
