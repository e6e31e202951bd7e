// The two file choices of the main dialog on its real windows: what the user sees after each
// outcome, the Upload rule, cancelling, a file that cannot be opened after a good one, long
// paths, how often a file is read, files dropped on the dialog (also while a question is open)
// or handed over by a second copy of the program, and where the focus goes when a focused
// button is disabled.
#include <windows.h>
// after windows.h, which they need
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/logo_header.h"
#include "engine/logo_header_writer.h"
#include "dialog/lumetra_app.h"
#include "dialog/resource.h"
#include "dialog/single_copy.h"
#include "tests/case_table.h"
#include "tests/dialog/dialog_script.h"
#include "tests/dialog/dialog_fixtures.h"

namespace {

using namespace lumetra::test;
using lumetra::HeldFile;
using lumetra::TableText;

const std::wstring kHeaderLine = L"LOGO Header File\tFormat : ";
const std::wstring kImageLine = L"Image File\t\tFormat : ";

bool UploadEnabled(const ScriptedDialog& dlg) {
  return ::IsWindowEnabled(dlg.GetDlgItem(IDC_UPLOAD).m_hWnd) != FALSE;
}

std::vector<std::uint8_t> Held(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

enum class Kind { kHeader, kImage };

struct ChoiceCase {
  const char* name;
  Kind kind;
  std::vector<std::uint8_t> bytes;
  bool exists;             // false: the path names no file
  DWORD heldFor;           // another program has it open for this, sharing everything; 0: none
  const wchar_t* verdict;  // nullptr: the status line carries none
  UINT messageId;          // 0: no message
  UINT style;
  bool asked;  // a picture the library reads: the question to convert it comes first, answered No
};

std::vector<std::uint8_t> BadMagicHeader() {
  std::vector<std::uint8_t> bytes = lumetra::test::SampleHeaderFile(0);
  bytes[3] = lumetra::ScrambleHeaderByte('N');
  return bytes;
}

// The sample header with its end address in place of the sample's.
std::vector<std::uint8_t> HeaderEndingAt(std::uint32_t endAddress) {
  std::vector<std::uint8_t> bytes = lumetra::test::SampleHeaderFile(0);
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[lumetra::kOffsetEndAddress + i] =
        lumetra::ScrambleHeaderByte(static_cast<std::uint8_t>(endAddress >> (8 * i)));
  }
  return bytes;
}

const ChoiceCase kChoiceCases[] = {
    {"GoodHeader", Kind::kHeader, lumetra::test::SampleHeaderFile(2), true, 0, L"OK", 0, 0, false},
    {"HeaderWithWrongMagic", Kind::kHeader, BadMagicHeader(), true, 0, L"Illegal",
     lumetra::kTextBadFormat, MB_ICONERROR, false},
    // Recognised, but its wait count would keep an upload busy for good.
    {"HeaderWaitingOverAnHour", Kind::kHeader,
     lumetra::test::SampleHeaderFile(lumetra::kMaxWaitCount + 1), true, 0, L"Illegal",
     lumetra::kTextBadFormat, MB_ICONERROR, false},
    // Frames carry 24-bit addresses: the end is the first address past the area.
    {"HeaderEndingAtTheFramesLimit", Kind::kHeader, HeaderEndingAt(0x1000000), true, 0, L"OK", 0, 0,
     false},
    {"HeaderEndingPastTheFramesLimit", Kind::kHeader, HeaderEndingAt(0x1000001), true, 0,
     L"Illegal", lumetra::kTextBadFormat, MB_ICONERROR, false},
    {"EmptyHeaderFile",
     Kind::kHeader,
     {},
     true,
     0,
     L"Illegal",
     lumetra::kTextBadFormat,
     MB_ICONERROR,
     false},
    {"MissingHeaderFile",
     Kind::kHeader,
     {},
     false,
     0,
     nullptr,
     lumetra::kTextCannotOpen,
     MB_OK,
     false},
    // A file another program reads can be chosen beside it; one it may be writing cannot.
    {"HeaderReadElsewhere", Kind::kHeader, lumetra::test::SampleHeaderFile(2), true, GENERIC_READ,
     L"OK", 0, 0, false},
    {"HeaderWrittenElsewhere", Kind::kHeader, lumetra::test::SampleHeaderFile(2), true,
     GENERIC_WRITE, nullptr, lumetra::kTextCannotOpen, MB_OK, false},
    {"GoodImage", Kind::kImage, lumetra::test::BitmapFile(640, 480), true, 0, L"OK", 0, 0, false},
    // Declined in the question: refused without a second box.
    {"ImageTooNarrow", Kind::kImage, lumetra::test::BitmapFile(639, 480), true, 0, L"Illegal", 0, 0,
     true},
    {"MissingImageFile",
     Kind::kImage,
     {},
     false,
     0,
     nullptr,
     lumetra::kTextCannotOpen,
     MB_OK,
     false},
    {"ImageReadElsewhere", Kind::kImage, lumetra::test::BitmapFile(640, 480), true, GENERIC_READ,
     L"OK", 0, 0, false},
    {"ImageWrittenElsewhere", Kind::kImage, lumetra::test::BitmapFile(640, 480), true,
     GENERIC_WRITE, nullptr, lumetra::kTextCannotOpen, MB_OK, false},
};

class FileChoice : public DialogScript, public lumetra::test::WithCase<ChoiceCase> {};

CASE_TEST(Outcomes, FileChoice, ShowsThePathTheVerdictAndTheMessage, kChoiceCases) {
  const ChoiceCase& c = GetParam();
  const bool header = c.kind == Kind::kHeader;
  const std::string name = header ? "chosen.oph" : "chosen.bmp";
  const std::wstring path = c.exists ? File(name, c.bytes) : MissingFile(name);
  HANDLE other = INVALID_HANDLE_VALUE;
  if (c.heldFor != 0) {
    other = ::CreateFileW(path.c_str(), c.heldFor, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
  }
  theApp.m_strProgramDir = L"C:\\Program Files\\Lumetra";
  dlg_.answers = {path};
  const int edit = header ? IDC_HEADER_PATH : IDC_IMAGE_PATH;
  const int status = header ? IDC_HEADER_STATUS : IDC_IMAGE_STATUS;
  const std::wstring line = header ? kHeaderLine : kImageLine;

  std::vector<Step> steps{Click(header ? IDC_CHOOSE_HEADER : IDC_CHOOSE_IMAGE)};
  if (c.asked) steps.push_back(AnswerQuestion(IDNO));
  if (c.messageId != 0) {
    steps.push_back(ExpectMessage(c.messageId, c.style, [&](ScriptedDialog& dlg) {
      // The box comes last: everything else is in place while it is open.
      EXPECT_EQ(TextOf(dlg, status), line + (c.verdict ? c.verdict : L""));
      EXPECT_FALSE(UploadEnabled(dlg));
    }));
  } else {
    steps.push_back(ExpectNoMessage());
  }
  steps.push_back(Do([&](ScriptedDialog& dlg) {
    EXPECT_EQ(TextOf(dlg, edit), path);
    DWORD start = 1;
    DWORD end = 1;
    dlg.GetDlgItem(edit).SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                     reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, path.size()) << "the whole path is selected";
    EXPECT_EQ(TextOf(dlg, status), line + (c.verdict ? c.verdict : L""));
    EXPECT_FALSE(UploadEnabled(dlg)) << "the other file is not chosen";

    const bool good = c.verdict != nullptr && std::wstring(c.verdict) == L"OK";
    const std::vector<std::uint8_t> expected = !c.verdict ? std::vector<std::uint8_t>{}
                                               : header   ? lumetra::ScrambleHeader(c.bytes)
                                                          : c.bytes;
    if (header) {
      EXPECT_EQ(dlg.Session().Valid(HeldFile::kHeader), good);
      EXPECT_EQ(Held(dlg.Session().Held(HeldFile::kHeader)), expected);
      EXPECT_EQ(dlg.Session().Held(HeldFile::kHeader).size(), expected.size());
    } else {
      EXPECT_EQ(dlg.Session().Valid(HeldFile::kImage), good);
      EXPECT_EQ(Held(dlg.Session().Held(HeldFile::kImage)), expected);
      EXPECT_EQ(dlg.Session().Held(HeldFile::kImage).size(), expected.size());
    }

    ASSERT_EQ(dlg.requests.size(), 1u);
    const FileDialogRequest& asked = dlg.requests.front();
    const UINT filterId = header ? lumetra::kTextHeaderFilter : lumetra::kTextImageFilter;
    const UINT patternId = header ? lumetra::kTextHeaderPattern : lumetra::kTextImagePattern;
    std::vector<std::wstring> filter{TableText(filterId), TableText(patternId)};
    if (!header) {
      // Any picture after the bitmaps.
      for (UINT id : {lumetra::kTextPictureFilter, lumetra::kTextPicturePattern,
                      lumetra::kTextAllFilesFilter, lumetra::kTextAllFilesPattern}) {
        filter.push_back(TableText(id));
      }
    }
    EXPECT_EQ(asked.filter, filter);
    // Without "*.": the dialog appends it to a name typed without an extension.
    EXPECT_EQ(asked.defaultExtension, header ? L"oph" : L"bmp");
    EXPECT_EQ(asked.initialFile, L"");
    EXPECT_EQ(asked.initialDir, L"C:\\Program Files\\Lumetra");
    EXPECT_EQ(asked.flags & ~DWORD{OFN_EXPLORER},
              DWORD{OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING});
    EXPECT_EQ(asked.title,
              TableText(header ? lumetra::kTextChooseHeaderTitle : lumetra::kTextChooseImageTitle));
    // The image dialog opens on every picture it reads, not on the bitmaps alone.
    EXPECT_EQ(asked.filterIndex, header ? 1u : 2u);
    dlg.PostMessage(WM_CLOSE);
  }));
  Run(steps);
  if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
}

// Both files good, chosen in either order: Upload is enabled by the second choice only.
struct OrderCase {
  const char* name;
  bool headerFirst;
};

constexpr OrderCase kOrderCases[] = {{"HeaderFirst", true}, {"ImageFirst", false}};

class UploadRule : public DialogScript, public lumetra::test::WithCase<OrderCase> {};

CASE_TEST(Orders, UploadRule, EnablesUploadOnceBothFilesAreGood, kOrderCases) {
  const bool headerFirst = GetParam().headerFirst;
  const std::wstring header = File("good.oph", lumetra::test::SampleHeaderFile(2));
  const std::wstring image = File("good.bmp", lumetra::test::BitmapFile(800, 600));
  dlg_.answers = {headerFirst ? header : image, headerFirst ? image : header};
  Run({Click(headerFirst ? IDC_CHOOSE_HEADER : IDC_CHOOSE_IMAGE), ExpectNoMessage(),
       Do([](ScriptedDialog& d) { EXPECT_FALSE(UploadEnabled(d)); }),
       Click(headerFirst ? IDC_CHOOSE_IMAGE : IDC_CHOOSE_HEADER), ExpectNoMessage(),
       Do([](ScriptedDialog& d) {
         EXPECT_TRUE(d.Session().Valid(HeldFile::kHeader) && d.Session().Valid(HeldFile::kImage));
         EXPECT_TRUE(UploadEnabled(d));
         d.PostMessage(WM_CLOSE);
       })});
}

// Both good; a cancelled file dialog changes nothing, and a file that cannot be opened then
// takes away what was held of its kind and the Upload button.
TEST_F(DialogScript, CancelKeepsEverythingAndAnUnopenableFileDisablesUpload) {
  const std::wstring header = File("good.oph", lumetra::test::SampleHeaderFile(2));
  const std::wstring image = File("good.bmp", lumetra::test::BitmapFile(640, 480));
  const std::wstring missingHeader = MissingFile("gone.oph");
  const std::wstring missingImage = MissingFile("gone.bmp");
  dlg_.answers = {header, image, std::nullopt, std::nullopt, missingHeader, header, missingImage};
  const BYTE* heldHeader = nullptr;
  const BYTE* heldImage = nullptr;
  Run({
      Click(IDC_CHOOSE_HEADER),
      Click(IDC_CHOOSE_IMAGE),
      Do([&](ScriptedDialog& d) {
        ASSERT_TRUE(UploadEnabled(d));
        heldHeader = d.Session().Held(HeldFile::kHeader).data();
        heldImage = d.Session().Held(HeldFile::kImage).data();
      }),
      Click(IDC_CHOOSE_HEADER),  // cancelled
      Click(IDC_CHOOSE_IMAGE),   // cancelled
      ExpectNoMessage(),
      Do([&](ScriptedDialog& d) {
        EXPECT_EQ(d.requests.size(), 4u);
        EXPECT_EQ(TextOf(d, IDC_HEADER_PATH), header);
        EXPECT_EQ(TextOf(d, IDC_IMAGE_PATH), image);
        EXPECT_EQ(TextOf(d, IDC_HEADER_STATUS), kHeaderLine + L"OK");
        EXPECT_EQ(TextOf(d, IDC_IMAGE_STATUS), kImageLine + L"OK");
        EXPECT_EQ(d.Session().Held(HeldFile::kHeader).data(), heldHeader);
        EXPECT_EQ(d.Session().Held(HeldFile::kImage).data(), heldImage);
        EXPECT_TRUE(d.Session().Valid(HeldFile::kHeader) && d.Session().Valid(HeldFile::kImage));
        EXPECT_TRUE(UploadEnabled(d));
      }),
      Click(IDC_CHOOSE_HEADER),  // missing
      ExpectMessage(lumetra::kTextCannotOpen, MB_OK),
      Do([&](ScriptedDialog& d) {
        EXPECT_EQ(TextOf(d, IDC_HEADER_PATH), missingHeader);
        EXPECT_EQ(TextOf(d, IDC_HEADER_STATUS), kHeaderLine);
        EXPECT_EQ(d.Session().Held(HeldFile::kHeader).data(), nullptr);
        EXPECT_EQ(d.Session().Held(HeldFile::kHeader).size(), 0u);
        EXPECT_FALSE(d.Session().Valid(HeldFile::kHeader));
        EXPECT_FALSE(UploadEnabled(d));
        EXPECT_TRUE(d.Session().Valid(HeldFile::kImage)) << "the image is not touched";
      }),
      Click(IDC_CHOOSE_HEADER),  // good again
      Do([](ScriptedDialog& d) { EXPECT_TRUE(UploadEnabled(d)); }),
      Click(IDC_CHOOSE_IMAGE),  // missing
      ExpectMessage(lumetra::kTextCannotOpen, MB_OK),
      Do([&](ScriptedDialog& d) {
        EXPECT_EQ(TextOf(d, IDC_IMAGE_PATH), missingImage);
        EXPECT_EQ(TextOf(d, IDC_IMAGE_STATUS), kImageLine);
        EXPECT_EQ(d.Session().Held(HeldFile::kImage).data(), nullptr);
        EXPECT_EQ(d.Session().Held(HeldFile::kImage).size(), 0u);
        EXPECT_FALSE(UploadEnabled(d));
        d.PostMessage(WM_CLOSE);
      }),
  });
}

// A path of 300 characters, longer than the old 260-character limit, comes back whole.
TEST_F(DialogScript, PathLongerThanMaxPathIsChosenWhole) {
  const std::size_t base = MissingFile("").size();
  const std::string folder(300 - base - std::string("\\long.oph").size(), 'd');
  std::filesystem::create_directories(std::filesystem::path(MissingFile(folder)));
  const std::vector<std::uint8_t> bytes = lumetra::test::SampleHeaderFile(2);
  const std::wstring path = File(folder + "\\long.oph", bytes);
  ASSERT_EQ(path.size(), 300u);
  dlg_.answers = {path};
  Run({Click(IDC_CHOOSE_HEADER), ExpectNoMessage(), Do([&](ScriptedDialog& d) {
         EXPECT_EQ(TextOf(d, IDC_HEADER_PATH), path);
         EXPECT_EQ(TextOf(d, IDC_HEADER_STATUS), kHeaderLine + L"OK");
         EXPECT_EQ(Held(d.Session().Held(HeldFile::kHeader)), lumetra::ScrambleHeader(bytes));
         d.PostMessage(WM_CLOSE);
       })});
}

// Counts this program's calls of ReadFile while it lives, through its import of the function.
class ReadFileCounter {
 public:
  ReadFileCounter() {
    auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const auto readFile = reinterpret_cast<ULONG_PTR>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "ReadFile"));
    for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         dll->Name != 0; ++dll) {
      for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
           slot->u1.Function != 0; ++slot) {
        if (slot->u1.Function == readFile) slot_ = &slot->u1.Function;
      }
    }
    if (slot_ != nullptr) {
      original_ = *slot_;
      Patch(reinterpret_cast<ULONG_PTR>(&Counting));
    }
  }
  ~ReadFileCounter() {
    if (slot_ != nullptr) Patch(original_);
  }
  ReadFileCounter(const ReadFileCounter&) = delete;
  ReadFileCounter& operator=(const ReadFileCounter&) = delete;

  bool Installed() const { return slot_ != nullptr; }
  static inline std::atomic<long> calls = 0;

 private:
  static BOOL WINAPI Counting(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read,
                              LPOVERLAPPED overlapped) {
    ++calls;
    return reinterpret_cast<decltype(&::ReadFile)>(original_)(file, buffer, count, read,
                                                              overlapped);
  }
  void Patch(ULONG_PTR value) {
    DWORD old = 0;
    ::VirtualProtect(slot_, sizeof(*slot_), PAGE_READWRITE, &old);
    *slot_ = value;
    ::VirtualProtect(slot_, sizeof(*slot_), old, &old);
  }

  decltype(IMAGE_THUNK_DATA{}.u1.Function) * slot_ = nullptr;
  static inline ULONG_PTR original_ = 0;
};

