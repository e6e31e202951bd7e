// Lumetra_EN.exe end to end, as a user runs it: the program and the simulator build of
// Ovl_u.dll in a folder of their own, a virtual projector made by lumetra-cli.exe and named by
// LUMETRA_VIRTUAL_PROJECTOR, the sample files chosen in the real file-open dialogs, and the
// projector's saved state looked at after the program has ended.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logo/bitmap_layout.h"
#include "logo/bmp_writer.h"
#include "logo/logo_data.h"
#include "logo/picture.h"
#include "base/program_dir.h"
#include "dialog/resource.h"
#include "texts/fill_text.h"
#include "texts/text_table.h"
#include "sim/environment_projector.h"
#include "sim/logo_preview.h"
#include "sim/projector_state.h"
#include "tests/case_table.h"
#include "tests/picture/picture_files.h"
#include "tests/process_run.h"
#include "tests/temp_dir.h"
#include "tests/dialog/loader_session.h"
#include "tests/dialog/placement.h"
#include "tests/dialog/user_dpi.h"

namespace {

using namespace std::chrono_literals;
using lumetra::TableText;

std::wstring Here() {
  return lumetra::ProgramDir();
}

using ToolRun = lumetra::test::ProcessRun;

// lumetra-cli.exe from this folder, with what it printed on its standard output.
ToolRun Cli(const std::wstring& arguments) {
  return lumetra::test::RunProcess(L"\"" + Here() + L"\\lumetra-cli.exe\" " + arguments);
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The picture of a 24-bit bottom-up bitmap file.
lumetra::Picture PictureOf(const std::vector<std::uint8_t>& bmp) {
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 |
                                      bmp[at + 3] << 24);
  };
  lumetra::Picture picture{u32(18), u32(22), {}};
  const std::size_t stride = (picture.width * 3 + 3) / 4 * 4;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    const std::size_t row = u32(10) + (picture.height - 1 - y) * stride;
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = &bmp[row + 3 * x];
      picture.pixels.push_back({p[0], p[1], p[2]});
    }
  }
  return picture;
}

// The projector's saved flash holds the image's logo data, finalized, decoding to its picture.
void ExpectFlashHolds(const std::wstring& projector, const std::wstring& image) {
  sim::ProjectorState state;
  std::string error;
  ASSERT_TRUE(sim::LoadProjectorState(std::filesystem::path(projector).string(), state, error))
      << error;
  EXPECT_TRUE(state.committed);
  const std::vector<std::uint8_t> bmp = ReadAll(image);
  const lumetra::LogoData logo = lumetra::EncodeLogoData(bmp.data());
  ASSERT_TRUE(logo);
  EXPECT_EQ(state.logoLength, logo.bytes().size());
  const std::size_t at = state.model.logoAddress - state.model.layout.blockStarts.front();
  ASSERT_GE(state.flash.size(), at + logo.bytes().size());
  EXPECT_TRUE(std::equal(logo.bytes().begin(), logo.bytes().end(),
                         state.flash.begin() + static_cast<std::ptrdiff_t>(at)));
  const auto decoded = sim::DecodeLogo(state);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->picture, PictureOf(bmp));
}

