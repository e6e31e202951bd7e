#pragma once
// What the binding linked beside the core (see kernel_calls.h) does when a process loads and
// unloads Ovl_u.dll, around the library's own attach and detach: kernel32's needs nothing, the
// simulator's installs its emulated driver with the virtual projector behind it.
namespace ovlu {

// Before ProcessAttach.
void AttachBinding();
// After ProcessDetach.
void DetachBinding();

}  // namespace ovlu
