#include "sim/projector_state.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/one_line.h"
#include "base/paths.h"
#include "base/whole_file.h"
#include "sim/projector_ini.h"

namespace sim {
namespace {

constexpr const char* kFlashName = "flash.bin";
// Written once a save's new files are whole: from then on they are the state, and the next
// writer puts any that a kill left behind in place.
constexpr const char* kSavedName = "saved.new";
constexpr std::size_t kIniLimit = 64 * 1024;

std::string NewFile(const std::string& file) {
  return file + ".new";
}

// Whether something is at path; nothing, with why in error, when the disk cannot tell.
std::optional<bool> Exists(StateDisk& disk, const std::string& path, std::string& error) {
  switch (disk.Look(path, error).kind) {
    case lumetra::FileKind::kNone:
      return false;
    case lumetra::FileKind::kUnknown:
      return std::nullopt;
    default:
      return true;
  }
}

// The file that holds name's part of the state: NAME.new while a marked save has one.
bool CurrentFile(StateDisk& disk, const std::string& dir, const char* name, std::string& file,
                 std::string& error) {
  file = lumetra::JoinPath(dir, name);
  const std::optional<bool> marked = Exists(disk, lumetra::JoinPath(dir, kSavedName), error);
  if (!marked) return false;
  if (!*marked) return true;
  const std::optional<bool> renewed = Exists(disk, NewFile(file), error);
  if (!renewed) return false;
  if (*renewed) file = NewFile(file);
  return true;
}

// Takes the directory's lock for a writer: kDone, kBusy, or cannotOpen when the lock file
// cannot be opened.
StateAccess LockAlone(StateLock& lock, const std::string& dir, std::chrono::milliseconds wait,
                      std::string& error, StateAccess cannotOpen) {
  switch (lock.Take(dir, LockMode::kExclusive, wait, error)) {
    case LockResult::kLocked:
      return StateAccess::kDone;
    case LockResult::kBusy:
      return StateAccess::kBusy;
    case LockResult::kCannotOpen:
      break;
  }
  return cannotOpen;
}

// Puts the new files of a save that got as far as its marker in place, then drops the marker.
// A .new file that is not there was put in place before; one that cannot be told keeps the
// marker.
bool FinishSave(const std::string& dir, StateDisk& disk, std::string& error) {
  const std::optional<bool> marked = Exists(disk, lumetra::JoinPath(dir, kSavedName), error);
  if (!marked) return false;
  if (!*marked) return true;
  for (const char* name : {kFlashName, kIniName}) {
    const std::string file = lumetra::JoinPath(dir, name);
    const std::optional<bool> renewed = Exists(disk, NewFile(file), error);
    if (!renewed || (*renewed && !disk.Replace(NewFile(file), file, error))) return false;
  }
  return disk.SyncDirectory(dir, error) && disk.Remove(lumetra::JoinPath(dir, kSavedName), error) &&
         disk.SyncDirectory(dir, error);
}

// The new files, flushed, and the marker that makes them the state. kCannotSave when the
// marker was never made or could be taken back, kSavedUnflushed when it is there but may not
// be on the disk.
StateAccess WriteMarkedFiles(const ProjectorState& state, const std::string& dir, StateDisk& disk,
                             std::string& error) {
  const std::string ini = IniText(state);
  const std::span<const std::uint8_t> iniBytes(reinterpret_cast<const std::uint8_t*>(ini.data()),
                                               ini.size());
  if (!(disk.WriteDurably(NewFile(lumetra::JoinPath(dir, kIniName)), iniBytes, error) &&
        disk.WriteDurably(NewFile(lumetra::JoinPath(dir, kFlashName)), state.flash, error) &&
        disk.SyncDirectory(dir, error))) {
    return StateAccess::kCannotSave;
  }
  const std::string marker = lumetra::JoinPath(dir, kSavedName);
  if (!disk.WriteDurably(marker, {}, error)) {
    // A marker made but not flushed would still make the new files the state.
    std::string ignored;
    return disk.Remove(marker, ignored) ? StateAccess::kCannotSave : StateAccess::kSavedUnflushed;
  }
  return disk.SyncDirectory(dir, error) ? StateAccess::kDone : StateAccess::kSavedUnflushed;
}

}  // namespace

bool LoadProjectorState(const std::string& dir, ProjectorState& state, std::string& error,
                        StateDisk& disk) {
  std::string iniFile;
  std::vector<std::uint8_t> text;
  if (!CurrentFile(disk, dir, kIniName, iniFile, error) ||
      !lumetra::ReadSmallFile(iniFile, kIniLimit, text, error)) {
    return false;
  }
  ProjectorState loaded;
  if (!ParseIni(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), loaded,
                error)) {
    return false;
  }
  if (std::string why = CheckModel(loaded.model); !why.empty()) {
    error = std::string(kIniName) + ": " + why;
    return false;
  }
  const FlashLayout& layout = loaded.model.layout;
  const std::size_t size = layout.end - layout.blockStarts.front();
  std::string flashFile;
  if (!CurrentFile(disk, dir, kFlashName, flashFile, error) ||
      !lumetra::ReadSmallFile(flashFile, size, loaded.flash, error)) {
    return false;
  }
  if (loaded.flash.size() != size) {
    error = std::string(kFlashName) + " holds " + std::to_string(loaded.flash.size()) +
            " bytes; the layout needs " + std::to_string(size);
    return false;
  }
  state = std::move(loaded);
  return true;
}

