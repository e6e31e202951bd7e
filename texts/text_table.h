#pragma once
// The text table, portable: the same texts as the program's string-table resource, for the
// engine, the command-line tool and the tests.
#include <string>

namespace lumetra {

enum TextId : unsigned {
#define LUMETRA_TEXT(name, id, text) name = id,
#include "texts/texts.inc"
#undef LUMETRA_TEXT
};

// The text under id, or the empty string when the table has none (id 0 never has one).
std::wstring TableText(unsigned id);

// The same text as bytes, for consoles and files (every text is ASCII).
std::string TableTextAscii(unsigned id);

}  // namespace lumetra
