#pragma once
// Ovl_u.dll is delay-loaded, so that a missing or damaged DLL is explained rather than the
// program never appearing: it is loaded and its exports looked up as the program starts.

// Loads Ovl_u.dll as the delay-load helper will and looks up the exports the program calls;
// when that fails, says so in a box naming the DLL and the remedy, and ends the process.
void BindOvlUOrExplain();
