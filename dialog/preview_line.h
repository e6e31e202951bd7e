#pragma once
// The preview's one line: the logo's size, the room it takes of the logo area, and, for a
// fitted logo, how much like the picture it is, in words with its PSNR after them.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

struct PreviewFigures {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t length = 0;    // of the logo data
  std::uint32_t room = 0;      // of the logo area
  bool fitted = false;         // made for the room: its likeness is told
  std::optional<double> psnr;  // against the picture converted unreduced; none: identical
};

std::wstring PreviewLine(const PreviewFigures& figures);

// Close to the picture from this PSNR up; heavily simplified below picture::kLowPsnrDb,
// where lumetra-cli warns; visibly simplified between.
inline constexpr double kCloseLikenessDb = 30;

// The words for a fitted logo's PSNR as the line shows it, rounded to a tenth of a dB.
UINT LikenessTextId(std::optional<double> psnr);