// A file of a megabyte is one read, not one per byte that keeps the window frozen.
TEST_F(DialogScript, EachChosenFileIsReadInOneCall) {
  std::vector<std::uint8_t> header = lumetra::test::SampleHeaderFile(2);
  header.resize(1 << 20, lumetra::ScrambleHeaderByte(0));
  const std::vector<std::uint8_t> image = lumetra::test::BitmapFile(640, 480);
  dlg_.answers = {File("big.oph", header), File("logo.bmp", image)};
  ReadFileCounter counter;
  ASSERT_TRUE(counter.Installed());
  long before = 0;
  const auto readsSince = [&before] {
    const long now = ReadFileCounter::calls;
    return now - std::exchange(before, now);
  };
  Run({Do([&](ScriptedDialog&) { before = ReadFileCounter::calls; }), Click(IDC_CHOOSE_HEADER),
       ExpectNoMessage(), Do([&](ScriptedDialog& d) {
         EXPECT_EQ(Held(d.Session().Held(HeldFile::kHeader)), lumetra::ScrambleHeader(header));
         EXPECT_EQ(readsSince(), 1);
       }),
       Click(IDC_CHOOSE_IMAGE), ExpectNoMessage(), Do([&](ScriptedDialog& d) {
         EXPECT_EQ(Held(d.Session().Held(HeldFile::kImage)), image);
         EXPECT_EQ(readsSince(), 1);
         EXPECT_TRUE(UploadEnabled(d));
         d.PostMessage(WM_CLOSE);
       })});
}

