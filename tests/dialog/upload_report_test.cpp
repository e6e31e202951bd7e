// Progress and completion on the main dialog's real windows: the percentage label, the
// completion table, and whole uploads by the worker against a virtual projector, with the
// About box open, closing and the end of the session refused while they run, and Enter after
// one. Screenshots go to the working folder:
// dialog_files_chosen.bmp, dialog_uploading.bmp and dialog_upload_complete.bmp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logo/logo_data.h"
#include "dialog/resource.h"
#include "sim/logo_preview.h"
#include "sim/projector_rig.h"
#include "sim/virtual_projector.h"
#include "tests/dialog/dialog_script.h"
#include "tests/dialog/dialog_fixtures.h"

namespace {

using namespace lumetra::test;
using lumetra::TableText;

bool Enabled(const ScriptedDialog& dlg, int id) {
  return ::IsWindowEnabled(dlg.GetDlgItem(id).m_hWnd) != FALSE;
}

// "Preview logo..." in the system menu.
bool PreviewEnabled(const ScriptedDialog& dlg) {
  return (::GetMenuState(::GetSystemMenu(dlg.m_hWnd, FALSE), IDM_PREVIEW, MF_BYCOMMAND) &
          MF_GRAYED) == 0;
}

std::wstring Status(UINT textId) {
  return TableText(lumetra::kTextStatus) + TableText(textId);
}

struct PercentCase {
  std::int32_t upper;
  std::int32_t steps;
  const wchar_t* label;
};

TEST_F(DialogScript, PercentLabelFollowsTheStepsOverTheUpperBound) {
  const PercentCase cases[] = {
      {3, 1, L"33%"},      {3, 2, L"66%"},  {3, 3, L"100%"}, {200, 199, L"99%"},
      {200, 200, L"100%"}, {4, 5, L"125%"},  // an upload may pass its bound by one step
      {0, 1, L"0%"},                         // no bound set: no division by zero
  };
  Run({Do([&](ScriptedDialog& d) {
    for (const PercentCase& c : cases) {
      d.SetProgressRange(c.upper);
      d.Session().EndUpload();
      for (std::int32_t i = 0; i < c.steps; ++i) d.StepProgress();
      EXPECT_EQ(TextOf(d, IDC_PERCENT), c.label) << c.steps << " of " << c.upper;
      EXPECT_EQ(d.m_progress.GetPos(), std::min(c.steps, c.upper)) << "the bar stops at its end";
      EXPECT_EQ(d.Session().Steps(), c.steps);
    }
    d.PostMessage(WM_CLOSE);
  })});
}

struct CompletionCase {
  WPARAM textId;
  LPARAM code;
  UINT messageId;
  UINT style;
  UINT finalStatus;
};

TEST_F(DialogScript, CompletionShowsTheOutcomeThenReturnsToIdle) {
  using namespace lumetra;
  const CompletionCase cases[] = {
      {kTextUploadComplete, 0, kTextUploadComplete, MB_ICONINFORMATION, kTextComplete},
      {kTextUploadComplete, -3, kTextUploadComplete, MB_ICONINFORMATION, kTextComplete},
      {kTextTooLarge, 0, kTextTooLarge, MB_OK, kTextAborting},
      {kTextDifferentModel, 0, kTextDifferentModel, MB_OK, kTextAborting},
      {kTextBadFormat, 2, kTextBadFormat, MB_ICONERROR, kTextAborting},
      {kTextUnsupportedImage, 0, kTextUnsupportedImage, MB_ICONERROR, kTextAborting},
      {0, -1, kTextNoConnection, MB_ICONERROR, kTextAborting},
      {0, -3, kTextNoConnection, MB_ICONERROR, kTextAborting},
      {0, -4, kTextNoConnection, MB_ICONERROR, kTextAborting},
      {0, -5, kTextNoConnection, MB_ICONERROR, kTextAborting},
      {0, -9, kTextNoConnection, MB_ICONERROR, kTextAborting},
      {0, -10, kTextNoConnection, MB_ICONERROR, kTextAborting},
      {0, -13, kTextNoConnection, MB_ICONERROR, kTextAborting},
      {0, -7, kTextNoConnection, MB_ICONERROR, kTextAborting},  // never posted; still a failure
      // The projector's logo address outside the header's area: no cable advice.
      {0, -14, kTextAddressOutsideArea, MB_ICONERROR, kTextAborting},
      // An id the upload never posts: its own text, as an error.
      {kTextCannotOpen, 0, kTextCannotOpen, MB_ICONERROR, kTextAborting},
  };
  std::vector<Step> steps;
  for (const CompletionCase& c : cases) {
    steps.push_back(Do([c](ScriptedDialog& d) {
      // As the worker leaves it: busy, buttons off, the bar part way, the last stage shown.
      d.Session().BeginUpload();
      for (int id : {IDC_CHOOSE_IMAGE, IDC_CHOOSE_HEADER, IDC_UPLOAD}) {
        d.GetDlgItem(id).EnableWindow(FALSE);
      }
      d.SetProgressRange(3);
      d.StepProgress();
      d.StepProgress();
      d.SetStatusById(kTextFinalizing);
      d.PostMessage(WM_UPLOAD_COMPLETE, c.textId, c.code);
    }));
    steps.push_back(ExpectMessage(c.messageId, c.style, [](ScriptedDialog& d) {
      EXPECT_EQ(TextOf(d, IDC_UPLOAD_STATUS), Status(kTextFinalizing));
      EXPECT_EQ(d.m_progress.GetPos(), 2);
      EXPECT_FALSE(Enabled(d, IDC_UPLOAD));
    }));
    steps.push_back([c](ScriptedDialog& d) {
      if (!Enabled(d, IDC_UPLOAD)) return false;  // the handler goes on once the box is gone
      SCOPED_TRACE(testing::Message() << "wParam " << c.textId << " lParam " << c.code);
      EXPECT_EQ(TextOf(d, IDC_UPLOAD_STATUS), Status(c.finalStatus));
      EXPECT_TRUE(Enabled(d, IDC_CHOOSE_HEADER) && Enabled(d, IDC_CHOOSE_IMAGE));
      EXPECT_FALSE(d.Session().Busy()) << "cleared by the dialog itself";
      EXPECT_EQ(d.m_progress.GetPos(), 0);
      EXPECT_EQ(d.Session().Steps(), 0);
      EXPECT_EQ(TextOf(d, IDC_PERCENT), L"0%");
      return true;
    });
  }
  steps.push_back(Do([](ScriptedDialog& d) { d.PostMessage(WM_CLOSE); }));
  Run(steps, 120s);
}

// The last worker may still be running after it has posted its outcome; by then the user may
// have answered the box and started the next upload, which must stay busy: a worker has no
// way to clear the flag, only the dialog's handling of an outcome does.
TEST_F(DialogScript, ALateClearFromTheLastWorkerLeavesTheNextUploadBusy) {
  Run({Do([](ScriptedDialog& d) {
         d.Session().BeginUpload();
         d.PostMessage(WM_UPLOAD_COMPLETE, lumetra::kTextUploadComplete, 0);
       }),
       ExpectMessage(lumetra::kTextUploadComplete, MB_ICONINFORMATION),
       [](ScriptedDialog& d) { return Enabled(d, IDC_UPLOAD); }, Do([](ScriptedDialog& d) {
         d.Session().BeginUpload();  // the next upload, as OnUpload leaves it
         EXPECT_TRUE(d.Session().Busy());
         d.SendMessage(WM_CLOSE);
       }),
       Do([](ScriptedDialog& d) {
         // Still here: the close was refused.
         d.Session().EndUpload();
         d.PostMessage(WM_CLOSE);
       })});
}

// The About box, closed while the completion box is open above it, goes at once and gives
// the main dialog back, although its own modal loop ends only after the box.
TEST_F(DialogScript, AboutBoxEndedUnderTheCompletionBoxGoesAtOnce) {
  HWND about = nullptr;
  HWND box = nullptr;
  const auto found = [](const std::vector<HWND>& windows, HWND& into) {
    into = windows.empty() ? nullptr : windows.front();
    return into != nullptr;
  };
  Run({Do([](ScriptedDialog& d) { d.PostMessage(WM_SYSCOMMAND, IDM_ABOUTBOX); }),
       [&](ScriptedDialog&) {
         return found(lumetra::test::WindowsWithCaption(
                          ::GetCurrentProcessId(), TableText(lumetra::kTextVersionInformation)),
                      about);
       },
       Do([](ScriptedDialog& d) {
         d.PostMessage(WM_UPLOAD_COMPLETE, lumetra::kTextUploadComplete, 0);
       }),
       [&](ScriptedDialog& d) {
         std::vector<HWND> boxes = OwnedDialogs(d);
         std::erase(boxes, about);
         return found(boxes, box);
       },
       Do([&](ScriptedDialog&) { ::PostMessageW(about, WM_COMMAND, IDOK, 0); }),
       [&](ScriptedDialog&) { return !::IsWindowVisible(about); }, Do([&](ScriptedDialog& d) {
         EXPECT_TRUE(::IsWindowEnabled(d.m_hWnd)) << "the owner is given back";
         EXPECT_TRUE(::IsWindowVisible(box)) << "the completion box is still open";
         lumetra::test::Press(box, IDOK);
       }),
       [&](ScriptedDialog&) { return !::IsWindow(about) && !::IsWindow(box); },
       Do([](ScriptedDialog& d) { d.PostMessage(WM_CLOSE); })},
      20s);
}

// Uploads by the real worker to a virtual projector of the sample model, in this process.
class DialogUpload : public DialogScript {
 protected:
  sim::VirtualProjector projector_{sim::FreshState(sim::SampleModel())};
  sim::ProjectorRig rig_{&projector_};
};

// Waits for the completion message of an upload and checks the idle state after it.
std::vector<Step> Completion(UINT messageId, UINT style, UINT finalStatus,
                             const wchar_t* screenshot = nullptr) {
  return {ExpectMessage(messageId, style,
                        [=](ScriptedDialog& d) {
                          // The last stage stays on the status line while the box is open.
                          EXPECT_EQ(TextOf(d, IDC_UPLOAD_STATUS), Status(lumetra::kTextFinalizing));
                          if (screenshot) {
                            EXPECT_TRUE(
                                lumetra::test::SaveScreenshot(::GetDesktopWindow(), screenshot));
                          }
                        }),
          [=](ScriptedDialog& d) {
            if (!Enabled(d, IDC_UPLOAD)) return false;
            EXPECT_EQ(TextOf(d, IDC_UPLOAD_STATUS), Status(finalStatus));
            EXPECT_TRUE(Enabled(d, IDC_CHOOSE_HEADER) && Enabled(d, IDC_CHOOSE_IMAGE));
            EXPECT_EQ(d.m_progress.GetPos(), 0);
            EXPECT_EQ(TextOf(d, IDC_PERCENT), L"0%");
            // Where the dialog starts: one Enter too many chooses a header rather than
            // erasing the flash again.
            EXPECT_EQ(::GetFocus(), d.GetDlgItem(IDC_CHOOSE_HEADER).m_hWnd);
            EXPECT_TRUE(PreviewEnabled(d)) << "both files are still held";
            EXPECT_EQ(d.SendMessage(WM_QUERYENDSESSION), TRUE) << "the session may end again";
            return true;
          }};
}

TEST_F(DialogUpload, RunsWithAboutBoxOpenRefusesClosingAndShutdownAndRunsAgainWithTheSameFiles) {
  const lumetra::Picture picture = lumetra::test::BandedPicture(800, 600);
  dlg_.answers = {File("sample.oph", lumetra::test::SampleHeaderFile(2)),
                  File("logo.bmp", lumetra::WriteBmp24(picture))};
  std::int32_t stepsWhenAboutOpened = 0;
  HWND about = nullptr;
  std::vector<Step> steps{
      Click(IDC_CHOOSE_HEADER),
      Click(IDC_CHOOSE_IMAGE),
      Do([](ScriptedDialog& d) {
        ASSERT_TRUE(Enabled(d, IDC_UPLOAD));
        EXPECT_TRUE(PreviewEnabled(d));
        EXPECT_TRUE(lumetra::test::SaveScreenshot(d.m_hWnd, L"dialog_files_chosen.bmp"));
        // The click and, before the worker can have run, a close request.
        d.GetDlgItem(IDC_UPLOAD).SendMessage(BM_CLICK);
        d.SendMessage(WM_CLOSE);
        EXPECT_TRUE(d.Session().Busy());
        for (int id : {IDC_CHOOSE_IMAGE, IDC_CHOOSE_HEADER, IDC_UPLOAD}) {
          EXPECT_FALSE(Enabled(d, id)) << id;
        }
        EXPECT_FALSE(PreviewEnabled(d)) << "the worker may write the held header";
      }),
      [](ScriptedDialog& d) { return d.Session().Steps() > 0; },  // erasing
      Do([&](ScriptedDialog& d) {
        EXPECT_TRUE(lumetra::test::SaveScreenshot(d.m_hWnd, L"dialog_uploading.bmp"));
        for (auto [message, wParam] : {std::pair<UINT, WPARAM>{WM_CLOSE, 0},
                                       {WM_COMMAND, IDOK},
                                       {WM_COMMAND, IDCANCEL},
                                       {WM_SYSCOMMAND, SC_CLOSE}}) {
          d.SendMessage(message, wParam);
        }
        EXPECT_TRUE(d.Session().Busy()) << "the upload went on";
        EXPECT_EQ(d.SendMessage(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE)
            << "no log-off or restart while the flash is written";
        stepsWhenAboutOpened = d.Session().Steps();
        d.PostMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
      }),
      [&](ScriptedDialog& d) {
        const auto found = lumetra::test::WindowsWithCaption(
            ::GetCurrentProcessId(), TableText(lumetra::kTextVersionInformation));
        if (found.empty()) return false;
        about = found.front();
        EXPECT_EQ(::GetWindow(about, GW_OWNER), d.m_hWnd);
        return true;
      },
      // The worker goes on while the About box is open; its modal loop serves the worker.
      [&](ScriptedDialog& d) { return d.Session().Steps() > stepsWhenAboutOpened; },
      Do([&](ScriptedDialog&) { lumetra::test::Press(about, IDOK); }),
  };
  for (const Step& step : Completion(lumetra::kTextUploadComplete, MB_ICONINFORMATION,
                                     lumetra::kTextComplete, L"dialog_upload_complete.bmp")) {
    steps.push_back(step);
  }
  steps.push_back(Do([&](ScriptedDialog&) {
    EXPECT_TRUE(projector_.State().committed);
    // Enter once too often after the box: the header's file dialog, cancelled.
    PressEnter();
  }));
  steps.push_back([](ScriptedDialog& d) { return d.requests.size() == 3; });
  steps.push_back(Do([](ScriptedDialog& d) {
    EXPECT_FALSE(d.Session().Busy()) << "no second upload";
    EXPECT_TRUE(::IsWindowVisible(d.m_hWnd));
  }));
  // The next upload with the same files, without choosing them again.
  steps.push_back(Click(IDC_UPLOAD));
  steps.push_back([](ScriptedDialog& d) { return d.Session().Busy(); });
  for (const Step& step :
       Completion(lumetra::kTextUploadComplete, MB_ICONINFORMATION, lumetra::kTextComplete)) {
    steps.push_back(step);
  }
  steps.push_back(Do([](ScriptedDialog& d) { d.PostMessage(WM_CLOSE); }));
  EXPECT_EQ(Run(steps), IDCANCEL);

  EXPECT_EQ(dlg_.requests.size(), 3u) << "the second upload chose no file";
  EXPECT_TRUE(projector_.Deviations().empty());
  const auto logo = sim::DecodeLogo(projector_.State());
  ASSERT_TRUE(logo.has_value());
  EXPECT_EQ(logo->defect, lumetra::LogoDefect::kNone) << logo->reason;
  EXPECT_EQ(logo->picture, picture);
}

// A worker that cannot be started: told in words that fit (not the cable's advice), and the
// dialog stays ready to try again, nothing disabled and nothing busy.
TEST_F(DialogUpload, AWorkerThatCannotStartIsToldAndTheDialogStaysReady) {
  dlg_.answers = {File("sample.oph", lumetra::test::SampleHeaderFile(2)),
                  File("logo.bmp", lumetra::test::BitmapFile(800, 600))};
  dlg_.workerFails = true;
  Run({Click(IDC_CHOOSE_HEADER), Click(IDC_CHOOSE_IMAGE), Click(IDC_UPLOAD),
       ExpectMessage(lumetra::kTextCannotStartUpload, MB_ICONERROR,
                     [](ScriptedDialog& d) { EXPECT_FALSE(d.Session().Busy()); }),
       [](ScriptedDialog& d) { return ::IsWindowEnabled(d.m_hWnd) != FALSE; },
       Do([](ScriptedDialog& d) {
         for (int id : {IDC_CHOOSE_IMAGE, IDC_CHOOSE_HEADER, IDC_UPLOAD}) {
           EXPECT_TRUE(Enabled(d, id)) << id;
         }
         EXPECT_TRUE(PreviewEnabled(d));
         EXPECT_EQ(d.SendMessage(WM_QUERYENDSESSION), TRUE) << "nothing is written";
         d.PostMessage(WM_CLOSE);
       })});
  EXPECT_FALSE(projector_.State().committed);
}

}  // namespace
