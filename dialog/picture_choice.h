#pragma once
// Pictures the acceptance rule refuses but the picture library reads, and bitmaps too rich
// for the header's logo area: the dialog asks, then holds the converted or fitted bitmap in
// place of the file (which is never written), and fits it again when the header changes.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "picture/logo_bitmap.h"
#include "engine/upload_session.h"

class PictureChoice {
 public:
  explicit PictureChoice(lumetra::UploadSession& session) : m_session(session) {}

  // The filters the image file dialog adds after its bitmap filter, each "text|pattern|".
  static std::wstring MoreFilters();

  // After the session has held a chosen file as read; may ask the user (boxes owned by
  // owner) and hold a converted or fitted bitmap instead. The verdict of what is held of
  // the chosen kind now.
  lumetra::FileVerdict AfterChoice(HWND owner, lumetra::UploadSession::Choice choice,
                                   const std::wstring& path);

  // True once after a bitmap was made and held: the preview is to follow.
  bool TakePreviewDue() { return std::exchange(m_previewDue, false); }
  // True once after the user answered No to converting a picture: refused without a box.
  bool TakeDeclined() { return std::exchange(m_declined, false); }
  // What the projector will show of the held image, in a modal window; both files held and
  // accepted.
  void ShowPreview() const;

 private:
  // The room the logo data has, when the held header is good and writes its logo address.
  std::optional<std::uint32_t> FitRoom() const;
  // The held image, a picture the rule refuses: converted when the user says so.
  lumetra::FileVerdict OfferConversion(HWND owner);
  // The held image, an accepted bitmap: fitted when its logo data is too large for the room
  // and the user says so.
  void OfferFit(HWND owner);
  // The logo bitmap made from the converted picture for the room; nothing when memory ran
  // out or nothing was converted.
  std::optional<lumetra::picture::LogoBitmap> Build() const;
  // Made again for the room, as the header changed or the user asked.
  void Remake();
  // Holds the bitmap as the image; its verdict.
  lumetra::FileVerdict Hold(lumetra::picture::LogoBitmap made);

  lumetra::UploadSession& m_session;
  std::wstring m_name;  // the image file's name, for the questions
  // The chosen picture converted unreduced, when a bitmap was made of it: a new header's
  // room costs a fit, not decoding and scaling the picture again.
  std::optional<lumetra::picture::ConvertedLogo> m_converted;
  std::optional<lumetra::picture::LogoBitmap> m_made;  // its bitmap handed to the session
  bool m_previewDue = false;
  bool m_declined = false;
};