// A real HDROP, as the shell hands it over: a DROPFILES block in global memory with the wide
// paths after it, each ended by a null, the list by one more. The receiver frees it.
HDROP DropOf(const std::vector<std::wstring>& paths) {
  std::wstring list;
  for (const std::wstring& path : paths) {
    list += path;
    list.push_back(L'\0');
  }
  list.push_back(L'\0');
  const std::size_t bytes = list.size() * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + bytes);
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES), list.data(), bytes);
  ::GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

Step Drop(std::vector<std::wstring> paths) {
  return Do([paths = std::move(paths)](ScriptedDialog& d) {
    d.PostMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(paths)));
  });
}

// The files of a drop case: a name, its bytes (none: the name names no file) and the box it
// lands in, by its name and content.
struct DropFile {
  const char* name;
  std::optional<std::vector<std::uint8_t>> bytes;
  Kind lands;
};

const DropFile kHeaderFile{"dropped.oph", lumetra::test::SampleHeaderFile(2), Kind::kHeader};
const DropFile kImageFile{"dropped.bmp", lumetra::test::BitmapFile(640, 480), Kind::kImage};

struct DropCase {
  const char* name;
  std::vector<DropFile> files;
  const wchar_t* headerVerdict;  // nullptr: no header chosen
  const wchar_t* imageVerdict;   // nullptr: no image chosen
  UINT messageId;
  UINT style;
};

