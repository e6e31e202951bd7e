#include "sim/environment_projector.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "sim/virtual_projector.h"

namespace sim {
namespace {

struct Loaded {
  std::filesystem::path dir;
  VirtualProjector projector;
};

std::unique_ptr<Loaded>& Current() {
  static std::unique_ptr<Loaded> loaded;
  return loaded;
}

void Complain(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", kVirtualProjectorVariable, what.c_str());
}

}  // namespace

UsbDevice* LoadEnvironmentProjector() {
  const char* dir = std::getenv(kVirtualProjectorVariable);
  if (dir == nullptr || *dir == '\0') return nullptr;
  ProjectorState state;
  std::string error;
  if (!LoadProjectorState(dir, state, error)) {
    Complain(error);
    return nullptr;
  }
  Current() = std::make_unique<Loaded>(Loaded{dir, VirtualProjector(std::move(state))});
  return &Current()->projector;
}

void SaveEnvironmentProjector() {
  std::unique_ptr<Loaded> loaded = std::move(Current());
  if (!loaded) return;
  std::string error;
  if (!SaveProjectorState(loaded->projector.State(), loaded->dir, error)) Complain(error);
}

}  // namespace sim
