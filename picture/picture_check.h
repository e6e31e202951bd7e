#pragma once
// What the checks of a file's structure found before any decoder sees it: a decoder is handed
// only a file whose tables, sizes and lengths are known to be sound.
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::picture {

struct FrameRect {
  std::uint32_t left = 0, top = 0, width = 0, height = 0;
};

struct CheckedPicture {
  std::string reason;                   // refused when not empty
  std::uint32_t width = 0, height = 0;  // as the file declares
  FrameRect frame;                      // the part the decoder gives: all but for a GIF
  std::uint16_t orientation = 1;        // EXIF's, 1 to 8
  // The bytes to decode in the file's place, when not empty: e.g. the file with its missing
  // end marker added, which some decoders refuse to do without.
  std::vector<std::uint8_t> mended;
  bool endMissing = false;  // the file lacks its end: a decoder that fails found it cut
  // What the picture will show that the file did not say, one line each.
  std::vector<std::string> notes;
  bool outOfMemory = false;  // for the check itself, not the file is bad

  static CheckedPicture Refused(std::string why) {
    CheckedPicture result;
    result.reason = std::move(why);
    return result;
  }
  static CheckedPicture OutOfMemory() {
    CheckedPicture result = Refused("no memory to check the picture");
    result.outOfMemory = true;
    return result;
  }
  static CheckedPicture Sized(std::uint32_t width, std::uint32_t height) {
    CheckedPicture result;
    result.width = width;
    result.height = height;
    result.frame = {0, 0, width, height};
    return result;
  }
};

}  // namespace lumetra::picture
