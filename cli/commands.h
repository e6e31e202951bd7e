#pragma once
// Every command's function, as the table of commands in commands.cpp lists them; each is
// defined in the cmd_*.cpp file named for it and described by its usage line in that table.
#include <string>
#include <string_view>

#include "cli/command.h"
#include "sim/projector_state.h"

namespace cli {

int RunTexts(Args args, Io io);  // cmd_texts.cpp

// header FILE and make-header OUT ...: cmd_header.cpp.
int RunHeader(Args args, Io io);
int RunMakeHeader(Args args, Io io);

// check-image, encode and decode: cmd_image.cpp.
int RunCheckImage(Args args, Io io);
int RunEncode(Args args, Io io);
int RunDecode(Args args, Io io);

// convert IN OUT ...: any picture to a logo bitmap the loader accepts (cmd_convert.cpp).
int RunConvert(Args args, Io io);

// check HEADER IMAGE: what an upload checks before it touches the projector, in one verdict
// (cmd_check.cpp).
int RunCheck(Args args, Io io);

// upload HEADER IMAGE [--virtual DIR]: to the connected projector or to the virtual one whose
// state DIR holds (cmd_upload.cpp).
int RunUpload(Args args, Io io);

// virtual-projector init DIR ... | show DIR ...: cmd_virtual.cpp.
int RunVirtualProjector(Args args, Io io);

// Tells on io.err why a state directory could not be read or written, and after a save what
// it now holds; returns the exit code: 75 when another upload holds it, 66 when it cannot be
// loaded, 73 when it cannot be saved, 0 (a warning) when the new state is whole and in effect
// and only putting its files in place failed. For upload --virtual and virtual-projector.
int ReportStateAccess(std::string_view command, sim::StateAccess access, const std::string& error,
                      Io io);

}  // namespace cli
