#include "sim/environment_projector.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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

void Save(const std::string& dir, const ProjectorState& state) {
  std::string error;
  if (const StateAccess access = WriteProjectorState(dir, state, error);
      access != StateAccess::kDone) {
    Complain(AccessReport(access, error));
  }
}

}  // namespace

UsbDevice* LoadEnvironmentProjector() {
  const char* dir = std::getenv(kVirtualProjectorVariable);
  if (dir == nullptr || *dir == '\0') return nullptr;
  ProjectorState state;
  std::string error;
  if (ReadProjectorState(dir, state, error) != StateAccess::kDone) {
    Complain(error);
    return nullptr;
  }
  Current() = std::make_unique<Loaded>(Loaded{dir, VirtualProjector(std::move(state))});
  Current()->projector.KeepStateWith(
      [path = Current()->dir](const ProjectorState& kept) { Save(path, kept); });
  return &Current()->projector;
}

void SaveEnvironmentProjector() {
  std::unique_ptr<Loaded> loaded = std::move(Current());
  if (loaded) Save(loaded->dir, loaded->projector.State());
}

}  // namespace sim