class EndToEnd : public testing::Test {
 protected:
  // A test that stops early leaves no projector named for the next.
  void TearDown() override { ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", nullptr); }

  // As the file dialog wants it: backslashes only (a test's name may hold a slash).
  std::wstring Dir(const char* name) const {
    return (temp_.path() / name).make_preferred().wstring();
  }
  std::wstring Sample(const wchar_t* name) const { return Here() + L"\\" + name; }

  // A virtual projector's state made by the tool; extra options for init.
  std::wstring Projector(std::wstring_view options = {}) {
    const std::wstring dir = Dir("projector");
    EXPECT_EQ(Cli(L"virtual-projector init \"" + dir + L"\" " + std::wstring(options)).code, 0u);
    return dir;
  }

  // The sample files chosen and uploaded: the completion box, left open; nullptr when
  // something before it failed.
  HWND SampleUploadsToItsBox(lumetra::test::LoaderSession& session) {
    if (session.WaitForDialog() == nullptr ||
        !session.Choose(IDC_CHOOSE_HEADER, Sample(L"sample.oph")) ||
        !session.Choose(IDC_CHOOSE_IMAGE, Sample(L"logo.bmp")) ||
        !lumetra::test::WaitUntil([&] { return session.ItemEnabled(IDC_UPLOAD); }, 5s)) {
      return nullptr;
    }
    session.Press(IDC_UPLOAD);
    HWND box = nullptr;
    lumetra::test::WaitUntil([&] { return (box = session.MessageBoxWindow()) != nullptr; }, 60s);
    if (box != nullptr) {
      EXPECT_EQ(lumetra::test::ReadMessageBox(box).text, TableText(lumetra::kTextUploadComplete));
    }
    return box;
  }

  // No box of the program opens for a while.
  static bool NoBoxOpens(const lumetra::test::LoaderSession& session,
                         std::chrono::milliseconds wait) {
    return !lumetra::test::WaitUntil([&] { return session.MessageBoxWindow() != nullptr; }, wait);
  }

  // One run of the program with the variable set to projector (or unset): chooses the files,
  // answers the question they bring with the button given (0: none comes), uploads the given
  // number of times and closes; the completion messages' texts.
  std::vector<std::wstring> Run(const std::optional<std::wstring>& projector,
                                const std::wstring& header, const std::wstring& image,
                                int uploads = 1, int answer = 0) {
    ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR",
                              projector ? projector->c_str() : nullptr);
    std::vector<std::wstring> messages;
    lumetra::test::LoaderSession session(Here() + L"\\Lumetra_EN.exe");
    EXPECT_NE(session.WaitForDialog(), nullptr);
    if (session.Dialog() == nullptr) return messages;
    EXPECT_TRUE(session.Choose(IDC_CHOOSE_HEADER, header));
    EXPECT_TRUE(session.Choose(IDC_CHOOSE_IMAGE, image));
    if (answer != 0) {
      EXPECT_TRUE(session.Answer(answer, 30s).has_value()) << "no question";
    }
    EXPECT_EQ(session.ItemText(IDC_HEADER_PATH), header);
    EXPECT_EQ(session.ItemText(IDC_IMAGE_PATH), image);
    for (int i = 0; i < uploads; ++i) {
      EXPECT_TRUE(lumetra::test::WaitUntil([&] { return session.ItemEnabled(IDC_UPLOAD); }, 5s));
      session.Press(IDC_UPLOAD);
      const auto message = session.TakeMessage(60s);
      EXPECT_TRUE(message.has_value()) << "no completion message";
      if (!message) break;
      EXPECT_EQ(message->caption, lumetra::test::ProgramCaption());
      messages.push_back(message->text);
      EXPECT_TRUE(lumetra::test::WaitUntil([&] { return session.ItemEnabled(IDC_CHOOSE_HEADER); }));
      const UINT final = message->text == TableText(lumetra::kTextUploadComplete)
                             ? lumetra::kTextComplete
                             : lumetra::kTextAborting;
      EXPECT_EQ(session.ItemText(IDC_UPLOAD_STATUS),
                TableText(lumetra::kTextStatus) + TableText(final));
    }
    EXPECT_TRUE(session.Close());
    EXPECT_EQ(session.ExitCode(), 0u);
    return messages;
  }

  lumetra::test::TempDir temp_;
};

TEST_F(EndToEnd, SampleLogoUploadsTwiceWithoutChoosingAgainAndLandsInTheFlash) {
  const std::wstring projector = Projector();
  const std::wstring header = Sample(L"sample.oph");
  const std::wstring image = Sample(L"logo.bmp");
  EXPECT_EQ(Run(projector, header, image, 2),
            std::vector<std::wstring>(2, TableText(lumetra::kTextUploadComplete)));

  const ToolRun show = Cli(L"virtual-projector show \"" + projector + L"\"");
  EXPECT_EQ(show.code, 0u);
  EXPECT_NE(show.out.find("finalized"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("800 x 600"), std::string::npos) << show.out;

  ExpectFlashHolds(projector, image);
}

// lumetra-cli.exe without --virtual goes through the Ovl_u.dll beside it: here the simulator
// build, which plugs in the projector the variable names (its own emulated Ovl_u has none).
TEST_F(EndToEnd, CliUploadsThroughTheOvlUDllBesideIt) {
  const std::wstring projector = Projector();
  const std::wstring image = Sample(L"logo.bmp");
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", projector.c_str());
  const ToolRun upload = Cli(L"upload \"" + Sample(L"sample.oph") + L"\" \"" + image + L"\"");
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", nullptr);
  EXPECT_EQ(upload.code, 0u) << upload.out;
  EXPECT_NE(upload.out.find("Uploading is complete."), std::string::npos) << upload.out;
  ExpectFlashHolds(projector, image);
}

struct RefusalCase {
  const char* name;
  enum { kNone, kNowhere, kSample, kOtherModel } projector;
  bool smallArea;  // a header whose logo area cannot hold the sample logo: kept as it is
  UINT messageId;
};

const RefusalCase kRefusalCases[] = {
    {"NoProjector", RefusalCase::kNone, false, lumetra::kTextNoConnection},
    {"ProjectorDirectoryMissing", RefusalCase::kNowhere, false, lumetra::kTextNoConnection},
    {"OtherModel", RefusalCase::kOtherModel, false, lumetra::kTextDifferentModel},
    {"LogoTooLargeForTheArea", RefusalCase::kSample, true, lumetra::kTextTooLarge}};

class EndToEndRefusal : public EndToEnd, public lumetra::test::WithCase<RefusalCase> {};

CASE_TEST(Outcomes, EndToEndRefusal, EndsWithItsMessageAndLeavesTheFlashWithoutALogo,
          kRefusalCases) {
  const RefusalCase& c = GetParam();
  std::optional<std::wstring> projector;
  if (c.projector == RefusalCase::kNowhere) projector = Dir("no-such-projector");
  if (c.projector == RefusalCase::kSample) projector = Projector();
  if (c.projector == RefusalCase::kOtherModel) {
    projector = Projector(L"--model \"ORVEL LX-9000 Projector\"");
  }
  std::wstring header = Sample(L"sample.oph");
  if (c.smallArea) {
    header = Dir("small.oph");
    ASSERT_EQ(Cli(L"make-header \"" + header +
                  L"\" --model \"ORVEL LX-8100 Projector\" --mask 1 --address 0x100000 --wait 0 "
                  L"--end 0x101000 --blocks 0x100000")
                  .code,
              0u);
  }
  EXPECT_EQ(Run(projector, header, Sample(L"logo.bmp"), 1, c.smallArea ? IDNO : 0),
            std::vector<std::wstring>{TableText(c.messageId)});
  if (c.projector == RefusalCase::kSample || c.projector == RefusalCase::kOtherModel) {
    sim::ProjectorState state;
    std::string error;
    ASSERT_TRUE(sim::LoadProjectorState(std::filesystem::path(*projector).string(), state, error))
        << error;
    EXPECT_FALSE(state.committed);
  }
}

// Pictures the acceptance rule refuses, or a bitmap too rich for the logo area: the program
// asks, converts or fits, previews, and uploads what lumetra-cli convert --header makes of
// the same picture and header.
using lumetra::test::Bytes;

// Shading with a little noise, as a photograph gives: far too many runs for any logo area.
lumetra::Picture Photo(std::uint32_t width, std::uint32_t height) {
  lumetra::Picture p{width, height, {}};
  std::uint32_t seed = 1;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      seed = seed * 1103515245 + 12345;
      const auto n = static_cast<std::uint8_t>(seed >> 27);
      p.pixels.push_back({static_cast<std::uint8_t>(x * 255 / width + n / 2),
                          static_cast<std::uint8_t>(y * 255 / height),
                          static_cast<std::uint8_t>(n)});
    }
  }
  return p;
}

