#include <array>

#include "cli/commands.h"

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
    Command{
        "convert",
        "IN OUT [--size WxH] [--fit contain|cover|center] [--background RRGGBB] [--header FILE]",
        "writes a PNG, JPEG, BMP, GIF or TGA picture as a logo bitmap the loader accepts; "
        "--header also reduces its colours until its logo data fits that logo area",
        RunConvert},
    Command{"check", "HEADER IMAGE",
            "checks a header, a bitmap and the logo data's size against the logo area, as an "
            "upload does before it touches the projector",
            RunCheck},
    Command{"upload", "HEADER IMAGE [--virtual DIR]",
            "uploads the bitmap as the projector's start-up logo; --virtual DIR to the virtual "
            "projector whose state DIR holds, saved afterwards",
            RunUpload},
    Command{"virtual-projector",
            "init DIR [--model TEXT --serial TEXT --address N --blocks A,B,... --end N] | "
            "show DIR [--preview OUT.bmp]",
            "creates a virtual projector's state (the sample model unless told), or prints what "
            "it holds and writes its logo as a bitmap",
            RunVirtualProjector},
};

}  // namespace

// The span points into a constexpr array of static storage duration, so it stays valid for the
// whole run and callers may keep pointers to its rows.
std::span<const Command> Commands() {
  return kCommands;
}

}  // namespace cli
