#include <array>

#include "cli/command.h"
#include "cli/cmd_convert.h"
#include "cli/cmd_header.h"
#include "cli/cmd_image.h"
#include "cli/cmd_texts.h"

namespace cli {
namespace {

// One row per command, in the order --help lists them.
constexpr std::array kCommands = {
    Command{"texts", "[ID]", "prints the loader's texts: all of them, or the one under ID",
            RunTexts},
    Command{"header", "FILE", "prints a logo header file's fields", RunHeader},
    Command{"make-header",
            "OUT --model TEXT --mask N --address N|ask --wait N --end N --blocks A,B,...",
            "writes a scrambled logo header file (numbers in decimal or 0x hex)", RunMakeHeader},
    Command{"check-image", "FILE",
            "says whether a bitmap can be a logo (OK) or which test of the rule it fails",
            RunCheckImage},
    Command{"encode", "[--any-size] FILE OUT",
            "writes the logo data of a bitmap and prints its length; --any-size admits any "
            "size from 1 x 1 to 65535 x 65535",
            RunEncode},
    Command{"decode", "IN OUT", "writes the picture that logo data holds as a 24-bit bitmap",
            RunDecode},
    Command{"convert",
            "IN OUT [--size WxH] [--fit contain|cover] [--background RRGGBB] [--header FILE]",
            "writes a PNG, JPEG, BMP, GIF or TGA picture as a logo bitmap the loader accepts; "
            "--header also reduces its colours until its logo data fits that logo area",
            RunConvert},
    Command{"check", "HEADER IMAGE",
            "checks a header, a bitmap and the logo data's size against the logo area, as an "
            "upload does before it touches the projector",
            RunCheck},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

}  // namespace cli
