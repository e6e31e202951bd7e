#include "cli/file_io.h"

#include <array>
#include <cstdio>
#include <memory>

#include "base/open_file.h"
#include "sim/state_files.h"

namespace cli {
namespace {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// Chunk by chunk, so that a stream, or a file that grows while it is read, stops at the limit.
FileRead ReadInChunks(std::FILE* in, std::uint64_t maxBytes, std::uint64_t sizeHint) {
  FileRead read;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(sizeHint));
  std::array<std::uint8_t, 65536> chunk;
  for (;;) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
    if (bytes.size() + std::uint64_t{n} > maxBytes) {
      read.outcome = ReadOutcome::kTooLarge;
      return read;
    }
    bytes.insert(bytes.end(), chunk.data(), chunk.data() + n);
    if (n < chunk.size()) break;
  }
  if (std::ferror(in)) return read;
  read.outcome = ReadOutcome::kRead;
  read.bytes = FileContents(std::move(bytes));
  return read;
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
  if (status.kind == sim::FileKind::kRegular && status.size <= maxBytes) {
    if (MappedFile mapped = MapWholeFile(path, maxBytes)) {
      return {ReadOutcome::kRead, FileContents(std::move(mapped))};
    }
  }
  File in(lumetra::OpenFile(path, "rb"));
  if (!in) return {};
  if (status.kind == sim::FileKind::kRegular && status.size > maxBytes) {
    return {ReadOutcome::kTooLarge, {}};
  }
  return ReadInChunks(in.get(), maxBytes, status.size);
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
