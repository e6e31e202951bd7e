#pragma once
// Files replaced as a database replaces them: a new file written beside the old one and
// flushed to the disk, renamed over it, and the directory's names made durable. Paths are in
// UTF-8; each says why in error when it fails. Nothing here opens anything but a regular file,
// and nothing waits for anything but the disk: a FIFO, a device or a directory where a file
// is to be written is refused at once.
#include <cstdint>
#include <span>
#include <string>

namespace lumetra {

// Writes bytes as the whole of the file at path and flushes them to the disk.
bool WriteDurably(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

// Puts from in the place of to in one step, replacing what was there.
bool RenameOver(const std::string& from, const std::string& to, std::string& error);

// True also when nothing is at path.
bool RemoveIfPresent(const std::string& path, std::string& error);

// Makes the names the directory gained or lost durable.
bool SyncDirectory(const std::string& dir, std::string& error);

// A file written in pieces under a name of its own beside its target, then flushed and renamed
// over the target by Commit: until then, and after any failure, the target holds what it held,
// and a failed replacement's own file is removed when the object goes (a killed process leaves
// it, under its own name, never a part under the target's). A target that is a link is
// followed on POSIX systems, so that the file it leads to is replaced and the link stays.
class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // Refuses a target that is there but not a regular file, then makes the new file.
  bool Open(const std::string& target, std::string& error);
  bool Write(std::span<const std::uint8_t> bytes, std::string& error);
  // Flushes the new file to the disk and puts it in the target's place. When only the
  // directory's flush fails, the new file is in place and error says so.
  bool Commit(std::string& error);

 private:
  void Close();

  std::string shown_;          // the target as given, for messages
  std::string target_;         // the file replaced
  std::string temporary_;      // the new file's name; empty once it is the target
  std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE on Windows
};

}  // namespace lumetra
