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

LogoBitmap MakeLogoBitmap(const SourceImage& source, std::optional<std::uint32_t> room) try {
  LogoBitmap made;
  Picture picture;
  Conversion conversion;
  if (room) {
    LogoFit logo = FitLogo(source, {}, *room);
    if (logo.outOfMemory != FitStep::kNone) return OutOfMemory();
    made.room = room;
    made.psnr = logo.Psnr();
    conversion = logo.conversion;
    picture = std::move(logo.fit.picture);
  } else {
    conversion = Resolve(source, {});
    std::optional<Picture> converted = Render(source, conversion);
    if (!converted) return OutOfMemory();
    picture = std::move(*converted);
  }
  if (conversion.transparent) made.transparencyBackground = conversion.background;
  made.width = picture.width;
  made.height = picture.height;
  made.bmp = WriteBmp24(picture);
  return made;
} catch (const std::bad_alloc&) {
  return OutOfMemory();
}

}  // namespace lumetra::picture
