/*
 * Turns a logo into a 24-bit BMP, fitted to `room` when one is given and unreduced otherwise. A
 * source picture is converted first and then takes the same path; running out of memory comes back
 * as a flag.
 */
#include "picture/logo_bitmap.h"

#include <new>
#include <utility>

#include "picture/fit_logo.h"
#include "logo/bmp_writer.h"

namespace lumetra::picture {
namespace {

LogoBitmap OutOfMemory() {
  LogoBitmap failed;
  failed.outOfMemory = true;
  return failed;
}

}  // namespace

LogoBitmap MakeLogoBitmap(const ConvertedLogo& converted, std::optional<std::uint32_t> room) try {
  LogoBitmap made;
  Picture picture;
  // Replaced by the fit's own conversion below, so that the background reported belongs to the
  // picture written.
  Conversion conversion = converted.conversion;
  if (room) {
    LogoFit logo = FitLogo(converted, *room);
    if (logo.outOfMemory != FitStep::kNone) return OutOfMemory();
    made.room = room;
    made.psnr = logo.Psnr();
    conversion = logo.conversion;
    picture = std::move(logo.fit.picture);
  } else {
    picture = converted.unreduced;
  }
  if (conversion.transparent) made.transparencyBackground = conversion.background;
  made.width = picture.width;
  made.height = picture.height;
  made.bmp = WriteBmp24(picture);
  return made;
} catch (const std::bad_alloc&) {
  // The half-made result is already destroyed here, so a fresh one carries the flag.
  return OutOfMemory();
}

LogoBitmap MakeLogoBitmap(const SourceImage& source, std::optional<std::uint32_t> room) {
  const std::optional<ConvertedLogo> converted = ConvertLogo(source, {});
  if (!converted) return OutOfMemory();
  return MakeLogoBitmap(*converted, room);
}

}  // namespace lumetra::picture
