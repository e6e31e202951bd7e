#include <sys/stat.h>

#include "cli/file_map.h"

namespace cli {

bool IsPlainFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace cli
