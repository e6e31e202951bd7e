#include <windows.h>

#include <algorithm>

#include "base/durable_file.h"
#include "base/file_memory.h"
#include "base/file_status.h"
#include "base/not_regular.h"
#include "base/paths.h"
#include "base/system_failure.h"
#include "base/wide_text.h"

namespace lumetra {
namespace {

// Windows tells a missing file from a missing parent directory; both mean that nothing is there.
bool IsAbsence(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A file on a disk, opened only to be looked at, a link itself rather than what it leads to.
// False for anything else (a device such as NUL or CON, a missing file).
bool LookAtDiskFile(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // Backup semantics let CreateFileW open a directory too, and the reparse flag opens a link
  // itself, so that IsPlainFile can see the attributes of both and refuse them.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
  // An access of 0 is enough to query attributes, and sharing everything keeps this short look
  // from blocking other programs.
  const HANDLE file =
      CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool seen =
      GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) != FALSE;
  CloseHandle(file);
  return seen;
}

}  // namespace

std::string SystemFailure(const std::string& what, const std::string& path) {
  return what + " " + path + " (error " + std::to_string(GetLastError()) + ")";
}

FileStatus StatusOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data) == FALSE) {
    return {IsAbsence(GetLastError()) ? FileKind::kNone : FileKind::kUnknown, 0};
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {FileKind::kDirectory, 0};
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return {FileKind::kOther, 0};
  // The high half is widened before the shift, which would otherwise lose it: high 1 and low 5
  // give 4294967301.
  return {FileKind::kRegular, std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow};
}

FileStatus StatusOf(const std::string& path, std::string& error) {
  const FileStatus status = StatusOf(path);
  if (status.kind == FileKind::kUnknown) error = SystemFailure("cannot look at", path);
  return status;
}

bool IsPlainFile(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  return LookAtDiskFile(path, info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The result is dropped, as a directory that already exists makes the call fail too.
void MakeDirectory(const std::string& dir) {
  CreateDirectoryW(Widen(dir).c_str(), nullptr);
}

namespace {

// Why what is at path is not a file to write (NUL, CON, a pipe, a directory); empty when it
// is a file on a disk, or nothing is there.
std::string RefusalAt(const std::string& path) {
  const HANDLE there =
      CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (there == INVALID_HANDLE_VALUE) return {};
  std::string refusal = NotRegularReason(there);
  CloseHandle(there);
  return refusal;
}

// Makes a file at path to write (CREATE_ALWAYS or CREATE_NEW), refused unless it is a file on a
// disk; errors name the file shown.
HANDLE CreateRegular(const std::string& path, DWORD disposition, const std::string& shown,
                     std::string& error) {
  const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD cause = GetLastError();
    error = SystemFailure("cannot write", shown);
    if (const std::string refusal = RefusalAt(path); !refusal.empty()) {
      error = "cannot write " + shown + ": " + refusal;
    }
    SetLastError(cause);
    return file;
  }
  if (const std::string refusal = NotRegularReason(file); !refusal.empty()) {
    CloseHandle(file);
    error = "cannot write " + shown + ": " + refusal;
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const DWORD chunk = static_cast<DWORD>((std::min<std::size_t>)(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) == FALSE || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// Flushes and closes file, which is gone afterwards whatever happened.
bool FlushAndClose(HANDLE file) {
  const bool flushed = FlushFileBuffers(file) != FALSE;
  return CloseHandle(file) != FALSE && flushed;
}

}  // namespace

bool WriteDurably(const std::string& path, std::span<const std::uint8_t> bytes,
                  std::string& error) {
  const HANDLE file = CreateRegular(path, CREATE_ALWAYS, path, error);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool written = WriteAll(file, bytes);
  if (!FlushAndClose(file) || !written) {
    error = SystemFailure("cannot write", path);
    return false;
  }
  return true;
}

FileReplacement::~FileReplacement() {
  Close();
  if (!temporary_.empty()) DeleteFileW(Widen(temporary_).c_str());
}

void FileReplacement::Close() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

bool FileReplacement::Open(const std::string& target, std::string& error) {
  shown_ = target;
  target_ = target;
  // Something there must be a file on a disk (not NUL, CON, a pipe or a directory).
  if (const std::string refusal = RefusalAt(target); !refusal.empty()) {
    error = "cannot write " + target + ": " + refusal;
    return false;
  }
  // A name that a killed run left behind is taken by the next number.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = NameBeside(
        target_, std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp");
    const HANDLE file = CreateRegular(name, CREATE_NEW, shown_, error);
    if (file != INVALID_HANDLE_VALUE) {
      temporary_ = name;
      handle_ = reinterpret_cast<std::intptr_t>(file);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return false;
}

bool FileReplacement::Write(std::span<const std::uint8_t> bytes, std::string& error) {
  if (WriteAll(reinterpret_cast<HANDLE>(handle_), bytes)) return true;
  error = SystemFailure("cannot write", shown_);
  return false;
}

bool FileReplacement::Commit(std::string& error) {
  const HANDLE file = reinterpret_cast<HANDLE>(handle_);
  handle_ = -1;
  if (!FlushAndClose(file)) {
    error = SystemFailure("cannot write", shown_);
    return false;
  }
  if (!RenameOver(temporary_, target_, error)) return false;
  temporary_.clear();
  return true;
}

bool RenameOver(const std::string& from, const std::string& to, std::string& error) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
  // which would not be one step.
  if (MoveFileExW(Widen(from).c_str(), Widen(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE) {
    return true;
  }
  error = SystemFailure("cannot replace", to);
  return false;
}

bool RemoveIfPresent(const std::string& path, std::string& error) {
  if (DeleteFileW(Widen(path).c_str()) != FALSE || IsAbsence(GetLastError())) return true;
  error = SystemFailure("cannot remove", path);
  return false;
}

// MOVEFILE_WRITE_THROUGH has already made each rename durable.
bool SyncDirectory(const std::string&, std::string&) {
  return true;
}

// MEM_RELEASE demands a size of 0 and the address VirtualAlloc gave, so capacity plays no part
// here.
void FreeFileMemory::operator()(std::uint8_t* memory) const {
  VirtualFree(memory, 0, MEM_RELEASE);
}

FileMemory AllocateFileMemory(std::size_t capacity) {
  // VirtualAlloc returns null on failure, a capacity of 0 included, and the result is then an
  // empty FileMemory.
  void* memory = VirtualAlloc(nullptr, capacity, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  return FileMemory(static_cast<std::uint8_t*>(memory), FreeFileMemory{capacity});
}

}  // namespace lumetra
