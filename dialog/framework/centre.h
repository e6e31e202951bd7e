#pragma once
// Windows placed as Windows' own dialogs place them: a window without an owner in the middle
// of its monitor's work area, an owned one over the middle of its owner, and message boxes
// over the window that owns them.
#include <windows.h>

// Centres hWnd on hOwner, or on the work area of hWnd's monitor when hOwner is nullptr; either
// way the window stays inside that work area.
void CentreWindow(HWND hWnd, HWND hOwner);

// MessageBoxW, centred on hOwner as it opens.
int CentredMessageBox(HWND hOwner, LPCWSTR text, LPCWSTR caption, UINT type);