const DropCase kDropCases[] = {
    {"HeaderAndImage", {kHeaderFile, kImageFile}, L"OK", L"OK", 0, 0},
    {"ImageAndHeader", {kImageFile, kHeaderFile}, L"OK", L"OK", 0, 0},
    {"HeaderAlone", {kHeaderFile}, L"OK", nullptr, 0, 0},
    // A header is told by its content whatever its name.
    {"HeaderOfAnotherName",
     {{"header.dat", lumetra::test::SampleHeaderFile(2), Kind::kHeader}},
     L"OK",
     nullptr,
     0,
     0},
    // Named as a header: refused as one, as its Choose button would refuse it.
    {"DamagedOphIsARefusedHeader",
     {{"wrong.OPH", BadMagicHeader(), Kind::kHeader}},
     L"Illegal",
     nullptr,
     lumetra::kTextBadFormat,
     MB_ICONERROR},
    {"MissingOphIsAHeaderThatCannotOpen",
     {{"gone.oph", std::nullopt, Kind::kHeader}},
     L"",
     nullptr,
     lumetra::kTextCannotOpen,
     MB_OK},
    // Neither a header's content nor its name: the image.
    {"UnrecognisedFileOfAnotherNameIsAnImage",
     {{"wrong.dat", BadMagicHeader(), Kind::kImage}},
     nullptr,
     L"Illegal",
     lumetra::kTextUnsupportedImage,
     MB_OK},
    {"MissingFileOfAnotherNameIsAnImage",
     {{"gone.bmp", std::nullopt, Kind::kImage}},
     nullptr,
     L"",
     lumetra::kTextCannotOpen,
     MB_OK},
    {"ThreeFilesAreNoChoice",
     {kHeaderFile, kImageFile, {"other.bmp", lumetra::test::BitmapFile(640, 480), Kind::kImage}},
     nullptr,
     nullptr,
     lumetra::kTextTooManyFiles,
     MB_OK},
};

