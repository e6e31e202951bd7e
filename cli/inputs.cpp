#include "cli/inputs.h"


#include "cli/file_io.h"

namespace cli {
namespace {

// The bytes of a file already read, handed to the loader's header reader.
class HeldBytes final : public lumetra::ByteSource {
 public:
  explicit HeldBytes(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool IsOpen() const override { return true; }
  std::uint64_t Length() override { return bytes_.size(); }
  bool ReadByte(std::uint8_t& byte) override {
    if (next_ == bytes_.size()) return false;
    byte = bytes_[next_++];
    return true;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t next_ = 0;
};

}  // namespace

int ReadInput(std::string_view command, const std::string& path, const InputKind& kind, Io io,
              std::vector<std::uint8_t>& bytes) {
  FileRead read = ReadFileBytes(path, kind.maxBytes);
  if (read.outcome == ReadOutcome::kRead) {
    bytes = std::move(read.bytes);
    return kExitOk;
  }
  io.err << "lumetra-cli " << command << ": " << path << ": ";
  if (read.outcome == ReadOutcome::kCannotOpen) {
    io.err << "cannot be opened\n" << lumetra::TableTextAscii(lumetra::kTextCannotOpen) << '\n';
    return kExitNoInput;
  }
  io.err << "larger than " << kind.maxBytes << " bytes, the most that " << kind.what << " takes\n";
  if (kind.textId != 0) io.err << lumetra::TableTextAscii(kind.textId) << '\n';
  return kind.tooLarge;
}

int ReadHeaderInput(std::string_view command, const std::string& path, Io io,
                    lumetra::HeaderRead& read) {
  std::vector<std::uint8_t> bytes;
  if (int code = ReadInput(command, path, kLogoHeaderFile, io, bytes)) return code;
  HeldBytes source(bytes);
  read = lumetra::ReadLogoHeader(source);
  // The reader refuses only a length it cannot hold.
  if (read.outcome == lumetra::HeaderReadOutcome::kCannotOpen) {
    io.err << "lumetra-cli " << command << ": not enough memory to read " << path << '\n';
    return kExitNoMemory;
  }
  return kExitOk;
}

}  // namespace cli
