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

// A smaller size's fitted logo, and how close it shows the picture at the logo's own size.
struct Candidate {
  Size size;
  Picture unreduced;
  FitResult fit;
  Closeness atOwnSize;
};

// The logo at smaller sizes of its aspect, each scaled from the unreduced logo (the source
// is resampled once), compared at the logo's size against the unreduced logo, the smaller
// ones enlarged as the projector would show them. Where the own size fits, the smallest is
// tried against it: the sizes between have never shown the picture more closely than both,
// and their fits cost the most. Where it does not fit at all, the sizes from the smallest
// up are tried while they fit and show it more closely. The closest is taken.
FitStep TrySmallerSizes(const ConvertedLogo& converted, LogoFit& logo) {
  const Size own{logo.unreduced.width, logo.unreduced.height};
  if (converted.sizeGiven || (logo.fit.fits && !logo.fit.reduced)) return FitStep::kNone;
  std::optional<Candidate> best;
  for (const Size size : SmallerLogoSizes(own)) {
    std::optional<Picture> small = ScalePicture(logo.unreduced, size);
    if (!small) return FitStep::kScale;
    std::optional<FitResult> fit = FitToRoom(*small, logo.room);
    if (!fit) return FitStep::kFit;
    if (!fit->fits) break;
    std::optional<Picture> enlarged = ScalePicture(fit->picture, own);
    if (!enlarged) return FitStep::kCompare;
    const Closeness atOwnSize =
        Measure(*enlarged, logo.unreduced, SquaredError(*enlarged, logo.unreduced));
    if (best && atOwnSize.ssim <= best->atOwnSize.ssim) break;
    best = Candidate{size, std::move(*small), std::move(*fit), atOwnSize};
    if (logo.fit.fits) break;
  }
  if (!best || (logo.fit.fits && best->atOwnSize.ssim <= logo.closeness.ssim)) {
    return FitStep::kNone;
  }
  SmallerSize taken;
  taken.own = own;
  taken.ownFits = logo.fit.fits;
  taken.taken = best->atOwnSize;
  taken.ownSize = logo.closeness;
  logo.closeness = Measure(best->fit.picture, best->unreduced, best->fit.squaredError);
  logo.unreduced = std::move(best->unreduced);
  logo.fit = std::move(best->fit);
  logo.smaller = taken;
  logo.conversion.logo = best->size;
  logo.conversion.place = PlacePicture(converted.source, best->size, logo.conversion.fit);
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
  if (const FitStep failed = TrySmallerSizes(converted, logo); failed != FitStep::kNone) {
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
