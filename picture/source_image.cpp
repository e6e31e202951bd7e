/*
 * Turns a file's bytes into a picture by the kind that FormatOf finds in them. BMP and TGA go to
 * their own readers; PNG, JPEG and GIF are checked, decoded by the platform, compared with the
 * size the check found, and turned upright; other kinds go straight to the platform if it may have
 * a decoder. A failure at any step comes back as a DecodedSource with an empty image and a reason,
 * which DecodeSourceImage makes one line at the end.
 */
#include "base/one_line.h"
#include "picture/source_image.h"

#include <climits>
#include <cstring>

#include "picture/bmp_reader.h"
#include "picture/gif_check.h"
#include "picture/jpeg_check.h"
#include "picture/orientation.h"
#include "picture/picture_format.h"
#include "picture/platform_decoder.h"
#include "picture/png_check.h"
#include "picture/tga_reader.h"

namespace lumetra::picture {
namespace {

// Whatever is not PNG or JPEG is checked as a GIF, so only these three kinds may be passed in, as
// Decode does.
CheckedPicture Check(PictureFormat format, std::span<const std::uint8_t> file) {
  switch (format) {
    case PictureFormat::kPng:
      return CheckPng(file);
    case PictureFormat::kJpeg:
      return CheckJpeg(file);
    default:
      break;
  }
  return CheckGif(file);
}

// A GIF's first frame on its screen, which is transparent where the frame does not reach.
DecodedSource OnScreen(DecodedSource frame, const CheckedPicture& checked) {
  const FrameRect& at = checked.frame;
  if (at.left == 0 && at.top == 0 && at.width == checked.width && at.height == checked.height) {
    return frame;
  }
  PictureMemory screen = AllocatePicture(std::size_t{checked.width} * checked.height * 4);
  if (!screen) return DecodedSource::OutOfMemory(checked.width, checked.height);
  // All zeros is black with alpha 0, so what the frame leaves uncovered is transparent.
  std::memset(screen.get(), 0, std::size_t{checked.width} * checked.height * 4);
  // The frame is clipped to the screen: on a screen 10 wide, a frame 5 wide at left 8 gives right
  // = min(10, 13) = 10, and 2 pixels of each row are copied.
  const std::uint32_t right = std::min(checked.width, at.left + at.width);
  const std::uint32_t bottom = std::min(checked.height, at.top + at.height);
  for (std::uint32_t y = at.top; y < bottom; ++y) {
    // A frame wholly to the right of the screen shows nothing, and right - at.left would wrap
    // around.
    if (at.left >= right) break;
    // The two strides differ: the screen advances by its own width, the frame by its full width
    // even when clipped.
    std::memcpy(screen.get() + (std::size_t{y} * checked.width + at.left) * 4,
                frame.image.rgba() + std::size_t{y - at.top} * at.width * 4,
                std::size_t{right - at.left} * 4);
  }
  frame.image = SourceImage(std::move(screen), checked.width, checked.height);
  return frame;
}

DecodedSource CheckAndDecode(PictureFormat format, std::span<const std::uint8_t> file) {
  // Must outlive the decoding, which may read from checked.mended.
  const CheckedPicture checked = Check(format, file);
  if (checked.outOfMemory) {
    DecodedSource result = DecodedSource::Refused(checked.reason);
    result.outOfMemory = true;
    return result;
  }
  if (!checked.reason.empty()) return DecodedSource::Refused(checked.reason);
  DecodedSource decoded =
      DecodeOnPlatform(format, checked.mended.empty() ? file : std::span(checked.mended));
  // A file without its end that a decoder cannot read was cut: said alike whatever the
  // decoder's own words.
  if (!decoded.image && !decoded.outOfMemory && checked.endMissing) {
    return DecodedSource::Refused(DataEndsEarly("the " + std::string(FormatName(format))));
  }
  if (!decoded.image) return decoded;
  // OnScreen steps through the decoded pixels by the checked frame's size, so a smaller picture
  // would be read past its end.
  if (decoded.image.width() != checked.frame.width ||
      decoded.image.height() != checked.frame.height) {
    return DecodedSource::Refused("the " + std::string(FormatName(format)) +
                                  " decoder gave a picture of another size than the file says");
  }
  if (format == PictureFormat::kGif) decoded = OnScreen(std::move(decoded), checked);
  if (!decoded.image) return decoded;
  // Kept for the message below, as the image is moved away and replaced by what Oriented returns.
  const std::uint32_t width = decoded.image.width(), height = decoded.image.height();
  decoded.image = Oriented(std::move(decoded.image), checked.orientation);
  if (!decoded.image) return DecodedSource::OutOfMemory(width, height);
  // The check's notes go before the decoder's own.
  decoded.notes.insert(decoded.notes.begin(), checked.notes.begin(), checked.notes.end());
  return decoded;
}

DecodedSource Decode(std::span<const std::uint8_t> file) {
  const PictureFormat format = FormatOf(file);
  switch (format) {
    case PictureFormat::kBmp:
      return ReadBmp(file);
    case PictureFormat::kTga:
      return ReadTga(file);
    case PictureFormat::kPng:
    case PictureFormat::kJpeg:
    case PictureFormat::kGif:
      return CheckAndDecode(format, file);
    default:
      break;
  }
  // These kinds have passed no check of ours and get no turning by orientation here.
  if (!PlatformMayDecode(format)) return DecodedSource::Refused(NotRead(KindOf(format)));
  return DecodeOnPlatform(format, file);
}

}  // namespace

DecodedSource DecodeSourceImage(std::span<const std::uint8_t> file) {
  // Keeps the size within an int, and so within the DWORD that the Windows decoder's stream takes.
  if (file.size() > static_cast<std::size_t>(INT_MAX))
    return DecodedSource::Refused("file larger than 2 GiB");
  DecodedSource decoded = Decode(file);
  // A reason can carry text from elsewhere, so it is escaped here once for every path; on success
  // it is empty.
  decoded.reason = OneLine(decoded.reason, HighBytes::kEscaped);
  return decoded;
}

}  // namespace lumetra::picture