Bytes Rgb(const lumetra::Picture& p) {
  Bytes rgb;
  for (const lumetra::Bgr& c : p.pixels) rgb.insert(rgb.end(), {c.red, c.green, c.blue});
  return rgb;
}

enum class Kind : std::uint8_t {
  kPng,
  kJpeg,
  kOversizeBmp,
  kRichBmp,
  kBandsGif,
  kSmallTransparentPng,
  kText
};

struct PictureFile {
  const char* name;
  Bytes bytes;
  const wchar_t* format;  // as the question names it
  std::uint32_t width, height;
  bool transparent = false;
};

PictureFile Make(Kind kind) {
  switch (kind) {
    case Kind::kPng: {
      const lumetra::Picture p = Photo(1600, 1200);
      const Bytes rgb = Rgb(p);
      return {"logo.png",
              lumetra::test::MakeRgbaPng(
                  1600, 1200,
                  [&](std::uint32_t x, std::uint32_t y) {
                    const std::size_t at = (std::size_t{y} * 1600 + x) * 3;
                    return std::array<std::uint8_t, 4>{rgb[at], rgb[at + 1], rgb[at + 2], 255};
                  }),
              L"PNG", 1600, 1200};
    }
    case Kind::kJpeg:
      return {"photo.jpg", lumetra::test::WriteJpeg(1000, 700, Rgb(Photo(1000, 700))), L"JPEG",
              1000, 700};
    case Kind::kOversizeBmp:
      return {"big.bmp", lumetra::WriteBmp24(Photo(2000, 1500)), L"BMP", 2000, 1500};
    case Kind::kRichBmp:
      return {"rich.bmp", lumetra::WriteBmp24(Photo(800, 600)), L"BMP", 800, 600};
    case Kind::kBandsGif: {
      // Four flat bands: few runs, so the logo fits any area as it is.
      Bytes indices;
      for (std::uint32_t y = 0; y < 1200; ++y) {
        for (std::uint32_t x = 0; x < 1600; ++x)
          indices.push_back(static_cast<std::uint8_t>(x / 400));
      }
      return {"bands.gif",
              lumetra::test::MakeGif(
                  1600, 1200, {200, 30, 30, 30, 200, 30, 30, 30, 200, 240, 240, 240}, {indices}),
              L"GIF", 1600, 1200};
    }
    case Kind::kSmallTransparentPng:
      // A dark badge whose corners are transparent: it goes on white, at its own size.
      return {"badge.png",
              lumetra::test::MakeRgbaPng(
                  300, 100,
                  [](std::uint32_t x, std::uint32_t y) {
                    const bool corner = (x < 20 || x >= 280) && (y < 20 || y >= 80);
                    const bool letter = y > 30 && y < 70 && x % 40 < 8;
                    return letter ? std::array<std::uint8_t, 4>{250, 250, 250, 255}
                                  : std::array<std::uint8_t, 4>{
                                        20, 40, 120, static_cast<std::uint8_t>(corner ? 0 : 255)};
                  }),
              L"PNG",
              300,
              100,
              true};
    case Kind::kText:
      break;
  }
  const std::string text = "not a picture\r\n";
  return {"notes.txt", Bytes(text.begin(), text.end()), L"", 0, 0};
}

// The number that follows a label in lumetra-cli's output, e.g. "encoded size  " or the
// height after "logo          800 x ".
std::uint32_t NumberAfter(const std::string& out, const std::string& label) {
  const std::size_t at = out.find(label);
  return at == std::string::npos
             ? 0
             : static_cast<std::uint32_t>(std::stoul(out.substr(at + label.size())));
}

std::wstring Wide(std::uint64_t n) {
  return std::to_wstring(n);
}

