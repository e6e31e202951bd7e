#include "dialog/single_copy.h"

#include <chrono>
#include <thread>

namespace {

// The property on the running copy's dialog; the name is the single-instance mutex's.
const wchar_t kRunningCopy[] = L"ORVEL COMPUTER - ORVEL Projector LOGO Loader";
// Tells the files apart from any other WM_COPYDATA the dialog might get.
constexpr ULONG_PTR kFilesTag = 0x4C4D4631;  // "LMF1"

HWND FindRunningCopy() {
  HWND found = nullptr;
  ::EnumWindows(
      [](HWND hWnd, LPARAM param) -> BOOL {
        if (::GetPropW(hWnd, kRunningCopy) == nullptr) return TRUE;
        *reinterpret_cast<HWND*>(param) = hWnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

void MarkAsRunningCopy(HWND dialog) {
  ::SetPropW(dialog, kRunningCopy, dialog);
}

void UnmarkRunningCopy(HWND dialog) {
  ::RemovePropW(dialog, kRunningCopy);
}

bool HandFilesToRunningCopy(const std::vector<std::wstring>& files) {
  if (files.empty()) return false;
  // The running copy may have taken the mutex but not yet shown its dialog.
  HWND target = FindRunningCopy();
  for (int wait = 0; target == nullptr && wait < 100; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    target = FindRunningCopy();
  }
  if (target == nullptr) return false;
  std::wstring list;
  for (const std::wstring& file : files) {
    list += file;
    list.push_back(L'\0');
  }
  // This copy was started by the user, so it may hand the foreground on.
  DWORD processId = 0;
  ::GetWindowThreadProcessId(target, &processId);
  ::AllowSetForegroundWindow(processId);
  COPYDATASTRUCT data{kFilesTag, static_cast<DWORD>(list.size() * sizeof(wchar_t)), list.data()};
  DWORD_PTR taken = FALSE;
  return ::SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                               SMTO_ABORTIFHUNG, 10000, &taken) != 0 &&
         taken != FALSE;
}

std::optional<std::vector<std::wstring>> HandedFiles(const COPYDATASTRUCT& data) {
  if (data.dwData != kFilesTag || data.lpData == nullptr) return std::nullopt;
  const auto* chars = static_cast<const wchar_t*>(data.lpData);
  const std::wstring list(chars, chars + data.cbData / sizeof(wchar_t));
  std::vector<std::wstring> files;
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = list.find(L'\0', start);
    if (end == std::wstring::npos) end = list.size();
    if (end > start) files.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return files;
}
