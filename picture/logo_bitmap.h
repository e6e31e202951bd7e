#pragma once
// The logo bitmap the dialog holds in place of a picture the user chose: converted, and
// fitted to the logo area's room when the room is known before the upload.
#include <cstdint>
#include <optional>
#include <vector>

#include "logo/picture.h"
#include "picture/fit_logo.h"
#include "picture/source_image.h"

namespace lumetra::picture {

struct LogoBitmap {
  bool outOfMemory = false;       // nothing else is set when it is
  std::vector<std::uint8_t> bmp;  // a 24-bit bitmap the acceptance rule takes
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<std::uint32_t> room;  // the room it was fitted to, if any
  // Against the picture converted unreduced; nothing when nothing was reduced.
  std::optional<double> psnr;
  // What the picture's transparent parts became, when it has any.
  std::optional<Bgr> transparencyBackground;
};

// room: fitted as lumetra-cli convert --header fits it, with the default options; nothing:
// converted to size only. From the converted logo, a new room costs only the fit.
LogoBitmap MakeLogoBitmap(const ConvertedLogo& converted, std::optional<std::uint32_t> room);
LogoBitmap MakeLogoBitmap(const SourceImage& source, std::optional<std::uint32_t> room);

}  // namespace lumetra::picture
