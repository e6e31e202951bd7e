#include "cli/file_io.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "base/open_file.h"
#include "cli/file_map.h"
#include "sim/state_files.h"

namespace cli {
namespace {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

constexpr std::size_t kChunk = 65536;

// Chunk by chunk, so that a stream, or a file that grows while it is read, stops at the limit.
FileRead ReadInChunks(std::FILE* in, std::uint64_t maxBytes) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t have = 0;;) {
    bytes.resize(have + kChunk);
    const std::size_t n = std::fread(bytes.data() + have, 1, kChunk, in);
    have += n;
    if (have > maxBytes) return {ReadOutcome::kTooLarge, {}};
    if (n < kChunk) {
      bytes.resize(have);
      break;
    }
  }
  if (std::ferror(in)) return {};
  return {ReadOutcome::kRead, FileContents(std::move(bytes))};
}

// A regular file of size bytes, into memory of its own: one that shrinks meanwhile gives what
// it still holds, one that grows what it held when its size was taken. Empty when there is
// no memory for it.
std::optional<FileRead> ReadWhole(std::FILE* in, std::size_t size) {
  FileMemory memory = AllocateFileMemory(size);
  if (!memory) return std::nullopt;
  const std::size_t n = std::fread(memory.get(), 1, size, in);
  if (std::ferror(in)) return FileRead{};
  return FileRead{ReadOutcome::kRead, FileContents(std::move(memory), n)};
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
  if (IsPlainFile(path)) lumetra::RemoveFile(path);
}

}  // namespace

FileRead ReadFileBytes(const std::string& path, std::uint64_t maxBytes) {
  // Some systems open a directory as a file and fail only on reading it.
  const sim::FileStatus status = sim::StatusOf(path);
  if (status.kind == sim::FileKind::kDirectory) return {};
  File in(lumetra::OpenFile(path, "rb"));
  if (!in) return {};
  if (status.kind == sim::FileKind::kRegular && status.size > maxBytes) {
    return {ReadOutcome::kTooLarge, {}};
  }
  if (status.kind == sim::FileKind::kRegular && status.size > 0) {
    if (std::optional<FileRead> read = ReadWhole(in.get(), static_cast<std::size_t>(status.size))) {
      return std::move(*read);
    }
  }
  return ReadInChunks(in.get(), maxBytes);
}

std::int64_t WriteFile(const std::string& path, const FileWriter& write) {
  File out(lumetra::OpenFile(path, "wb"));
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
