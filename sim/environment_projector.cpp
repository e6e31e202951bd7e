/*
 * Keeps a single virtual projector, read from the directory an environment variable names and
 * written back there. Loading stores it in a function-local static and hands out a raw pointer; a
 * callback saves each state the projector passes it. The final save takes the projector out and
 * destroys it, so callers must drop the pointer first.
 */
#include "sim/environment_projector.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#if defined(_WIN32)
#include <windows.h>

#include "base/wide_text.h"
#endif
#include "sim/projector_state.h"
#include "sim/virtual_projector.h"

namespace sim {
namespace {

struct Loaded {
  std::string dir;
  VirtualProjector projector;
};

std::unique_ptr<Loaded>& Current() {
  static std::unique_ptr<Loaded> loaded;
  return loaded;
}

void Complain(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", kVirtualProjectorVariable, what.c_str());
}

// The directory the variable names, in UTF-8; empty when it is not set. On Windows read from
// the environment's UTF-16, as the C library's copy may have passed the ANSI code page.
std::string NamedDirectory() {
#if defined(_WIN32)
  const std::wstring name = lumetra::Widen(kVirtualProjectorVariable);
  std::wstring value(::GetEnvironmentVariableW(name.c_str(), nullptr, 0), L'\0');
  if (value.empty()) return {};
  // The first call counts the terminating null, the second does not: a three-character value gives
  // 4, then 3, so this cuts the null off.
  value.resize(
      ::GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size())));
  return lumetra::Utf8(value);
#else
  const char* dir = std::getenv(kVirtualProjectorVariable);
  return dir == nullptr ? std::string() : dir;
#endif
}

void Save(const std::string& dir, const ProjectorState& state) {
  std::string error;
  // Saves that took effect but failed a later step are reported too.
  if (const StateAccess access = WriteProjectorState(dir, state, error);
      access != StateAccess::kDone) {
    Complain(AccessReport(access, error));
  }
}

}  // namespace

UsbDevice* LoadEnvironmentProjector() {
  const std::string dir = NamedDirectory();
  if (dir.empty()) return nullptr;
  ProjectorState state;
  std::string error;
  if (const StateAccess access = ReadProjectorState(dir, state, error);
      access != StateAccess::kDone) {
    Complain(AccessReport(access, error));
    return nullptr;
  }
  // Held on the heap, the projector keeps its address, which the returned pointer relies on.
  Current() = std::make_unique<Loaded>(Loaded{dir, VirtualProjector(std::move(state))});
  Current()->projector.KeepStateWith(
      [path = Current()->dir](const ProjectorState& kept) { Save(path, kept); });
  return &Current()->projector;
}

void SaveEnvironmentProjector() {
  // Moving out empties the slot, so a second call saves nothing.
  std::unique_ptr<Loaded> loaded = std::move(Current());
  if (loaded) Save(loaded->dir, loaded->projector.State());
}

}  // namespace sim
