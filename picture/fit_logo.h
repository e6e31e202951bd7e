#pragma once
// A picture made into the logo that fits a logo area's room: converted, fitted, and, when its
// size was not asked for, also tried at the smallest accepted size of its aspect, which is
// taken when it keeps more detail. The command-line tool and the dialog both fit through
// this, so a picture and a room give the same logo data in both.
#include <cstdint>
#include <optional>

#include "picture/convert_picture.h"
#include "picture/fit_to_room.h"
#include "picture/source_image.h"
#include "logo/picture.h"

namespace lumetra::picture {

// The logo's own size given up for the smallest one of its aspect.
struct SmallerSize {
  Size own;
  bool ownFits = false;
  // Both measured at the own size against the unreduced logo there; nothing: identical.
  std::optional<double> psnr;
  std::optional<double> ownPsnr;
};

// Where memory ran out, if it did.
enum class FitStep : std::uint8_t { kNone, kScale, kFit, kCompare };

struct LogoFit {
  FitStep outOfMemory = FitStep::kNone;  // nothing else is set when it is not kNone
  Picture unreduced;                     // the converted logo at the size taken
  FitResult fit;                         // fit.picture is what the projector will show
  std::uint32_t room = 0;
  std::optional<SmallerSize> smaller;  // set when the smaller size was taken

  // The fitted logo against the unreduced one; nothing when they are identical.
  std::optional<double> Psnr() const;
};

// Below this the fitted logo is likely unrecognisable.
inline constexpr double kLowPsnrDb = 15;

LogoFit FitLogo(const SourceImage& source, const ConvertOptions& options, std::uint32_t room);

}  // namespace lumetra::picture
