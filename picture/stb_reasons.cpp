/*
 * Turns the short failure codes of stb_image into sentences for the user. A code that names an
 * unknown PNG chunk is recognised by its shape, because the chunk's name varies; other codes are
 * looked up in a fixed table, and one that is not there gets a general sentence. The format's name
 * only opens the sentence and plays no part in the lookup. DecodeWithStb handles the out-of-memory
 * code itself before it asks for words, so the table has no row for it.
 */
#include "picture/stb_reasons.h"

#include <algorithm>
#include <iterator>

namespace lumetra::picture {
namespace {

// One row of the table. Both views point at string literals, which live as long as the program, so
// rows need no storage of their own.
struct Wording {
  // Must equal stb's text to the letter, case and spaces included; a code that differs slightly
  // falls through to the general sentence.
  std::string_view code;
  std::string_view words;  // follows "the <format> "
};

// The groups only help the reader, as the search runs over the whole table whatever the format.
// Several codes may share one sentence where the user gains nothing from the difference: the three
// codes for missing data all read as DataEndsEarly does, so a file cut short is described alike
// whether a check or the decoder notices it. Each text must read on from the format's name and
// carry no full stop, like the other refusals.
constexpr Wording kWordings[] = {
    // PNG
    {"bad png sig", "file does not begin with the PNG signature"},
    {"multiple IHDR", "file has more than one header chunk (IHDR)"},
    {"first not IHDR", "file does not begin with its header chunk (IHDR)"},
    {"bad IHDR len", "header chunk (IHDR) has the wrong length"},
    {"0-pixel image", "picture has no pixels"},
    {"1/2/4/8/16-bit only", "header gives a bit depth that PNG does not have"},
    {"bad ctype", "header gives a colour type that PNG does not have"},
    {"bad comp method", "header gives a compression method that PNG does not have"},
    {"bad filter method", "header gives a filter method that PNG does not have"},
    {"bad interlace method", "header gives an interlace method that PNG does not have"},
    {"invalid width", "header gives a width that PNG does not allow"},
    {"invalid PLTE", "palette chunk (PLTE) is malformed"},
    {"no PLTE", "picture uses a palette but has no palette chunk (PLTE)"},
    {"tRNS after IDAT", "transparency chunk (tRNS) comes after the pixel data"},
    {"tRNS before PLTE", "transparency chunk (tRNS) comes before the palette"},
    {"bad tRNS len", "transparency chunk (tRNS) has the wrong length"},
    {"tRNS with alpha", "transparency chunk (tRNS) stands beside an alpha channel"},
    {"no IDAT", "file has no pixel data (IDAT)"},
    {"bad zlib header", "pixel data does not begin as compressed data does"},
    {"no preset dict", "pixel data needs a preset dictionary, which PNG does not have"},
    {"bad compression", "pixel data is damaged (a block type that deflate does not have)"},
    {"bad codelengths", "pixel data is damaged (its code tables are invalid)"},
    {"bad sizes", "pixel data is damaged (a stored block's length check fails)"},
    {"bad dist", "pixel data is damaged (a copy reaches before its start)"},
    {"zlib corrupt", "pixel data is damaged"},
    {"output buffer limit", "pixel data holds more than the picture"},
    {"read past buffer", "data ends before the picture does"},
    {"outofdata", "data ends before the picture does"},
    {"not enough pixels", "data ends before the picture does"},
    {"invalid filter", "pixel data uses a row filter that PNG does not have"},
    // JPEG
    {"no SOI", "file does not begin with the JPEG start marker"},
    {"no SOF", "file has no frame header, or a kind of JPEG that is not read (arithmetic coding)"},
    {"only 8-bit", "picture has 12 or 16 bits a sample; only 8 are read"},
    {"bad SOF len", "frame header has the wrong length"},
    {"bad component count", "frame header gives a number of colour components that is not read"},
    {"bad H", "frame header gives a sampling factor that JPEG does not have"},
    {"bad V", "frame header gives a sampling factor that JPEG does not have"},
    {"bad TQ", "frame header names a quantisation table that JPEG does not have"},
    {"bad DQT type", "quantisation table is malformed"},
    {"bad DQT table", "quantisation table is malformed"},
    {"bad DHT header", "Huffman table is malformed"},
    {"bad code lengths", "Huffman table is malformed"},
    {"bad DRI len", "restart interval segment has the wrong length"},
    {"bad SOS len", "scan header has the wrong length"},
    {"bad SOS component count", "scan header gives a number of components the frame does not have"},
    {"bad SOS", "scan header is malformed"},
    {"bad DNL len", "height segment (DNL) has the wrong length"},
    {"bad DNL height", "height segment (DNL) gives no height"},
    {"no header height", "picture gives no height"},
    {"bad APP len", "application segment has the wrong length"},
    {"bad COM len", "comment segment has the wrong length"},
    {"expected marker", "data is damaged: a marker is missing where one must be"},
    {"unknown marker", "data is damaged: it holds a marker that JPEG does not have"},
    {"bad huffman code", "compressed data is damaged (a code its tables do not hold)"},
    {"bad AC huff", "compressed data is damaged (a code its tables do not hold)"},
    {"bad DC huff", "compressed data is damaged (a code its tables do not hold)"},
    {"can't merge dc and ac", "progressive scan is malformed (it mixes DC and AC)"},
    // GIF
    {"not GIF", "file does not begin with the GIF signature"},
    {"no clear code", "compressed data is damaged (it lacks its first clear code)"},
    {"too many codes", "compressed data is damaged (more codes than its table holds)"},
    {"illegal code in raster", "compressed data is damaged (a code its table does not hold)"},
    {"unknown code", "file holds a block that GIF does not have"},
    {"bad Image Descriptor", "frame lies outside the picture"},
    {"missing color table", "frame has no colour table"},
    // TGA
    {"bad format", "file gives a pixel format that is not read"},
    {"bad palette", "palette is malformed"},
    // any
    {"too large", "picture is larger than can be read"},
};

}  // namespace

// The result owns its text and keeps no reference to the code. For the format "PNG" and the code
// "no PLTE" it is "the PNG picture uses a palette but has no palette chunk (PLTE)".
std::string StbReasonInWords(std::string_view format, std::string_view code) {
  const std::string the = "the " + std::string(format) + " ";
  // stb names a critical chunk it does not know in the code itself: "abCD PNG chunk not known".
  constexpr std::string_view kUnknownChunk = " PNG chunk not known";
  // The suffix has 20 characters, so only a code of exactly 24 qualifies, and the first four are
  // then the whole chunk name. With "abCD PNG chunk not known" the sentence names the chunk abCD.
  // Testing the ending alone would also let through a longer code, whose first four characters
  // need not be a chunk name.
  if (code.size() == 4 + kUnknownChunk.size() && code.ends_with(kUnknownChunk)) {
    return "the PNG file holds a chunk " + std::string(code.substr(0, 4)) +
           " that must be understood to read it, and it is not";
  }
  // Views compare by content, not by address, so the code may come from any buffer. A linear
  // search is enough, since it runs only when a decode has failed.
  const auto* found = std::find_if(std::begin(kWordings), std::end(kWordings),
                                   [&](const Wording& w) { return w.code == code; });
  if (found != std::end(kWordings)) return the + std::string(found->words);
  // Reached by codes without a row, such as those another release of stb might add; the user still
  // learns which format failed.
  return the + "file is damaged in a way that is not named";
}

}  // namespace lumetra::picture
