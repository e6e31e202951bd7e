#include "picture/fit_logo.h"

#include <utility>

#include "picture/picture_metrics.h"

namespace lumetra::picture {
namespace {

std::optional<double> PsnrAgainst(std::uint64_t squaredError, const Picture& picture) {
  return Psnr(squaredError, std::uint64_t{picture.width} * picture.height);
}

// Identical pictures rank above any PSNR.
double Ranked(std::optional<double> db) {
  return db.value_or(1e9);
}

// The logo at the smallest accepted size of its aspect, taken in place of `logo` when it fits
// and the own size does not, or when it keeps more detail. Both fits are compared at the
// logo's size against the unreduced logo, the smaller one enlarged as a viewer would.
FitStep TrySmallerSize(const SourceImage& source, const ConvertOptions& options, LogoFit& logo) {
  const Size size{logo.unreduced.width, logo.unreduced.height};
  const std::optional<Size> smaller = SmallestLogoSize(size);
  if (options.size || (logo.fit.fits && !logo.fit.reduced) || !smaller) return FitStep::kNone;
  ConvertOptions smallOptions = options;
  smallOptions.size = smaller;
  std::optional<Picture> small = ConvertPicture(source, smallOptions);
  if (!small) return FitStep::kScale;
  std::optional<FitResult> fit = FitToRoom(*small, logo.room);
  if (!fit) return FitStep::kFit;
  if (!fit->fits) return FitStep::kNone;
  SmallerSize taken;
  taken.own = size;
  taken.ownFits = logo.fit.fits;
  if (logo.fit.fits) {
    std::optional<Picture> enlarged = ScalePicture(fit->picture, size);
    if (!enlarged) return FitStep::kCompare;
    taken.psnr = PsnrAgainst(SquaredError(*enlarged, logo.unreduced), logo.unreduced);
    taken.ownPsnr = PsnrAgainst(logo.fit.squaredError, logo.unreduced);
    if (Ranked(taken.psnr) <= Ranked(taken.ownPsnr)) return FitStep::kNone;
  }
  logo.unreduced = std::move(*small);
  logo.fit = std::move(*fit);
  logo.smaller = taken;
  return FitStep::kNone;
}

}  // namespace

std::optional<double> LogoFit::Psnr() const {
  return PsnrAgainst(fit.squaredError, unreduced);
}

namespace {

LogoFit OutOfMemoryAt(FitStep step) {
  LogoFit failed;
  failed.outOfMemory = step;
  return failed;
}

}  // namespace

LogoFit FitLogo(const SourceImage& source, const ConvertOptions& options, std::uint32_t room) {
  LogoFit logo;
  logo.room = room;
  std::optional<Picture> converted = ConvertPicture(source, options);
  if (!converted) return OutOfMemoryAt(FitStep::kScale);
  std::optional<FitResult> fit = FitToRoom(*converted, room);
  if (!fit) return OutOfMemoryAt(FitStep::kFit);
  logo.unreduced = std::move(*converted);
  logo.fit = std::move(*fit);
  if (const FitStep failed = TrySmallerSize(source, options, logo); failed != FitStep::kNone) {
    return OutOfMemoryAt(failed);
  }
  return logo;
}

}  // namespace lumetra::picture
