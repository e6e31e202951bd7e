#pragma once
// Files replaced as a database replaces them: a new file written beside the old one and
// flushed to the disk, renamed over it, and the directory's names made durable. Paths are in
// UTF-8; each says why in error when it fails.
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

}  // namespace lumetra
