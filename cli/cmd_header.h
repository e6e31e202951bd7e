#pragma once
#include <string>

#include "cli/command.h"
#include "loader/engine/logo_header.h"

namespace cli {

// header FILE: prints a logo header file's fields.
int RunHeader(Args args, Io io);

// Why header bytes read from a file cannot be used, as every command that reads a header says
// it; empty when the header is recognised and well-formed.
std::string UnusableHeaderReason(lumetra::LogoHeaderView header);

// make-header OUT --model TEXT --mask N --address N|ask --wait N --end N --blocks A,B,...
int RunMakeHeader(Args args, Io io);

}  // namespace cli
