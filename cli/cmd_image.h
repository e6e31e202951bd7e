/*
 * Declares the entry points of the check-image, encode and decode commands.
 */
#pragma once
#include "cli/command.h"

namespace cli {

int RunCheckImage(Args args, Io io);
int RunEncode(Args args, Io io);
int RunDecode(Args args, Io io);

}  // namespace cli
