#pragma once
// A virtual projector's state directory.
//
// It holds projector.ini (text, one "key = value" a line, # comments):
//   product = ORVEL LX-8100 Projector
//   serial = LX81A0012345
//   logo_address = 0x00100000
//   block_starts = 0x00100000 0x00110000 0x00120000 0x00130000
//   end = 0x00140000
//   committed = 0            (1 when a finalized logo is there)
//   logo_length = 0          (bytes of the finalized logo)
// and flash.bin, the end - blockStarts[0] bytes of the flash from the first block start.
// Numbers are decimal or 0x-prefixed hexadecimal.
#include <chrono>
#include <functional>
#include <string>

#include "sim/projector_model.h"
#include "sim/state_files.h"

namespace sim {

enum class StateAccess {
  kDone,
  kBusy,        // another writer held the directory for the whole wait
  kCannotLoad,  // the state or its lock cannot be opened, is not a state, or cannot be told
  kCannotSave,  // nothing of the save took effect: the state is the one before it
  // The new state is the directory's, but a step after its marker failed: kSavedUnflushed
  // when the marker itself may not have reached the disk (a power cut may still bring back
  // the state before), kSavedUnfinished when it did and only putting the files in place is
  // left, to the next load and save.
  kSavedUnflushed,
  kSavedUnfinished,
};

// A save writes each file as NAME.new, flushed to the disk, then a marker, then renames them
// over the old ones: after a kill or a failure at any point the directory holds the whole
// old state or the whole new one (a load takes the .new files while the marker is there).
// A step whose result cannot tell (a file neither there nor absent) stops with the marker
// left, for the next load and save to take up. Neither takes the directory's lock; the
// functions below do. Both say why in error when they fail; a save returns kDone,
// kCannotSave, kSavedUnflushed or kSavedUnfinished.
bool LoadProjectorState(const std::string& dir, ProjectorState& state, std::string& error,
                        StateDisk& disk = RealDisk());
StateAccess SaveProjectorState(const ProjectorState& state, const std::string& dir,
                               std::string& error, StateDisk& disk = RealDisk());

// What to tell of an access that did not end kDone, in lines without the last line feed: its
// error (made fit for one line: it names the directory) and after a failed save what the
// directory now holds.
std::string AccessReport(StateAccess access, const std::string& error);

// How long a writer or a reader waits for another writer to let the directory go.
inline constexpr std::chrono::milliseconds kStateLockWait{2000};

// Loads the state under the directory's shared lock.
StateAccess ReadProjectorState(const std::string& dir, ProjectorState& state, std::string& error,
                               std::chrono::milliseconds wait = kStateLockWait);
// Makes the directory if needed and saves state as its whole state, holding its lock alone.
StateAccess WriteProjectorState(const std::string& dir, const ProjectorState& state,
                                std::string& error,
                                std::chrono::milliseconds wait = kStateLockWait);
// Holds the directory's lock alone from the load to the save: change gets the state loaded
// and returns the state to save.
StateAccess UpdateProjectorState(const std::string& dir,
                                 const std::function<ProjectorState(ProjectorState)>& change,
                                 std::string& error,
                                 std::chrono::milliseconds wait = kStateLockWait);

}  // namespace sim