class DroppedFiles : public DialogScript, public lumetra::test::WithCase<DropCase> {};

CASE_TEST(Drops, DroppedFiles, AreChosenByTheirNameAndContent, kDropCases) {
  const DropCase& c = GetParam();
  std::vector<std::wstring> paths;
  std::wstring headerPath;
  std::wstring imagePath;
  for (const DropFile& file : c.files) {
    paths.push_back(file.bytes ? File(file.name, *file.bytes) : MissingFile(file.name));
    (file.lands == Kind::kHeader ? headerPath : imagePath) = paths.back();
  }
  std::vector<Step> steps{Do([](ScriptedDialog& d) {
                            EXPECT_TRUE(::GetWindowLongW(d.m_hWnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)
                                << "the shell delivers no drops otherwise";
                          }),
                          Drop(paths)};
  steps.push_back(c.messageId != 0 ? ExpectMessage(c.messageId, c.style) : ExpectNoMessage());
  steps.push_back(Do([&](ScriptedDialog& d) {
    EXPECT_EQ(TextOf(d, IDC_HEADER_PATH), c.headerVerdict ? headerPath : L"");
    EXPECT_EQ(TextOf(d, IDC_IMAGE_PATH), c.imageVerdict ? imagePath : L"");
    EXPECT_EQ(TextOf(d, IDC_HEADER_STATUS),
              kHeaderLine + (c.headerVerdict ? c.headerVerdict : L""));
    EXPECT_EQ(TextOf(d, IDC_IMAGE_STATUS), kImageLine + (c.imageVerdict ? c.imageVerdict : L""));
    const bool both = c.headerVerdict && c.imageVerdict && std::wstring(c.headerVerdict) == L"OK" &&
                      std::wstring(c.imageVerdict) == L"OK";
    EXPECT_EQ(UploadEnabled(d), both);
    EXPECT_TRUE(d.requests.empty()) << "no file dialog";
    d.PostMessage(WM_CLOSE);
  }));
  Run(steps);
}

// A header refused or missing by its name takes away only the header: the image held stays
// held and good, and the other way round.
TEST_F(DialogScript, ARefusalByNameKeepsWhatIsHeldOfTheOtherKind) {
  const std::wstring image = File("good.bmp", lumetra::test::BitmapFile(640, 480));
  const std::wstring header = File("good.oph", lumetra::test::SampleHeaderFile(2));
  const std::wstring damaged = File("damaged.oph", BadMagicHeader());
  Run({Drop({image}), ExpectNoMessage(), Drop({MissingFile("gone.oph")}),
       ExpectMessage(lumetra::kTextCannotOpen, MB_OK), Drop({damaged}),
       ExpectMessage(lumetra::kTextBadFormat, MB_ICONERROR), Do([&](ScriptedDialog& d) {
         EXPECT_EQ(TextOf(d, IDC_IMAGE_PATH), image);
         EXPECT_EQ(TextOf(d, IDC_IMAGE_STATUS), kImageLine + L"OK");
         EXPECT_TRUE(d.Session().Valid(HeldFile::kImage));
         EXPECT_EQ(TextOf(d, IDC_HEADER_PATH), damaged);
       }),
       Drop({header}), Drop({MissingFile("gone.bmp")}),
       ExpectMessage(lumetra::kTextCannotOpen, MB_OK), Do([&](ScriptedDialog& d) {
         EXPECT_TRUE(d.Session().Valid(HeldFile::kHeader)) << "the header stays";
         EXPECT_EQ(TextOf(d, IDC_HEADER_STATUS), kHeaderLine + L"OK");
         EXPECT_FALSE(d.Session().Valid(HeldFile::kImage));
         d.PostMessage(WM_CLOSE);
       })});
}

// As the Choose buttons are, drops are off while an upload runs.
TEST_F(DialogScript, DropWhileUploadingChangesNothing) {
  const std::wstring header = File("dropped.oph", lumetra::test::SampleHeaderFile(2));
  Run({Do([](ScriptedDialog& d) { d.Session().BeginUpload(); }), Drop({header}), ExpectNoMessage(),
       Do([](ScriptedDialog& d) {
         EXPECT_EQ(TextOf(d, IDC_HEADER_PATH), L"");
         EXPECT_EQ(d.Session().Held(HeldFile::kHeader).data(), nullptr);
         EXPECT_FALSE(d.Session().Valid(HeldFile::kHeader));
         d.Session().EndUpload();
       }),
       Drop({header}), ExpectNoMessage(), Do([&](ScriptedDialog& d) {
         EXPECT_EQ(TextOf(d, IDC_HEADER_PATH), header) << "the same drop once idle";
         EXPECT_TRUE(d.Session().Valid(HeldFile::kHeader));
         d.PostMessage(WM_CLOSE);
       })});
}

// What a second copy of the program hands over is taken as if dropped once the dialog is idle,
// and refused with a message while an upload runs.
TEST_F(DialogScript, FilesHandedOverByASecondCopyAreTakenAsIfDropped) {
  const std::wstring header = File("handed.oph", lumetra::test::SampleHeaderFile(2));
  const std::wstring image = File("handed.bmp", lumetra::test::BitmapFile(640, 480));
  // As the second copy hands them: from another thread, waiting for the dialog's answer.
  std::future<bool> handed;
  const auto handOver = [&](std::vector<std::wstring> files) {
    handed = std::async(std::launch::async, [files] { return HandFilesToRunningCopy(files); });
  };
  Run({Do([&](ScriptedDialog& d) {
         d.Session().BeginUpload();
         handOver({header});
       }),
       ExpectMessage(lumetra::kTextBusyWithUpload, MB_OK), Do([&](ScriptedDialog& d) {
         EXPECT_TRUE(handed.get());
         EXPECT_EQ(TextOf(d, IDC_HEADER_PATH), L"");
         EXPECT_FALSE(d.Session().Valid(HeldFile::kHeader));
         d.Session().EndUpload();
         handOver({image, header});
       }),
       [&](ScriptedDialog& d) { return UploadEnabled(d); }, ExpectNoMessage(),
       Do([&](ScriptedDialog& d) {
         EXPECT_TRUE(handed.get());
         EXPECT_EQ(TextOf(d, IDC_HEADER_PATH), header);
         EXPECT_EQ(TextOf(d, IDC_IMAGE_PATH), image);
         EXPECT_TRUE(d.requests.empty()) << "no file dialog";
         d.PostMessage(WM_CLOSE);
       })});
}

// The focused Upload button disabled by a refused file hands the focus to the header's Choose
// button, so that Enter presses that rather than ending the program.
TEST_F(DialogScript, FocusLeavesAButtonThatBecomesDisabled) {
  dlg_.answers = {File("good.oph", lumetra::test::SampleHeaderFile(2)),
                  File("good.bmp", lumetra::test::BitmapFile(640, 480)), std::nullopt};
  const std::wstring refused = File("narrow.bmp", lumetra::test::BitmapFile(639, 480));
  HWND upload = nullptr;
  Run({Click(IDC_CHOOSE_HEADER), Click(IDC_CHOOSE_IMAGE), Do([&](ScriptedDialog& d) {
         upload = d.GetDlgItem(IDC_UPLOAD).m_hWnd;
         d.SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(upload), TRUE);
         ASSERT_EQ(::GetFocus(), upload);
       }),
       // The library reads it: the question to convert it comes first, answered No.
       Drop({refused}), AnswerQuestion(IDNO),
       [&](ScriptedDialog& d) { return ::GetFocus() != nullptr && ::IsWindowEnabled(d.m_hWnd); },
       ExpectNoMessage(), Do([&](ScriptedDialog& d) {
         EXPECT_FALSE(UploadEnabled(d));
         EXPECT_EQ(::GetFocus(), d.GetDlgItem(IDC_CHOOSE_HEADER).m_hWnd);
         PressEnter();
       }),
       [&](ScriptedDialog& d) { return d.requests.size() == 3; },  // the header's file dialog
       Do([&](ScriptedDialog& d) {
         EXPECT_TRUE(::IsWindowVisible(d.m_hWnd)) << "Enter did not end the dialog";
         d.PostMessage(WM_CLOSE);
       })});
}

