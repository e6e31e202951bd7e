#include "picture/fit_logo.h"

#include <new>
#include <utility>

#include "picture/picture_metrics.h"

namespace lumetra::picture {
namespace {

Closeness Measure(const Picture& shown, const Picture& unreduced, std::uint64_t squaredError) {
  return {Ssim(shown, unreduced),
          Psnr(squaredError, std::uint64_t{unreduced.width} * unreduced.height)};
}

LogoFit OutOfMemoryAt(FitStep step) {
  LogoFit failed;
  failed.outOfMemory = step;
  return failed;
}

// The logo at the smallest accepted size of its aspect, scaled from the unreduced logo (the
// source is resampled once), taken in place of `logo` when it fits and the own size does
// not, or when it is closer by SSIM. Both are compared at the logo's size against the
// unreduced logo, the smaller one enlarged as the projector would show it.
FitStep TrySmallerSize(const ConvertedLogo& converted, LogoFit& logo) {
  const Size size{logo.unreduced.width, logo.unreduced.height};
  const std::optional<Size> smaller = SmallestLogoSize(size);
  if (converted.sizeGiven || (logo.fit.fits && !logo.fit.reduced) || !smaller) {
    return FitStep::kNone;
  }
  std::optional<Picture> small = ScalePicture(logo.unreduced, *smaller);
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
    taken.taken = Measure(*enlarged, logo.unreduced, SquaredError(*enlarged, logo.unreduced));
    taken.ownSize = logo.closeness;
    if (taken.taken.ssim <= taken.ownSize.ssim) return FitStep::kNone;
  }
  logo.closeness = Measure(fit->picture, *small, fit->squaredError);
  logo.unreduced = std::move(*small);
  logo.fit = std::move(*fit);
  logo.smaller = taken;
  logo.conversion.logo = *smaller;
  logo.conversion.place = PlacePicture(converted.source, *smaller, logo.conversion.fit);
  return FitStep::kNone;
}

}  // namespace

std::optional<ConvertedLogo> ConvertLogo(const SourceImage& source,
                                         const ConvertOptions& options) try {
  ConvertedLogo converted;
  converted.conversion = Resolve(source, options);
  std::optional<Picture> unreduced = Render(source, converted.conversion);
  if (!unreduced) return std::nullopt;
  converted.unreduced = std::move(*unreduced);
  converted.source = {source.width(), source.height()};
  converted.sizeGiven = options.size.has_value();
  return converted;
} catch (const std::bad_alloc&) {
  return std::nullopt;
}

LogoFit FitLogo(ConvertedLogo converted, std::uint32_t room) try {
  LogoFit logo;
  logo.room = room;
  logo.conversion = converted.conversion;
  std::optional<FitResult> fit = FitToRoom(converted.unreduced, room);
  if (!fit) return OutOfMemoryAt(FitStep::kFit);
  logo.unreduced = std::move(converted.unreduced);
  logo.fit = std::move(*fit);
  if (logo.fit.reduced) {
    logo.closeness = Measure(logo.fit.picture, logo.unreduced, logo.fit.squaredError);
  }
  if (const FitStep failed = TrySmallerSize(converted, logo); failed != FitStep::kNone) {
    return OutOfMemoryAt(failed);
  }
  return logo;
} catch (const std::bad_alloc&) {
  return OutOfMemoryAt(FitStep::kCompare);
}

LogoFit FitLogo(const SourceImage& source, const ConvertOptions& options, std::uint32_t room) {
  std::optional<ConvertedLogo> converted = ConvertLogo(source, options);
  if (!converted) return OutOfMemoryAt(FitStep::kScale);
  return FitLogo(std::move(*converted), room);
}

}  // namespace lumetra::picture
