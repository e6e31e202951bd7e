#pragma once
// Texts of the program's string-table resource, looked up afresh at every use.
#include <windows.h>

#include <string>

// The text under id in this program's string table, or the empty string when it has none.
std::wstring LoadText(UINT id);
