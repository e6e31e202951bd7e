#include <fstream>

#include "sim/state_files.h"

namespace sim {

bool ReadSmallFile(const std::filesystem::path& path, std::size_t limit,
                   std::vector<std::uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  std::ifstream in;
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    error = "cannot open " + path.string();
    return false;
  }
  // One byte past the limit tells a longer file apart without reading it whole.
  bytes.resize(limit + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) {
    error = "cannot read " + path.string();
    return false;
  }
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > limit) {
    error = path.filename().string() + " is larger than " + std::to_string(limit) + " bytes";
    return false;
  }
  return true;
}

}  // namespace sim
