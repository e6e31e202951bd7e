#pragma once
// The main dialog run modally in this process, with its file dialogs answered by the test and
// a script of steps run from a timer inside whatever modal loop is current, so a step can
// meet the message box or About box that the step before it opened.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog/lumetra_app.h"
#include "dialog/lumetra_dlg.h"
#include "texts/text_table.h"
#include "sim/projector_rig.h"
#include "tests/dialog/window_probe.h"

namespace lumetra::test {

using namespace std::chrono_literals;

// What a file choice asked of the file dialog.
struct FileDialogRequest {
  std::vector<std::wstring> filter;  // the parts of lpstrFilter
  std::wstring defaultExtension;
  std::wstring initialFile;
  std::wstring initialDir;
  DWORD flags;
  std::wstring title;
  DWORD filterIndex;
};

// The main dialog with the test in the file dialog's place.
class ScriptedDialog : public CLumetraDlg {
 public:
  ScriptedDialog() : CLumetraDlg(sim::EmulatedOvlU()) {}

  // The answers of the next file dialogs, in order: a path, or nullopt for Cancel.
  std::deque<std::optional<std::wstring>> answers;
  std::vector<FileDialogRequest> requests;
  // The worker's thread cannot be created, as when the process is out of threads or memory.
  bool workerFails = false;

 protected:
  CWinThread* BeginWorker() override { return workerFails ? nullptr : CLumetraDlg::BeginWorker(); }
  INT_PTR RunFileDialog(CFileDialog& dialog) override {
    FileDialogRequest request{{},
                              dialog.m_ofn.lpstrDefExt,
                              dialog.m_ofn.lpstrFile,
                              dialog.m_ofn.lpstrInitialDir,
                              dialog.m_ofn.Flags,
                              dialog.m_ofn.lpstrTitle ? dialog.m_ofn.lpstrTitle : L"",
                              dialog.m_ofn.nFilterIndex};
    for (const wchar_t* part = dialog.m_ofn.lpstrFilter; *part != L'\0';
         part += request.filter.emplace_back(part).size() + 1) {
    }
    requests.push_back(std::move(request));
    if (answers.empty() || !answers.front()) {
      if (!answers.empty()) answers.pop_front();
      return IDCANCEL;
    }
    lstrcpynW(dialog.m_ofn.lpstrFile, answers.front()->c_str(),
              static_cast<int>(dialog.m_ofn.nMaxFile));
    answers.pop_front();
    return IDOK;
  }
};

// One step: true when it is done, false to be tried again at the next tick.
using Step = std::function<bool(ScriptedDialog&)>;

// An action, done at once.
inline Step Do(std::function<void(ScriptedDialog&)> action) {
  return [action = std::move(action)](ScriptedDialog& dlg) {
    action(dlg);
    return true;
  };
}

// The visible message boxes (or other dialogs) that the main dialog owns.
// The text of one of the dialog's controls.
inline std::wstring TextOf(const ScriptedDialog& dlg, int id) {
  return lumetra::test::TextOf(dlg.GetDlgItem(id).m_hWnd);
}

inline std::vector<HWND> OwnedDialogs(const ScriptedDialog& dlg) {
  std::vector<HWND> found;
  for (HWND hWnd = ::GetWindow(::GetDesktopWindow(), GW_CHILD); hWnd != nullptr;
       hWnd = ::GetWindow(hWnd, GW_HWNDNEXT)) {
    if (::GetWindow(hWnd, GW_OWNER) == dlg.m_hWnd && ::IsWindowVisible(hWnd) &&
        lumetra::test::ClassOf(hWnd) == L"#32770") {
      found.push_back(hWnd);
    }
  }
  return found;
}

// A click on a button of the main dialog, as the mouse would make it.
inline Step Click(int id) {
  return Do(
      [id](ScriptedDialog& dlg) { ::PostMessageW(dlg.GetDlgItem(id).m_hWnd, BM_CLICK, 0, 0); });
}

// Enter as the keyboard gives it to the control with the focus, through the dialog's own loop.
inline void PressEnter() {
  ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 0x001C0001);
  ::PostMessageW(::GetFocus(), WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001));
}

