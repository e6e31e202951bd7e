#pragma once
// One running copy takes the files: a copy started while another runs hands the files of its
// command line to the running copy's main dialog, which it finds by a window property that
// only that dialog carries.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// Marks the dialog as the one that takes handed-over files, for as long as it exists.
void MarkAsRunningCopy(HWND dialog);
void UnmarkRunningCopy(HWND dialog);

// Sends the files to the running copy's dialog, lets it come to the front and returns once it
// has them; false when no running copy's dialog appears in a few seconds.
bool HandFilesToRunningCopy(const std::vector<std::wstring>& files);

// The files of a WM_COPYDATA sent by HandFilesToRunningCopy; nothing for any other data.
std::optional<std::vector<std::wstring>> HandedFiles(const COPYDATASTRUCT& data);
