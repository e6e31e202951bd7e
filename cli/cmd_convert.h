#pragma once
#include "cli/command.h"

namespace cli {

// convert IN OUT [--size WxH] [--fit contain|cover] [--background RRGGBB] [--header FILE]:
// any picture to a logo bitmap the loader accepts, fitted to a header's logo area on request.
int RunConvert(Args args, Io io);

}  // namespace cli