StateAccess SaveProjectorState(const ProjectorState& state, const std::string& dir,
                               std::string& error, StateDisk& disk) {
  lumetra::MakeDirectories(dir);
  for (const char* name : {kIniName, kFlashName}) {
    const lumetra::FileKind kind = disk.Look(lumetra::JoinPath(dir, name), error).kind;
    if (kind == lumetra::FileKind::kUnknown) return StateAccess::kCannotSave;
    if (kind != lumetra::FileKind::kNone && kind != lumetra::FileKind::kRegular) {
      error = "cannot write " + lumetra::JoinPath(dir, name) + ": not a file";
      return StateAccess::kCannotSave;
    }
  }
  // An earlier save's marked files are the state until they are in place.
  if (!FinishSave(dir, disk, error)) return StateAccess::kCannotSave;
  // Until the marker is written the old state is the directory's; from then on the new one.
  if (const StateAccess written = WriteMarkedFiles(state, dir, disk, error);
      written != StateAccess::kDone) {
    return written;
  }
  return FinishSave(dir, disk, error) ? StateAccess::kDone : StateAccess::kSavedUnfinished;
}

std::string AccessReport(StateAccess access, const std::string& error) {
  // The error names the directory, which may hold any character.
  const std::string said = lumetra::OneLine(error);
  switch (access) {
    case StateAccess::kCannotSave:
      return said + "\nThe virtual projector still holds its earlier logo.";
    case StateAccess::kSavedUnflushed:
    case StateAccess::kSavedUnfinished:
      return "The new logo is in place; finishing the save failed: " + said;
    default:
      return said;
  }
}

StateAccess ReadProjectorState(const std::string& dir, ProjectorState& state, std::string& error,
                               std::chrono::milliseconds wait) {
  StateLock lock;
  // A directory without a lock file that this reader cannot make has no writer either.
  if (lock.Take(dir, LockMode::kShared, wait, error) == LockResult::kBusy) {
    return StateAccess::kBusy;
  }
  return LoadProjectorState(dir, state, error) ? StateAccess::kDone : StateAccess::kCannotLoad;
}

StateAccess WriteProjectorState(const std::string& dir, const ProjectorState& state,
                                std::string& error, std::chrono::milliseconds wait) {
  lumetra::MakeDirectories(dir);
  StateLock lock;
  if (const StateAccess locked = LockAlone(lock, dir, wait, error, StateAccess::kCannotSave);
      locked != StateAccess::kDone) {
    return locked;
  }
  return SaveProjectorState(state, dir, error);
}

StateAccess UpdateProjectorState(const std::string& dir,
                                 const std::function<ProjectorState(ProjectorState)>& change,
                                 std::string& error, std::chrono::milliseconds wait) {
  StateLock lock;
  if (const StateAccess locked = LockAlone(lock, dir, wait, error, StateAccess::kCannotLoad);
      locked != StateAccess::kDone) {
    return locked;
  }
  ProjectorState state;
  if (!LoadProjectorState(dir, state, error)) return StateAccess::kCannotLoad;
  return SaveProjectorState(change(std::move(state)), dir, error);
}

}  // namespace sim
