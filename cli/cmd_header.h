#pragma once
#include "cli/command.h"

namespace cli {

// header FILE: prints a logo header file's fields.
int RunHeader(Args args, Io io);

// make-header OUT --model TEXT --mask N --address N|ask --wait N --end N --blocks A,B,...
int RunMakeHeader(Args args, Io io);

}  // namespace cli
