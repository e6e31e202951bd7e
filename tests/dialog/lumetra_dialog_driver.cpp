// lumetra-dialog-driver PROGRAM HEADER IMAGE SHOTS_DIR
// Runs one upload through Lumetra_EN.exe's own windows, as a user at the display would: chooses
// the header and the image in the file-open dialogs, presses Upload, waits for the completion
// message, answers it and closes the program. Prints the message, saves files_chosen.bmp,
// uploading.bmp and upload_complete.bmp in SHOTS_DIR, and exits 0 when the upload succeeded.
#include <cstdio>
#include <string>

#include "dialog/resource.h"
#include "texts/text_table.h"
#include "tests/dialog/loader_session.h"

namespace {

using namespace std::chrono_literals;

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text)
    narrow += c == L'\n' ? std::string("\\n") : std::string(1, static_cast<char>(c));
  return narrow;
}

int Fail(const char* what) {
  std::fprintf(stderr, "lumetra-dialog-driver: %s\n", what);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: lumetra-dialog-driver PROGRAM HEADER IMAGE SHOTS_DIR\n");
    return 64;
  }
  const std::wstring shots = argv[4];
  lumetra::test::LoaderSession session(argv[1]);
  if (session.WaitForDialog() == nullptr) return Fail("the program shows no main dialog");
  const std::pair<int, const wchar_t*> choices[] = {{IDC_CHOOSE_HEADER, argv[2]},
                                                    {IDC_CHOOSE_IMAGE, argv[3]}};
  for (const auto& [button, path] : choices) {
    if (!session.Choose(button, path)) return Fail("a file-open dialog did not take the file");
    if (auto refused = session.TakeMessage(500ms)) {
      std::printf("%s\n", Narrow(refused->text).c_str());
      session.Close();
      return 1;
    }
  }
  lumetra::test::SaveScreenshot(session.Dialog(), (shots + L"\\files_chosen.bmp").c_str());
  session.Press(IDC_UPLOAD);
  // A picture of the work under way, unless the upload ends before it starts erasing.
  if (lumetra::test::WaitUntil([&] {
        return session.ItemText(IDC_PERCENT) != L"0%" || session.MessageBoxWindow() != nullptr;
      }) &&
      session.MessageBoxWindow() == nullptr) {
    lumetra::test::SaveScreenshot(session.Dialog(), (shots + L"\\uploading.bmp").c_str());
  }
  const auto outcome = session.TakeMessage(120s, (shots + L"\\upload_complete.bmp").c_str());
  if (!outcome) return Fail("no completion message");
  std::printf("%s\n%s\n", Narrow(outcome->text).c_str(),
              Narrow(session.ItemText(IDC_UPLOAD_STATUS)).c_str());
  if (!session.Close()) return Fail("the program did not end");
  return outcome->text == lumetra::TableText(lumetra::kTextUploadComplete) ? 0 : 1;
}
