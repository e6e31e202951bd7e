/*
 * Decodes a whole bitmap in one call: headers, checks of the pixel data, buffer, pixels. The size
 * checks run before the allocation, so a short file that claims a huge picture costs no memory.
 * Run-length codes and plain rows are read by different functions, but both write through one
 * BmpCanvas, which also keeps what the palette note needs.
 */
#include "picture/bmp_reader.h"

#include <algorithm>
#include <cstring>

#include "picture/bmp_canvas.h"
#include "picture/bmp_layout.h"
#include "picture/bmp_rle.h"
#include "picture/bmp_rows.h"

namespace lumetra::picture {
DecodedSource ReadBmp(std::span<const std::uint8_t> file) {
  BmpLayoutRead read = ReadBmpLayout(file);
  if (!read.refusal.empty()) return DecodedSource::Refused(std::move(read.refusal));
  const BmpLayout& layout = read.layout;
  const bool rle = layout.coding != BmpCoding::kRows;
  // An offset past the end is clamped, as subspan needs one within the file; the data is then
  // empty.
  const std::span<const std::uint8_t> data =
      file.subspan(std::min<std::size_t>(layout.pixelOffset, file.size()));
  const std::uint64_t pixels = std::uint64_t{layout.width} * layout.height;
  // For example, 1000 bytes allow 128000 pixels: 400 x 320 goes on, 400 x 321 is refused.
  if (rle && pixels > kRlePixelsPerByte * data.size()) {
    // Runs of 255 pixels in two bytes are the most the data can give; a picture larger than
    // that would be memory spent on a file that only claims it.
    return DecodedSource::Refused(DataEndsEarly(CodingName(layout.coding)) + ": " +
                                  std::to_string(data.size()) + " bytes cannot hold " +
                                  PixelsText(layout.width, layout.height));
  }
  if (!rle) {
    if (std::string why = CheckBmpRows(file, layout); !why.empty())
      return DecodedSource::Refused(why);
  }

  PictureMemory rgba = AllocatePicture(pixels * 4);
  if (!rgba) return DecodedSource::OutOfMemory(layout.width, layout.height);
  DecodedSource result;
  BmpCanvas canvas(layout, rgba.get());
  if (rle) {
    std::memset(rgba.get(), 0, pixels * 4);  // transparent where the codes skip
    const RleRead decoded = ReadBmpRle(data, layout, canvas);
    // Pixels already written are dropped with the buffer: a failed decode gives no partial
    // picture.
    if (!decoded.refusal.empty()) return DecodedSource::Refused(decoded.refusal);
    if (decoded.pixelsSet < pixels) {
      result.notes.push_back("the " + std::string(CodingName(layout.coding)) + " data leaves " +
                             std::to_string(pixels - decoded.pixelsSet) + " of the " +
                             std::to_string(pixels) + " pixels unset; they are transparent");
    }
  } else {
    ReadBmpRows(file, layout, canvas);
  }
  if (std::optional<std::string> note = canvas.PaletteNote()) result.notes.push_back(*note);
  // The buffer is handed over last, as the canvas writes into it through a bare pointer.
  result.image = SourceImage(std::move(rgba), layout.width, layout.height);
  return result;
}

}  // namespace lumetra::picture
