#include "sim/projector_state.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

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

bool Exists(const std::string& path) {
  return StatusOf(path).kind != FileKind::kNone;
}

// The file that holds name's part of the state.
std::string CurrentFile(const std::string& dir, const char* name) {
  const std::string file = JoinPath(dir, name);
  if (Exists(JoinPath(dir, kSavedName)) && Exists(NewFile(file))) {
    return NewFile(file);
  }
  return file;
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
bool FinishSave(const std::string& dir, StateDisk& disk, std::string& error) {
  if (!Exists(JoinPath(dir, kSavedName))) return true;
  for (const char* name : {kFlashName, kIniName}) {
    const std::string file = JoinPath(dir, name);
    if (Exists(NewFile(file)) && !disk.Replace(NewFile(file), file, error)) {
      return false;
    }
  }
  return disk.SyncDirectory(dir, error) && disk.Remove(JoinPath(dir, kSavedName), error) &&
         disk.SyncDirectory(dir, error);
}

}  // namespace

bool LoadProjectorState(const std::string& dir, ProjectorState& state, std::string& error) {
  std::vector<std::uint8_t> text;
  if (!ReadSmallFile(CurrentFile(dir, kIniName), kIniLimit, text, error)) return false;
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
  if (!ReadSmallFile(CurrentFile(dir, kFlashName), size, loaded.flash, error)) return false;
  if (loaded.flash.size() != size) {
    error = std::string(kFlashName) + " holds " + std::to_string(loaded.flash.size()) +
            " bytes; the layout needs " + std::to_string(size);
    return false;
  }
  state = std::move(loaded);
  return true;
}

bool SaveProjectorState(const ProjectorState& state, const std::string& dir, std::string& error,
                        StateDisk& disk) {
  MakeDirectories(dir);
  for (const char* name : {kIniName, kFlashName}) {
    const FileKind kind = StatusOf(JoinPath(dir, name)).kind;
    if (kind != FileKind::kNone && kind != FileKind::kRegular) {
      error = "cannot write " + JoinPath(dir, name) + ": not a file";
      return false;
    }
  }
  if (!FinishSave(dir, disk, error)) return false;
  const std::string ini = IniText(state);
  const std::span<const std::uint8_t> iniBytes(reinterpret_cast<const std::uint8_t*>(ini.data()),
                                               ini.size());
  // Until the marker is written the old state is the directory's; from then on the new one.
  return disk.WriteDurably(NewFile(JoinPath(dir, kIniName)), iniBytes, error) &&
         disk.WriteDurably(NewFile(JoinPath(dir, kFlashName)), state.flash, error) &&
         disk.SyncDirectory(dir, error) &&
         disk.WriteDurably(JoinPath(dir, kSavedName), {}, error) &&
         disk.SyncDirectory(dir, error) && FinishSave(dir, disk, error);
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
  MakeDirectories(dir);
  StateLock lock;
  if (const StateAccess locked = LockAlone(lock, dir, wait, error, StateAccess::kCannotSave);
      locked != StateAccess::kDone) {
    return locked;
  }
  return SaveProjectorState(state, dir, error) ? StateAccess::kDone : StateAccess::kCannotSave;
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
  if (!SaveProjectorState(change(std::move(state)), dir, error)) return StateAccess::kCannotSave;
  return StateAccess::kDone;
}

}  // namespace sim