// A file dropped while a question is open waits for it and for the preview its Yes brings:
// the answer holds the picture it asked about, and then the dropped file replaces it.
TEST_F(DialogScript, AFileDroppedDuringAQuestionIsChosenAfterIt) {
  const std::wstring narrow = File("narrow.bmp", lumetra::test::BitmapFile(639, 480));
  const std::vector<std::uint8_t> droppedBytes = lumetra::test::BitmapFile(640, 480);
  const std::wstring dropped = File("dropped.bmp", droppedBytes);
  dlg_.answers = {File("good.oph", lumetra::test::SampleHeaderFile(2))};
  // The dialog's open window that holds the control.
  const auto boxWith = [](const ScriptedDialog& d, int id) {
    for (HWND box : OwnedDialogs(d)) {
      if (::GetDlgItem(box, id) != nullptr) return box;
    }
    return HWND{nullptr};
  };
  Run({Click(IDC_CHOOSE_HEADER), Drop({narrow}),
       [&](ScriptedDialog& d) { return boxWith(d, IDYES) != nullptr; }, Drop({dropped}),
       Do([&](ScriptedDialog& d) {
         EXPECT_EQ(TextOf(d, IDC_IMAGE_PATH), narrow) << "nothing is chosen inside a box";
       }),
       AnswerQuestion(IDYES),
       [&](ScriptedDialog& d) {
         const HWND preview = boxWith(d, IDC_PREVIEW_LINE);
         if (preview == nullptr) return false;
         EXPECT_EQ(TextOf(d, IDC_IMAGE_PATH), narrow)
             << "the preview is of the picture asked about";
         lumetra::test::Press(preview, IDOK);
         return true;
       },
       [&](ScriptedDialog& d) { return TextOf(d, IDC_IMAGE_PATH) == dropped; },
       Do([&](ScriptedDialog& d) {
         EXPECT_EQ(Held(d.Session().Held(HeldFile::kImage)), droppedBytes);
         EXPECT_EQ(TextOf(d, IDC_IMAGE_STATUS), kImageLine + L"OK");
         EXPECT_TRUE(UploadEnabled(d));
         d.PostMessage(WM_CLOSE);
       })});
}

}  // namespace