// Waits for the message box, checks it against the text and style, then presses OK.
inline Step ExpectMessage(UINT textId, UINT style,
                          std::function<void(ScriptedDialog&)> whileOpen = {}) {
  return [=](ScriptedDialog& dlg) {
    const std::vector<HWND> boxes = OwnedDialogs(dlg);
    if (boxes.empty()) return false;
    const lumetra::test::MessageBoxView box = lumetra::test::ReadMessageBox(boxes.front());
    EXPECT_EQ(box.caption, lumetra::TableText(lumetra::kTextAppName));
    EXPECT_EQ(box.text, lumetra::TableText(textId)) << "text " << textId;
    EXPECT_EQ(box.icon, lumetra::test::SystemIconOf(style))
        << "text " << textId << " style " << style;
    if (whileOpen) whileOpen(dlg);
    lumetra::test::Press(boxes.front(), IDOK);
    return true;
  };
}

// Waits for a question (a Yes/No box), checks its caption and icon, then presses the button.
inline Step AnswerQuestion(int button) {
  return [=](ScriptedDialog& dlg) {
    const std::vector<HWND> boxes = OwnedDialogs(dlg);
    if (boxes.empty() || ::GetDlgItem(boxes.front(), IDYES) == nullptr) return false;
    const lumetra::test::MessageBoxView box = lumetra::test::ReadMessageBox(boxes.front());
    EXPECT_EQ(box.caption, lumetra::TableText(lumetra::kTextAppName));
    EXPECT_EQ(box.icon, lumetra::test::SystemIconOf(MB_ICONQUESTION));
    lumetra::test::Press(boxes.front(), button);
    return true;
  };
}

// No box is open: whatever the last action showed would be open by now.
inline Step ExpectNoMessage() {
  return Do([](ScriptedDialog& dlg) { EXPECT_TRUE(OwnedDialogs(dlg).empty()); });
}

// Runs the dialog with the script; the dialog must end by the script's doing.
class DialogScript : public testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
  }

  INT_PTR Run(std::vector<Step> steps, std::chrono::milliseconds limit = 60s) {
    steps_ = std::move(steps);
    next_ = 0;
    deadline_ = std::chrono::steady_clock::now() + limit;
    current_ = this;
    theApp.m_pMainWnd = &dlg_;  // as the program runs it: the owner of its other windows
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, OnTick);
    const INT_PTR result = dlg_.DoModal();
    ::KillTimer(nullptr, timer);
    theApp.m_pMainWnd = nullptr;
    current_ = nullptr;
    // A worker still running uses the dialog object, which must outlive it.
    EXPECT_TRUE(lumetra::test::WaitUntil([&] { return !dlg_.Session().Busy(); }, 30s));
    EXPECT_NE(result, -1) << "the dialog was not created";
    EXPECT_EQ(next_, steps_.size()) << "the dialog ended before its last step";
    return result;
  }

  // Writes a file for a test to choose; its full path.
  std::wstring File(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(dir_);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.wstring();
  }
  std::wstring MissingFile(const std::string& name) const { return (dir_ / name).wstring(); }

  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  ScriptedDialog dlg_;

 private:
  static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
    DialogScript* self = current_;
    if (self == nullptr || self->dlg_.m_hWnd == nullptr || self->next_ >= self->steps_.size()) {
      return;
    }
    if (std::chrono::steady_clock::now() > self->deadline_) {
      ADD_FAILURE() << "step " << self->next_ << " was not done in time";
      self->next_ = self->steps_.size();
      for (HWND box : OwnedDialogs(self->dlg_)) ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
      self->dlg_.EndDialog(IDABORT);
      return;
    }
    // Claimed before it runs: a step that opens a modal box lets the next ones run inside it.
    const std::size_t step = self->next_++;
    if (!self->steps_[step](self->dlg_) && self->next_ == step + 1) {
      self->next_ = step;
    }
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  // One folder per test; a parameterised test's name holds a "/", which would nest it.
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() / [] {
    std::string name = "lumetra-ui-" + std::to_string(::GetCurrentProcessId()) + "-" +
                       testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
  }();
  static inline DialogScript* current_ = nullptr;
};

}  // namespace lumetra::test
