/*
 * Turns a chosen picture into the bitmap the session holds for upload, and shows a preview of it.
 * AfterChoice is the entry: a refused image may be converted, an accepted one that is too big for
 * the header's room may be simplified, each only after a yes from the user. The conversion is kept
 * in m_converted, so a later header makes the bitmap again from it through Remake, Build and Hold.
 * Hold passes the result to the session's Choose, whose verdict counts as for any chosen file.
 * FitRoom supplies the size limit throughout, or none.
 */
#include "dialog/picture_choice.h"

#include <algorithm>
#include <new>
#include <span>
#include <utility>

#include "picture/fit_logo.h"
#include "picture/picture_format.h"
#include "picture/source_image.h"
#include "engine/logo_area.h"
#include "engine/logo_header.h"
#include "logo/logo_data.h"
#include "logo/logo_decoder.h"
#include "texts/fill_text.h"
#include "texts/text_table.h"
#include "dialog/load_text.h"
#include "dialog/preview_dlg.h"
#include "dialog/preview_line.h"
#include "dialog/framework/centre.h"

using namespace lumetra;

namespace {

// The wait cursor for as long as it lives, the one before it after.
class WaitCursor {
 public:
  WaitCursor() : m_previous(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { ::SetCursor(m_previous); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR m_previous;
};

bool AskYesNo(HWND owner, const std::wstring& text) {
  // Any result but IDYES counts as a no, so nothing is replaced without a clear yes.
  return CentredMessageBox(owner, text.c_str(), LoadText(kTextAppName).c_str(),
                           MB_YESNO | MB_ICONQUESTION) == IDYES;
}

UINT FormatTextId(picture::PictureFormat format) {
  switch (format) {
    case picture::PictureFormat::kPng:
      return kTextFormatPng;
    case picture::PictureFormat::kJpeg:
      return kTextFormatJpeg;
    case picture::PictureFormat::kBmp:
      return kTextFormatBmp;
    case picture::PictureFormat::kGif:
      return kTextFormatGif;
    case picture::PictureFormat::kTga:
      return kTextFormatTga;
    case picture::PictureFormat::kTiff:
      return kTextFormatTiff;
    case picture::PictureFormat::kIco:
      return kTextFormatIco;
    case picture::PictureFormat::kWebp:
      return kTextFormatWebp;
    case picture::PictureFormat::kHeif:
      return kTextFormatHeif;
    case picture::PictureFormat::kAvif:
      return kTextFormatAvif;
    case picture::PictureFormat::kSvg:
      return kTextFormatSvg;
    case picture::PictureFormat::kPsd:
      // Leaves the switch for the return below it, so a value outside the list gets this text id
      // too.
      break;
  }
  return kTextFormatPsd;
}

std::wstring FileName(const std::wstring& path) {
  // For "C:\a\logo.png" the last separator is at 4, so the name starts at 5. Without a separator,
  // find_last_of gives npos, and npos + 1 wraps to 0: the whole path is the name.
  return path.substr(path.find_last_of(L"\\/") + 1);
}

std::wstring Number(std::uint64_t value) {
  return std::to_wstring(value);
}

// A copy of the held bytes, taken before a question: what is held may change while it is open.
std::vector<std::uint8_t> CopyOf(std::span<const std::uint8_t> held) {
  return {held.begin(), held.end()};
}

}  // namespace

std::wstring PictureChoice::MoreFilters() {
  std::wstring filters;
  for (UINT id :
       {kTextPictureFilter, kTextPicturePattern, kTextAllFilesFilter, kTextAllFilesPattern}) {
    // Each text is followed by a bar, the last one too, giving name|pattern|name|pattern|.
    filters += LoadText(id) + L"|";
  }
  return filters;
}

// The verdict returned is that of the file just chosen, except that a refused image which gets
// converted takes the verdict of its bitmap.
FileVerdict PictureChoice::AfterChoice(HWND owner, UploadSession::Choice choice,
                                       const std::wstring& path) {
  if (choice.kind == HeldFile::kHeader) {
    if (!m_made) {
      if (m_session.Valid(HeldFile::kImage)) OfferFit(owner);
    } else {
      // The new header may leave a different room, or none that is known, so the bitmap is made
      // again without asking: the user agreed to the conversion before.
      Remake();
    }
    return choice.verdict;
  }
  m_name = FileName(path);
  // Both are dropped before any question, else a later header would rebuild the former picture
  // over this image.
  m_converted.reset();
  m_made.reset();
  if (choice.verdict == FileVerdict::kAccepted) {
    OfferFit(owner);
    return choice.verdict;
  }
  return choice.verdict == FileVerdict::kRefused ? OfferConversion(owner) : choice.verdict;
}

// No value means no limit is known: OfferFit then asks nothing, and MakeLogoBitmap is given no
// room to fit.
std::optional<std::uint32_t> PictureChoice::FitRoom() const {
  if (!m_session.Valid(HeldFile::kHeader)) return std::nullopt;
  const LogoHeaderView header(m_session.Held(HeldFile::kHeader));
  // An address asked of the projector is known only during the upload.
  if (header.LogoAddress() == kAskLogoAddress) return std::nullopt;
  return LogoRoom(header, header.LogoAddress());
}

FileVerdict PictureChoice::OfferConversion(HWND owner) {
  // The bytes are still held after a refusal, which is what lets them be decoded here as a
  // picture.
  const std::vector<std::uint8_t> source = CopyOf(m_session.Held(HeldFile::kImage));
  std::optional<picture::ConvertedLogo> converted;
  std::optional<picture::LogoBitmap> made;
  std::vector<std::wstring> values;
  {
    // The block ends the wait cursor before the question opens; what the question needs is
    // declared outside it.
    WaitCursor wait;
    const picture::DecodedSource decoded = picture::DecodeSourceImage(source);
    if (!decoded.image) return FileVerdict::kRefused;
    converted = picture::ConvertLogo(decoded.image, {});
    if (!converted) return FileVerdict::kRefused;
    // Made before the question, which names the size it comes out at.
    made = picture::MakeLogoBitmap(*converted, FitRoom());
    if (made->outOfMemory) return FileVerdict::kRefused;
    // Both questions are filled from these six values in this order: name, format, source size,
    // resulting size.
    values = {m_name,
              LoadText(FormatTextId(picture::FormatOf(source))),
              Number(decoded.image.width()),
              Number(decoded.image.height()),
              Number(made->width),
              Number(made->height)};
  }
  const UINT question = made->room ? kTextAskConvertAndFit : kTextAskConvert;
  std::wstring text = FillText(LoadText(question), values);
  if (const std::optional<Bgr> background = made->transparencyBackground) {
    // Red alone tells the two backgrounds apart: 255 is named white, any other value black.
    const UINT colour = background->red == 255 ? kTextColourWhite : kTextColourBlack;
    text += FillText(LoadText(kTextAskTransparentOn), std::vector<std::wstring>{LoadText(colour)});
  }
  if (!AskYesNo(owner, text)) {
    m_declined = true;
    return FileVerdict::kRefused;
  }
  // Stored only after the yes, so a declined picture leaves nothing for a later header to rebuild.
  m_converted = std::move(converted);
  return Hold(std::move(*made));
}

// Needs a valid held image, since EncodeLogoData gets only a pointer to it and no length;
// AfterChoice calls it only then. A no leaves the held bitmap as it is.
void PictureChoice::OfferFit(HWND owner) {
  const std::optional<std::uint32_t> room = FitRoom();
  if (!room) return;
  const LogoData logo = EncodeLogoData(m_session.Held(HeldFile::kImage).data());
  // Without memory for the logo data the upload says so itself.
  if (!logo || logo.TotalLength() <= *room) return;
  const std::vector<std::wstring> values{m_name, GroupedNumber(logo.TotalLength()),
                                         GroupedNumber(*room)};
  const std::vector<std::uint8_t> source = CopyOf(m_session.Held(HeldFile::kImage));
  if (!AskYesNo(owner, FillText(LoadText(kTextAskSimplify), values))) return;
  {
    WaitCursor wait;
    const picture::DecodedSource decoded = picture::DecodeSourceImage(source);
    // Without memory to convert it, the bitmap stays as it was.
    if (!decoded.image) return;
    // If this gives no value, Build returns none and Remake changes nothing.
    m_converted = picture::ConvertLogo(decoded.image, {});
  }
  Remake();
}

// Starts from the kept conversion each time, not from the last bitmap, so a small room followed by
// a larger one does not carry over the earlier loss. The room is read afresh from the header now
// held.
std::optional<picture::LogoBitmap> PictureChoice::Build() const {
  if (!m_converted) return std::nullopt;
  WaitCursor wait;
  picture::LogoBitmap made = picture::MakeLogoBitmap(*m_converted, FitRoom());
  if (made.outOfMemory) return std::nullopt;
  return made;
}

void PictureChoice::Remake() {
  std::optional<picture::LogoBitmap> made = Build();
  // Without memory to make it again, what was held stays.
  if (made) Hold(std::move(*made));
}

// Takes over the bitmap as if it were a file read to its end, with read equal to length, and lets
// the session judge it.
FileVerdict PictureChoice::Hold(picture::LogoBitmap made) {
  ChosenFile file;
  file.length = static_cast<std::uint32_t>(made.bmp.size());
  file.read = file.length;
  file.bytes.reset(new (std::nothrow) std::uint8_t[file.length]);
  // Without memory an empty file is chosen instead, and its verdict is what the caller gets.
  if (!file.bytes) return m_session.Choose(HeldFile::kImage, {}).verdict;
  std::copy(made.bmp.begin(), made.bmp.end(), file.bytes.get());
  // The session has its own copy of the bytes by now; m_made is kept for its figures, such as room
  // and psnr, and as the sign that the held image was made here.
  made.bmp = {};
  m_made = std::move(made);
  m_previewDue = true;
  return m_session.Choose(HeldFile::kImage, std::move(file)).verdict;
}

// Needs both a held image and a held header. The picture shown is decoded back from the encoded
// logo data, not taken from the bitmap.
void PictureChoice::ShowPreview() const {
  std::optional<CPreviewDlg> preview;
  {
    WaitCursor wait;
    const LogoData logo = EncodeLogoData(m_session.Held(HeldFile::kImage).data());
    if (!logo) return;
    DecodedLogo decoded = DecodeLogoData(logo.bytes());
    const LogoHeaderView header(m_session.Held(HeldFile::kHeader));
    const bool asked = header.LogoAddress() == kAskLogoAddress;
    // The figures are filled before the picture is moved into the dialog below. When the address
    // is to be asked of the projector, the room is reckoned from the start of block 0 instead.
    const PreviewFigures figures{
        .width = decoded.picture.width,
        .height = decoded.picture.height,
        .length = logo.TotalLength(),
        .room = LogoRoom(header, asked ? header.BlockStart(0) : header.LogoAddress()),
        .fitted = m_made && m_made->room,
        .psnr = m_made ? m_made->psnr : std::nullopt};
    preview.emplace(std::move(decoded.picture), PreviewLine(figures));
  }
  // Run after the block, so that the wait cursor is gone while the dialog is open.
  preview->DoModal();
}
