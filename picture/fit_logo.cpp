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

// How close a smaller size's fitted logo shows the picture at the own size, enlarged as the
// projector would show it; nothing when memory runs out.
std::optional<Closeness> AtOwnSize(const Picture& fitted, const Picture& ownUnreduced) {
  const std::optional<Picture> enlarged =
      ScalePicture(fitted, {ownUnreduced.width, ownUnreduced.height});
  if (!enlarged) return std::nullopt;
  return Measure(*enlarged, ownUnreduced, SquaredError(*enlarged, ownUnreduced));
}

// The closest of the smaller sizes of the logo's aspect where it is closer than the own size
// or the own size does not fit; each scaled from the unreduced logo (the source is resampled
// once), compared at the logo's size against the unreduced logo, the smaller ones enlarged as
// the projector would show them. Where the own size fits, the smallest is tried against it:
// the sizes between have never shown the picture more closely than both, and their fits cost
// the most. Where it does not fit at all, the sizes from the smallest up are tried while they
// fit and show it more closely.
FitStep FindSmallerSize(const ConvertedLogo& converted, const LogoFit& logo,
                        std::optional<Candidate>& best) {
  const Size own{logo.unreduced.width, logo.unreduced.height};
  if (converted.sizeGiven || (logo.fit.fits && !logo.fit.reduced)) return FitStep::kNone;
  for (const Size size : SmallerLogoSizes(own)) {
    std::optional<Picture> small = ScalePicture(logo.unreduced, size);
    if (!small) return FitStep::kScale;
    std::optional<FitResult> fit = FitToRoom(*small, logo.room);
    if (!fit) return FitStep::kFit;
    if (!fit->fits) break;
    const std::optional<Closeness> atOwnSize = AtOwnSize(fit->picture, logo.unreduced);
    if (!atOwnSize) return FitStep::kCompare;
    if (best && atOwnSize->ssim <= best->atOwnSize.ssim) break;
    best = Candidate{size, std::move(*small), std::move(*fit), *atOwnSize};
    if (logo.fit.fits) break;
  }
  if (best && logo.fit.fits && best->atOwnSize.ssim <= logo.closeness.ssim) best.reset();
  return FitStep::kNone;
}

// The size's picture fitted again with runs of single rows where its rows shared theirs,
// taken in place of `fit` when that is closer by SSIM at the same size: where the room leaves
// detail to spare, runs of their own rows follow a glow's round contours more closely than
// runs shared by a band, which keep streaks away where it is tight. Taken, `fit` no longer
// shares rows.
FitStep TrySingleRows(const Picture& unreduced, std::uint32_t room, FitResult& fit,
                      Closeness& closeness) {
  if (!fit.reduced || !fit.sharedRows) return FitStep::kNone;
  std::optional<FitResult> single = FitToRoom(unreduced, room, 0, RowSharing::kSingleRows);
  if (!single) return FitStep::kFit;
  if (!single->fits) return FitStep::kNone;
  const Closeness singleCloseness = Measure(single->picture, unreduced, single->squaredError);
  if (singleCloseness.ssim <= closeness.ssim) return FitStep::kNone;
  fit = std::move(*single);
  closeness = singleCloseness;
  return FitStep::kNone;
}

// The smaller size in place of the own one, whose closeness `logo` still holds.
void TakeSmaller(const ConvertedLogo& converted, Candidate& smaller, const Closeness& atItsSize,
                 LogoFit& logo) {
  SmallerSize taken;
  taken.own = {logo.unreduced.width, logo.unreduced.height};
  taken.ownFits = logo.fit.fits;
  taken.taken = smaller.atOwnSize;
  taken.ownSize = logo.closeness;
  logo.closeness = atItsSize;
  logo.unreduced = std::move(smaller.unreduced);
  logo.fit = std::move(smaller.fit);
  logo.smaller = taken;
  logo.conversion.logo = smaller.size;
  logo.conversion.place = PlacePicture(converted.source, smaller.size, logo.conversion.fit);
}

// The size taken and how its rows are fitted: a smaller size when it is closer, then runs of
// single rows when they are closer still.
FitStep ChooseFit(const ConvertedLogo& converted, LogoFit& logo) {
  std::optional<Candidate> smaller;
  if (const FitStep failed = FindSmallerSize(converted, logo, smaller); failed != FitStep::kNone) {
    return failed;
  }
  if (!smaller) return TrySingleRows(logo.unreduced, logo.room, logo.fit, logo.closeness);
  Closeness atItsSize =
      Measure(smaller->fit.picture, smaller->unreduced, smaller->fit.squaredError);
  const bool shared = smaller->fit.sharedRows;
  const FitStep failed = TrySingleRows(smaller->unreduced, logo.room, smaller->fit, atItsSize);
  if (failed != FitStep::kNone) return failed;
  if (shared && !smaller->fit.sharedRows) {
    const std::optional<Closeness> atOwnSize = AtOwnSize(smaller->fit.picture, logo.unreduced);
    if (!atOwnSize) return FitStep::kCompare;
    smaller->atOwnSize = *atOwnSize;
  }
  TakeSmaller(converted, *smaller, atItsSize, logo);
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
  if (const FitStep failed = ChooseFit(converted, logo); failed != FitStep::kNone) {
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
