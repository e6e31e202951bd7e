#include "cli/file_io.h"

#include <cstdio>

#include "base/file_status.h"
#include "base/open_file.h"

namespace cli {
namespace {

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
  if (lumetra::IsPlainFile(path)) lumetra::RemoveFile(path);
}

}  // namespace

std::int64_t WriteFile(const std::string& path, const FileWriter& write) {
  lumetra::UniqueFile out(lumetra::OpenFile(path, "wb"));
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
