#include "cli/file_io.h"

#include "base/durable_file.h"

namespace cli {
namespace {

class ReplacementSink final : public lumetra::ByteSink {
 public:
  ReplacementSink(lumetra::FileReplacement& file, std::string& error)
      : file_(file), error_(error) {}
  bool Write(std::span<const std::uint8_t> bytes) override { return file_.Write(bytes, error_); }

 private:
  lumetra::FileReplacement& file_;
  std::string& error_;
};

}  // namespace

std::int64_t WriteFile(const std::string& path, const FileWriter& write, std::string& error) {
  lumetra::FileReplacement file;
  if (!file.Open(path, error)) return lumetra::kSinkFailed;
  ReplacementSink sink(file, error);
  const std::int64_t written = write(sink);
  if (written < 0) {
    if (error.empty()) error = "cannot write " + path;
    return written;
  }
  return file.Commit(error) ? written : lumetra::kSinkFailed;
}

bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& error) {
  return WriteFile(
             path,
             [bytes](lumetra::ByteSink& sink) {
               return sink.Write(bytes) ? static_cast<std::int64_t>(bytes.size())
                                        : lumetra::kSinkFailed;
             },
             error) >= 0;
}

bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::string error;
  return WriteFileBytes(path, bytes, error);
}

}  // namespace cli
