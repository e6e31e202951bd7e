#pragma once
// A picture made into the logo that fits a logo area's room: converted, fitted, and, when its
// size was not asked for, also tried at smaller accepted sizes of its aspect, the closest of
// which is taken when it shows the picture more closely. The command-line tool and the dialog
// both fit through this, so a picture and a room give the same logo data in both.
#include <cstdint>
#include <optional>

#include "picture/convert_picture.h"
#include "picture/fit_to_room.h"
#include "picture/source_image.h"
#include "logo/picture.h"

namespace lumetra::picture {

// How close a fitted logo is to the unreduced one; nothing for the PSNR when identical.
struct Closeness {
  double ssim = 1;
  std::optional<double> psnr;
};

// The logo's own size given up for a smaller one of its aspect.
struct SmallerSize {
  Size own;
  bool ownFits = false;
  // Both measured at the own size against the unreduced logo there.
  Closeness taken;
  Closeness ownSize;
};

// Where memory ran out, if it did.
enum class FitStep : std::uint8_t { kNone, kScale, kFit, kCompare };

struct LogoFit {
  FitStep outOfMemory = FitStep::kNone;  // nothing else is set when it is not kNone
  Conversion conversion;                 // for the size taken
  Picture unreduced;                     // the converted logo at the size taken
  FitResult fit;                         // fit.picture is what the projector will show
  std::uint32_t room = 0;
  Closeness closeness;                 // of fit.picture against unreduced
  std::optional<SmallerSize> smaller;  // set when the smaller size was taken

  // The fitted logo against the unreduced one; nothing when they are identical.
  std::optional<double> Psnr() const { return closeness.psnr; }
};

// Below this the fitted logo is likely unrecognisable.
inline constexpr double kLowPsnrDb = 15;

// A picture converted to its logo, unreduced: what a fit for any room starts from, so that
// a new room costs a fit but no decoding or scaling.
struct ConvertedLogo {
  Conversion conversion;
  Picture unreduced;
  Size source;             // the picture's own size
  bool sizeGiven = false;  // the logo's size was asked for, and is never given up
};

// Nothing when memory runs out.
std::optional<ConvertedLogo> ConvertLogo(const SourceImage& source, const ConvertOptions& options);

LogoFit FitLogo(ConvertedLogo converted, std::uint32_t room);
LogoFit FitLogo(const SourceImage& source, const ConvertOptions& options, std::uint32_t room);

}  // namespace lumetra::picture
