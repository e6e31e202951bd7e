#pragma once
// Lumetra_EN.exe run as a user runs it: started as its own process, its files chosen through
// the real file-open dialogs, Upload pressed, its messages read and answered. Used by the
// end-to-end tests and by lumetra-dialog-driver, the program that shows an upload on a display
// with nobody at it.
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/dialog/window_probe.h"

namespace lumetra::test {

using namespace std::chrono_literals;

class LoaderSession {
 public:
  // Starts the program; its environment is this process's.
  explicit LoaderSession(const std::wstring& program);
  // Ends the program by force if it still runs.
  ~LoaderSession();
  LoaderSession(const LoaderSession&) = delete;
  LoaderSession& operator=(const LoaderSession&) = delete;

  // The main dialog once it is shown; nullptr when the program shows none in time.
  HWND WaitForDialog();
  HWND Dialog() const { return dialog_; }
  std::wstring ItemText(int id) const { return lumetra::test::TextOf(::GetDlgItem(dialog_, id)); }
  bool ItemEnabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(dialog_, id)) != FALSE; }

  // Presses the Choose button and enters the full path in the file-open dialog that opens;
  // false when no file dialog opens or it does not close on the path.
  bool Choose(int buttonId, const std::wstring& path);
  // Presses a button of the main dialog.
  void Press(int buttonId) const { lumetra::test::Press(dialog_, buttonId); }
  // The next message box of the program, read and then answered with OK; nothing when none
  // opens in time. With a file name, the screen is saved there while the box is open.
  std::optional<lumetra::test::MessageBoxView> TakeMessage(std::chrono::milliseconds limit,
                                                           const wchar_t* screenshot = nullptr);
  // The same for a question, answered with the button given.
  std::optional<lumetra::test::MessageBoxView> Answer(int button, std::chrono::milliseconds limit,
                                                      const wchar_t* screenshot = nullptr);
  // The next window of the program other than the main dialog that holds the control, left
  // open; nullptr when none opens in time.
  HWND WaitForWindowWith(int controlId, std::chrono::milliseconds limit = 15s) const;
  // A key pressed where the program's keyboard focus is, as the keyboard would deliver it.
  void Key(UINT virtualKey) const;
  // An open message box, if any, left open.
  HWND MessageBoxWindow() const;
  // Closes the main dialog as its close box would and waits for the program to end.
  bool Close();
  bool Running() const;
  DWORD ExitCode() const;

 private:
  // A top-level dialog of the program other than the main dialog that holds the control.
  HWND OwnDialogWith(int controlId) const;

  PROCESS_INFORMATION process_{};
  bool started_ = false;
  HWND dialog_ = nullptr;
};

// The caption of the program's windows and messages.
std::wstring ProgramCaption();

}  // namespace lumetra::test