// The words the preview line tells a fitted logo's likeness in.
constexpr UINT kLikenessIds[] = {lumetra::kTextLikenessIdentical, lumetra::kTextLikenessClose,
                                 lumetra::kTextLikenessVisibly, lumetra::kTextLikenessHeavily};

// The preview line's start: the logo's size and the room its data takes.
std::wstring RoomTaken(std::uint32_t width, std::uint32_t height, std::uint32_t length,
                       std::uint32_t room) {
  if (length == room) {
    return lumetra::FillText(
        TableText(lumetra::kTextPreviewFills),
        std::vector<std::wstring>{Wide(width), Wide(height), lumetra::GroupedNumber(room)});
  }
  return lumetra::FillText(
      TableText(lumetra::kTextPreviewUses),
      std::vector<std::wstring>{Wide(width), Wide(height), lumetra::GroupedNumber(length),
                                lumetra::GroupedNumber(room)});
}

class PictureEndToEnd : public EndToEnd {
 protected:
  std::wstring Write(const char* name, const Bytes& bytes) {
    const std::wstring path = Dir(name);
    std::ofstream(std::filesystem::path(path), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // A header of the sample model whose logo area holds `bytes` from its logo address, over
  // the projector's 64 KiB blocks that the area reaches.
  std::wstring Header(const char* name, std::uint32_t bytes) {
    const std::wstring path = Dir(name);
    const std::uint32_t end = 0x100000 + bytes;
    std::wstring blocks;
    for (std::uint32_t block = 0x100000; block < end; block += 0x10000) {
      blocks += (blocks.empty() ? L"" : L",") + std::to_wstring(block);
    }
    EXPECT_EQ(Cli(L"make-header \"" + path +
                  L"\" --model \"ORVEL LX-8100 Projector\" --mask 1 --address 0x100000 --wait 0 "
                  L"--end " +
                  std::to_wstring(end) + L" --blocks " + blocks)
                  .code,
              0u);
    return path;
  }

  // What lumetra-cli convert --header makes of the picture: the bitmap, and its output.
  struct Converted {
    std::wstring bmp;
    std::string out;
  };
  Converted Convert(const std::wstring& picture, const std::wstring& header, const char* name) {
    Converted converted{Dir(name), {}};
    const ToolRun run = Cli(L"convert \"" + picture + L"\" \"" + converted.bmp + L"\" --header \"" +
                            header + L"\"");
    EXPECT_EQ(run.code, 0u) << run.out;
    converted.out = run.out;
    return converted;
  }

  // The preview that follows a conversion: its line, checked against convert's figures, then
  // closed with OK or Escape.
  void ClosePreview(lumetra::test::LoaderSession& session, const Converted& expected,
                    std::uint32_t room, bool keyboard, const wchar_t* screenshot = nullptr) {
    const HWND preview = session.WaitForWindowWith(IDC_PREVIEW_LINE);
    ASSERT_NE(preview, nullptr) << "no preview";
    const std::wstring line = lumetra::test::TextOf(::GetDlgItem(preview, IDC_PREVIEW_LINE));
    const std::wstring start =
        RoomTaken(NumberAfter(expected.out, "logo          "),
                  NumberAfter(expected.out.substr(expected.out.find("logo          ") + 17), " x "),
                  NumberAfter(expected.out, "encoded size  "), room);
    EXPECT_EQ(line.rfind(start, 0), 0u) << line;
    // Fitted: how like the picture it is follows, in words.
    const std::wstring likeness = line.substr(std::min(start.size(), line.size()));
    EXPECT_TRUE(std::any_of(std::begin(kLikenessIds), std::end(kLikenessIds), [&](UINT id) {
      const std::wstring words = TableText(id);
      return likeness.rfind(words.substr(0, words.find(L'%')), 0) == 0;
    })) << line;
    if (screenshot != nullptr) {
      // Painted whole before it is taken: the window may have just appeared.
      ::RedrawWindow(preview, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      lumetra::test::SaveScreenshot(preview, screenshot);
    }
    if (keyboard) {
      session.Key(VK_ESCAPE);
    } else {
      lumetra::test::Press(preview, IDOK);
    }
    EXPECT_TRUE(lumetra::test::WaitUntil([&] { return !::IsWindow(preview); })) << "preview stays";
  }

  // Uploads and closes; the one completion message.
  std::optional<std::wstring> UploadAndClose(lumetra::test::LoaderSession& session) {
    EXPECT_TRUE(lumetra::test::WaitUntil([&] { return session.ItemEnabled(IDC_UPLOAD); }, 5s));
    session.Press(IDC_UPLOAD);
    const auto message = session.TakeMessage(60s);
    EXPECT_TRUE(lumetra::test::WaitUntil([&] { return session.ItemEnabled(IDC_CHOOSE_HEADER); }));
    EXPECT_TRUE(session.Close());
    if (!message) return std::nullopt;
    return message->text;
  }
};

struct YesCase {
  const char* name;
  Kind kind;
  std::uint32_t room;  // of the logo area
  bool imageFirst;
  bool keyboard;  // Enter for the question, Escape for the preview
};

const YesCase kYesCases[] = {
    {"Png", Kind::kPng, 0x40000, false, false},
    {"JpegIntoASmallArea", Kind::kJpeg, 0x4000, false, true},
    {"OversizeBitmap", Kind::kOversizeBmp, 0x10000, false, false},
    {"TooRichBitmapChosenBeforeTheHeader", Kind::kRichBmp, 0x10000, true, true},
    {"SmallTransparentPng", Kind::kSmallTransparentPng, 0x4000, false, false},
};

class PictureYes : public PictureEndToEnd, public lumetra::test::WithCase<YesCase> {};

CASE_TEST(Pictures, PictureYes, AnsweredYesUploadsWhatConvertMakesOfIt, kYesCases) {
  const YesCase& c = GetParam();
  const PictureFile file = Make(c.kind);
  const std::wstring picture = Write(file.name, file.bytes);
  const std::wstring header = Header("area.oph", c.room);
  const Converted expected = Convert(picture, header, "expected.bmp");
  const std::wstring projector = Projector();
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", projector.c_str());
  lumetra::test::LoaderSession session(Here() + L"\\Lumetra_EN.exe");
  ASSERT_NE(session.WaitForDialog(), nullptr);
  const std::wstring name(file.name, file.name + std::strlen(file.name));
  std::wstring question;
  if (c.kind == Kind::kRichBmp) {
    const lumetra::LogoData logo = lumetra::EncodeLogoData(file.bytes.data());
    const std::vector<std::wstring> values{name, lumetra::GroupedNumber(logo.TotalLength()),
                                           lumetra::GroupedNumber(c.room)};
    question = lumetra::FillText(TableText(lumetra::kTextAskSimplify), values);
  } else {
    const std::uint32_t width = NumberAfter(expected.out, "logo          ");
    const std::vector<std::wstring> values{
        name,
        file.format,
        Wide(file.width),
        Wide(file.height),
        Wide(width),
        Wide(NumberAfter(expected.out, "logo          " + std::to_string(width) + " x "))};
    question = lumetra::FillText(TableText(lumetra::kTextAskConvertAndFit), values);
  }
  if (file.transparent) {
    // The background convert chose, named.
    ASSERT_NE(expected.out.find("background    FFFFFF, chosen"), std::string::npos) << expected.out;
    question += lumetra::FillText(TableText(lumetra::kTextAskTransparentOn),
                                  std::vector<std::wstring>{TableText(lumetra::kTextColourWhite)});
  }
  ASSERT_TRUE(session.Choose(c.imageFirst ? IDC_CHOOSE_IMAGE : IDC_CHOOSE_HEADER,
                             c.imageFirst ? picture : header));
  if (c.imageFirst) {
    // Accepted as it is: nothing to ask until the header says how much room there is.
    EXPECT_EQ(session.MessageBoxWindow(), nullptr);
  }
  ASSERT_TRUE(session.Choose(c.imageFirst ? IDC_CHOOSE_HEADER : IDC_CHOOSE_IMAGE,
                             c.imageFirst ? header : picture));
  // Converting a large picture takes a moment before the question comes.
  const HWND box = session.WaitForWindowWith(IDYES, 60s);
  ASSERT_NE(box, nullptr) << "no question";
  const lumetra::test::MessageBoxView view = lumetra::test::ReadMessageBox(box);
  EXPECT_EQ(view.caption, lumetra::test::ProgramCaption());
  EXPECT_EQ(view.text, question);
  // Another process's icon handles cannot be compared with this one's: it has one.
  EXPECT_NE(view.icon, nullptr);
  EXPECT_NE(::GetDlgItem(box, IDNO), nullptr);
  EXPECT_TRUE(lumetra::test::CentredOn(box, lumetra::test::WindowRect(session.Dialog())));
  // The README shows the question and the preview of the PNG.
  const bool shots = c.kind == Kind::kPng;
  if (shots) lumetra::test::SaveScreenshot(box, L"picture_question.bmp");
  if (c.keyboard) {
    session.Key(VK_RETURN);
  } else {
    lumetra::test::Press(box, IDYES);
  }
  EXPECT_TRUE(lumetra::test::WaitUntil([&] { return !::IsWindow(box); })) << "question stays";
  ClosePreview(session, expected, c.room, c.keyboard, shots ? L"picture_preview.bmp" : nullptr);
  EXPECT_EQ(
      session.ItemText(IDC_IMAGE_STATUS).substr(session.ItemText(IDC_IMAGE_STATUS).size() - 2),
      TableText(lumetra::kTextOk));
  EXPECT_EQ(UploadAndClose(session), TableText(lumetra::kTextUploadComplete));
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", nullptr);
  ExpectFlashHolds(projector, expected.bmp);
  // The user's file is never written.
  EXPECT_EQ(ReadAll(picture), file.bytes);
}

struct RefusedCase {
  const char* name;
  Kind kind;
  bool asked;  // a picture the library reads: the question comes first, answered No
};

const RefusedCase kRefusedCases[] = {
    {"PictureAnsweredNo", Kind::kPng, true},
    {"NoPictureAtAll", Kind::kText, false},
};

class PictureRefused : public PictureEndToEnd, public lumetra::test::WithCase<RefusedCase> {};

CASE_TEST(Pictures, PictureRefused, EndsInTheRefusalAndIllegal, kRefusedCases) {
  const RefusedCase& c = GetParam();
  const PictureFile file = Make(c.kind);
  const std::wstring picture = Write(file.name, file.bytes);
  lumetra::test::LoaderSession session(Here() + L"\\Lumetra_EN.exe");
  ASSERT_NE(session.WaitForDialog(), nullptr);
  ASSERT_TRUE(session.Choose(IDC_CHOOSE_HEADER, Sample(L"sample.oph")));
  ASSERT_TRUE(session.Choose(IDC_CHOOSE_IMAGE, picture));
  if (c.asked) {
    const auto question = session.Answer(IDNO, 60s);
    ASSERT_TRUE(question.has_value());
    EXPECT_NE(question->icon, nullptr);
    // The answer was the refusal: no second box says so.
    EXPECT_TRUE(NoBoxOpens(session, 1500ms));
  } else {
    const auto message = session.TakeMessage(15s);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->text, TableText(lumetra::kTextUnsupportedImage));
    EXPECT_EQ(message->icon, nullptr);
  }
  const std::wstring status = session.ItemText(IDC_IMAGE_STATUS);
  EXPECT_EQ(status.substr(status.size() - TableText(lumetra::kTextIllegal).size()),
            TableText(lumetra::kTextIllegal));
  EXPECT_FALSE(session.ItemEnabled(IDC_UPLOAD));
  EXPECT_EQ(session.WaitForWindowWith(IDC_PREVIEW_LINE, 1s), nullptr);
  EXPECT_TRUE(session.Close());
}

// A picture converted for one header is fitted again from the picture for the next one,
// without a second question, and its preview shown again.
TEST_F(PictureEndToEnd, ANewHeaderFitsTheConvertedPictureAgain) {
  const PictureFile file = Make(Kind::kPng);
  const std::wstring picture = Write(file.name, file.bytes);
  const std::wstring large = Header("large.oph", 0x40000);
  const std::wstring small = Header("small.oph", 0x4000);
  const Converted first = Convert(picture, large, "large.bmp");
  const Converted second = Convert(picture, small, "small.bmp");
  const std::wstring projector = Projector();
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", projector.c_str());
  lumetra::test::LoaderSession session(Here() + L"\\Lumetra_EN.exe");
  ASSERT_NE(session.WaitForDialog(), nullptr);
  ASSERT_TRUE(session.Choose(IDC_CHOOSE_HEADER, large));
  ASSERT_TRUE(session.Choose(IDC_CHOOSE_IMAGE, picture));
  ASSERT_TRUE(session.Answer(IDYES, 30s).has_value());
  ClosePreview(session, first, 0x40000, false);
  ASSERT_TRUE(session.Choose(IDC_CHOOSE_HEADER, small));
  ClosePreview(session, second, 0x4000, false);
  EXPECT_EQ(session.MessageBoxWindow(), nullptr);
  EXPECT_EQ(UploadAndClose(session), TableText(lumetra::kTextUploadComplete));
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", nullptr);
  ExpectFlashHolds(projector, second.bmp);
}

// The projector tells an asked logo address only during the upload: the picture is converted
// to size only, as convert without a header makes it, and its preview has no PSNR.
TEST_F(PictureEndToEnd, AnAskedLogoAddressConvertsToSizeOnly) {
  const PictureFile file = Make(Kind::kBandsGif);
  const std::wstring picture = Write(file.name, file.bytes);
  const std::wstring header = Dir("asked.oph");
  ASSERT_EQ(Cli(L"make-header \"" + header +
                L"\" --model \"ORVEL LX-8100 Projector\" --mask 1 --address ask --wait 0 "
                L"--end 0x140000 --blocks 0x100000,0x110000,0x120000,0x130000")
                .code,
            0u);
  const std::wstring expected = Dir("expected.bmp");
  ASSERT_EQ(Cli(L"convert \"" + picture + L"\" \"" + expected + L"\"").code, 0u);
  const lumetra::Picture logo = PictureOf(ReadAll(expected));
  const std::wstring projector = Projector();
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", projector.c_str());
  lumetra::test::LoaderSession session(Here() + L"\\Lumetra_EN.exe");
  ASSERT_NE(session.WaitForDialog(), nullptr);
  ASSERT_TRUE(session.Choose(IDC_CHOOSE_HEADER, header));
  ASSERT_TRUE(session.Choose(IDC_CHOOSE_IMAGE, picture));
  const auto question = session.Answer(IDYES, 60s);
  ASSERT_TRUE(question.has_value());
  const std::vector<std::wstring> asked{L"bands.gif", L"GIF",           L"1600",
                                        L"1200",      Wide(logo.width), Wide(logo.height)};
  EXPECT_EQ(question->text, lumetra::FillText(TableText(lumetra::kTextAskConvert), asked));
  const HWND preview = session.WaitForWindowWith(IDC_PREVIEW_LINE);
  ASSERT_NE(preview, nullptr);
  const std::vector<std::uint8_t> bmp = ReadAll(expected);
  EXPECT_EQ(lumetra::test::TextOf(::GetDlgItem(preview, IDC_PREVIEW_LINE)),
            RoomTaken(logo.width, logo.height, lumetra::EncodeLogoData(bmp.data()).TotalLength(),
                      0x40000));
  lumetra::test::Press(preview, IDOK);
  EXPECT_EQ(UploadAndClose(session), TableText(lumetra::kTextUploadComplete));
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", nullptr);
  ExpectFlashHolds(projector, expected);
}

// Two flat halves: few runs, so that any of these logo areas holds it as it is.
lumetra::Picture Halves(std::uint32_t width, std::uint32_t height) {
  lumetra::Picture p{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      p.pixels.push_back(x < width / 2 ? lumetra::Bgr{200, 30, 30} : lumetra::Bgr{30, 30, 200});
    }
  }
  return p;
}

// A second copy of the program started with the file: it hands it to the running copy and
// ends; its exit code.
DWORD SecondCopy(const std::wstring& file) {
  return lumetra::test::RunProcess(L"\"" + Here() + L"\\Lumetra_EN.exe\" \"" + file + L"\"").code;
}

// The file name box of the file-open dialog (cmb13).
constexpr int kFileNameBox = 0x47C;

// Files handed over by a second copy while a question is open wait until the question, and
// the preview its Yes brings, have closed: the answer applies to the picture it asked about,
// and then the handed file is chosen, alone, and is what the upload writes.
struct HandOverCase {
  const char* name;
  Kind kind;
  std::uint32_t room;  // of the logo area
};

const HandOverCase kHandOverCases[] = {
    {"DuringTheConversionQuestion", Kind::kPng, 0x40000},
    {"DuringTheFitQuestion", Kind::kRichBmp, 0x10000},
};

class HandOver : public PictureEndToEnd, public lumetra::test::WithCase<HandOverCase> {};

CASE_TEST(Boxes, HandOver, IsTakenAfterTheQuestionAndUploadsTheHandedFile, kHandOverCases) {
  const HandOverCase& c = GetParam();
  const PictureFile file = Make(c.kind);
  const std::wstring picture = Write(file.name, file.bytes);
  const std::wstring handed = Write("handed.bmp", lumetra::WriteBmp24(Halves(800, 600)));
  const std::wstring header = Header("area.oph", c.room);
  const std::wstring projector = Projector();
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", projector.c_str());
  lumetra::test::LoaderSession session(Here() + L"\\Lumetra_EN.exe");
  ASSERT_NE(session.WaitForDialog(), nullptr);
  ASSERT_TRUE(session.Choose(IDC_CHOOSE_HEADER, header));
  ASSERT_TRUE(session.Choose(IDC_CHOOSE_IMAGE, picture));
  const HWND question = session.WaitForWindowWith(IDYES, 60s);
  ASSERT_NE(question, nullptr) << "no question";
  EXPECT_EQ(SecondCopy(handed), 0u) << "the second copy hands its file over and ends";
  EXPECT_TRUE(::IsWindow(question)) << "the question stays";
  EXPECT_EQ(session.ItemText(IDC_IMAGE_PATH), picture) << "nothing is chosen inside a box";
  lumetra::test::Press(question, IDYES);
  const HWND preview = session.WaitForWindowWith(IDC_PREVIEW_LINE, 30s);
  ASSERT_NE(preview, nullptr) << "no preview of the picture asked about";
  EXPECT_EQ(session.ItemText(IDC_IMAGE_PATH), picture);
  lumetra::test::Press(preview, IDOK);
  EXPECT_TRUE(lumetra::test::WaitUntil([&] { return session.ItemText(IDC_IMAGE_PATH) == handed; }))
      << "the handed file is not taken";
  EXPECT_EQ(session.ItemText(IDC_IMAGE_STATUS), L"Image File\t\tFormat : OK");
  EXPECT_EQ(session.ItemText(IDC_HEADER_PATH), header);
  EXPECT_EQ(session.MessageBoxWindow(), nullptr);
  EXPECT_EQ(UploadAndClose(session), TableText(lumetra::kTextUploadComplete));
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", nullptr);
  ExpectFlashHolds(projector, handed);
}

// The upload has ended when its box is open: a file handed over then is taken after the box,
// not refused as if the upload still ran.
TEST_F(PictureEndToEnd, AFileHandedOverDuringTheCompletionBoxIsTakenAfterIt) {
  const std::wstring handed = Write("handed.bmp", lumetra::WriteBmp24(Halves(800, 600)));
  const std::wstring projector = Projector();
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", projector.c_str());
  lumetra::test::LoaderSession session(Here() + L"\\Lumetra_EN.exe");
  const HWND box = SampleUploadsToItsBox(session);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(SecondCopy(handed), 0u);
  EXPECT_EQ(session.ItemText(IDC_IMAGE_PATH), Sample(L"logo.bmp")) << "chosen inside the box";
  lumetra::test::Press(box, IDOK);
  EXPECT_TRUE(lumetra::test::WaitUntil([&] { return session.ItemText(IDC_IMAGE_PATH) == handed; }))
      << "the handed file is not taken";
  EXPECT_EQ(session.ItemText(IDC_IMAGE_STATUS), L"Image File\t\tFormat : OK");
  EXPECT_TRUE(NoBoxOpens(session, 1500ms)) << "refused as if the upload still ran";
  EXPECT_TRUE(session.Close());
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", nullptr);
}

// Enter from the keyboard after an upload: the first answers its box, the second presses the
// header's Choose, where the dialog starts, and erases nothing again.
TEST_F(EndToEnd, EnterTwiceAfterAnUploadStartsNoSecondOne) {
  const std::wstring projector = Projector();
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", projector.c_str());
  lumetra::test::LoaderSession session(Here() + L"\\Lumetra_EN.exe");
  const HWND box = SampleUploadsToItsBox(session);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(lumetra::test::PressKeys(box, L"Return")) << "xdotool did not run";
  ASSERT_TRUE(lumetra::test::WaitUntil([&] { return !::IsWindow(box); })) << "Enter left the box";
  ASSERT_TRUE(lumetra::test::PressKeys(session.Dialog(), L"Return"));
  const HWND fileDialog = session.WaitForWindowWith(kFileNameBox);
  ASSERT_NE(fileDialog, nullptr) << "Enter did not press the header's Choose";
  EXPECT_EQ(lumetra::test::TextOf(fileDialog), TableText(lumetra::kTextChooseHeaderTitle));
  EXPECT_EQ(session.ItemText(IDC_UPLOAD_STATUS),
            TableText(lumetra::kTextStatus) + TableText(lumetra::kTextComplete))
      << "a second upload runs";
  ::PostMessageW(fileDialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(lumetra::test::WaitUntil([&] { return !::IsWindow(fileDialog); }));
  EXPECT_TRUE(NoBoxOpens(session, 2s)) << "a second upload's message";
  EXPECT_TRUE(session.Close());
  ::SetEnvironmentVariableW(L"LUMETRA_VIRTUAL_PROJECTOR", nullptr);
  ExpectFlashHolds(projector, Sample(L"logo.bmp"));
}

// The preview, centred on the dialog, has its line and button as wide and tall as their text
// in the dialog's font (Arial, 8 points) at each scale: measured here in the same font, not
// judged by eye. The longest line, a fitted logo's, comes from a photograph fitted into a
// small area.
struct PreviewScaleCase {
  const char* name;
  DWORD dpi;
};

const PreviewScaleCase kPreviewScaleCases[] = {
    {"At100Percent", 96}, {"At125Percent", 120}, {"At150Percent", 144}, {"At200Percent", 192}};

class PreviewScale : public PictureEndToEnd, public lumetra::test::WithCase<PreviewScaleCase> {};

CASE_TEST(Dpi, PreviewScale, IsCentredOnTheDialogAndFitsItsLineAndButtonToTheirText,
          kPreviewScaleCases) {
  const DWORD dpi = GetParam().dpi;
  // Coordinates as the program's own, in the screen's pixels.
  const DPI_AWARENESS_CONTEXT awareness =
      ::SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const lumetra::test::UserDpi userDpi(dpi);
  const PictureFile file = Make(Kind::kRichBmp);
  const std::wstring picture = Write(file.name, file.bytes);
  lumetra::test::LoaderSession session(Here() + L"\\Lumetra_EN.exe");
  ASSERT_NE(session.WaitForDialog(), nullptr);
  // Off the middle of the screen, so that centred on the dialog and on the screen differ.
  const RECT placed = lumetra::test::WindowRect(session.Dialog());
  ::SetWindowPos(session.Dialog(), nullptr, placed.left - 40, placed.top - 40, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(session.Choose(IDC_CHOOSE_HEADER, Header("small.oph", 0x4000)));
  ASSERT_TRUE(session.Choose(IDC_CHOOSE_IMAGE, picture));
  ASSERT_TRUE(session.Answer(IDYES, 60s).has_value()) << "no question";
  const HWND preview = session.WaitForWindowWith(IDC_PREVIEW_LINE, 30s);
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(lumetra::test::CentredOn(preview, lumetra::test::WindowRect(session.Dialog())))
      << "as every box is";
  ::RedrawWindow(preview, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const std::wstring shot = L"picture_preview_" + std::to_wstring(dpi) + L"dpi.bmp";
  EXPECT_TRUE(lumetra::test::SaveScreenshot(preview, shot.c_str()));

  const HFONT font = ::CreateFontW(-::MulDiv(8, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL,
                                   FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
  const HDC dc = ::CreateCompatibleDC(nullptr);
  const HGDIOBJ old = ::SelectObject(dc, font);
  for (int id : {IDC_PREVIEW_LINE, IDOK}) {
    const HWND item = ::GetDlgItem(preview, id);
    const std::wstring text = lumetra::test::TextOf(item);
    ASSERT_FALSE(text.empty()) << id;
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    RECT room{};
    ::GetClientRect(item, &room);
    EXPECT_LE(size.cx, room.right) << "control " << id << ": " << testing::PrintToString(text);
    EXPECT_LE(size.cy, room.bottom) << "control " << id;
  }
  // Still inside the window: nothing is cut off at its right edge.
  RECT line = lumetra::test::WindowRect(::GetDlgItem(preview, IDC_PREVIEW_LINE));
  RECT client{};
  ::GetClientRect(preview, &client);
  ::MapWindowPoints(nullptr, preview, reinterpret_cast<POINT*>(&line), 2);
  EXPECT_LE(line.right, client.right);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(font);
  lumetra::test::Press(preview, IDOK);
  EXPECT_TRUE(lumetra::test::WaitUntil([&] { return !::IsWindow(preview); }));
  EXPECT_TRUE(session.Close());
  ::SetThreadDpiAwarenessContext(awareness);
}

}  // namespace
