#pragma once
// What the library does when a process loads and unloads it. The DLL's entry routine calls
// these; natively there is no loader, so tests call them to load and unload the library.
namespace ovlu {

// A fresh load: both slots closed, the shared buffers and language ids zero.
void ProcessAttach();
// Closes the open slots with their events and handles.
void ProcessDetach();

// A load of the library for the object's lifetime.
class ScopedLoad {
 public:
  ScopedLoad() { ProcessAttach(); }
  ~ScopedLoad() { ProcessDetach(); }
  ScopedLoad(const ScopedLoad&) = delete;
  ScopedLoad& operator=(const ScopedLoad&) = delete;
};

}  // namespace ovlu
