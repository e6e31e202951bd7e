/*
 * Shows a logo header file as text and makes one from options. RunHeader loads and checks the
 * file, then prints its fields, with block sizes worked out from neighbouring starts.
 * RunMakeHeader goes the other way: it gathers the options into LogoHeaderFields, builds the
 * header in memory, puts it to the size limit and the usability test, and only then scrambles and
 * writes it.
 */
#include "cli/commands.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/file_io.h"
#include "cli/inputs.h"
#include "base/numbers.h"
#include "cli/options.h"
#include "engine/logo_header.h"
#include "engine/logo_header_writer.h"
#include "texts/text_table.h"

namespace cli {

using lumetra::Hex32;
using lumetra::ParseNumber;

namespace {

// The model name as text: UTF-16LE code units up to the first zero unit.
void PrintModelName(Out& out, std::span<const std::uint8_t> name) {
  // Two bytes make a unit, low byte first: 0x41, 0x00 gives 0x0041, "A". The bound on i + 1 leaves
  // out an odd last byte, where the pair would run past the span.
  for (std::size_t i = 0; i + 1 < name.size(); i += 2) {
    std::uint32_t unit = name[i] | static_cast<std::uint32_t>(name[i + 1]) << 8;
    if (unit == 0) break;
    PrintEscaped(out, unit, true);
  }
}

// The model text: printable ASCII, taken as UTF-16 code units one for one.
std::optional<std::u16string> ParseModel(std::string_view text) {
  std::u16string model;
  for (char c : text) {
    // Bytes from 0x80 up are refused whether char is signed or not: they are either negative or
    // above 0x7E. An empty text passes here as an empty name.
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    model.push_back(static_cast<char16_t>(c));
  }
  return model;
}

}  // namespace

int RunHeader(Args args, Io io) {
  constexpr std::string_view self = "header";
  constexpr Syntax syntax{1, 1, "expects one FILE", {}};
  ParsedArgs parsed;
  if (int code = ParseArgs(self, syntax, args, io, parsed)) return code;
  lumetra::LogoHeader held;
  if (int code = LoadUsableHeader(self, parsed.positionals[0], io, held)) return code;
  const lumetra::LogoHeaderView header(held);
  Out& out = io.out;
  out << "magic         \"KQ7M\", recognised\n"
      << "model name    \"";
  PrintModelName(out, header.ModelName());
  out << "\"\nmodel mask    " << Hex32(header.ModelMask()) << "\nlogo address  ";
  if (header.LogoAddress() == lumetra::kAskLogoAddress) {
    out << "asked of the projector\n";
  } else {
    out << Hex32(header.LogoAddress()) << '\n';
  }
  out << "wait count    " << header.WaitCount() << "\nblocks        " << header.BlockCount()
      << '\n';
  for (std::uint32_t i = 0; i < header.BlockCount(); ++i) {
    out << "  " << Hex32(header.BlockStart(i));
    // A block's size is the distance to the next start: 0x100000 followed by 0x110000 gives 65536
    // bytes. The last block has no next start, so it is caught before BlockStart(i + 1) is called.
    if (i + 1 == header.BlockCount()) {
      out << "  size not in the table\n";
    } else {
      out << "  " << header.BlockStart(i + 1) - header.BlockStart(i) << " bytes\n";
    }
  }
  out << "end address   " << Hex32(header.EndAddress()) << '\n';
  return kExitOk;
}

int RunMakeHeader(Args args, Io io) {
  constexpr std::string_view self = "make-header";
  static constexpr OptionRule options[] = {
      {"--model", ValueKind::kText, true},   {"--mask", ValueKind::kNumber, true},
      {"--address", ValueKind::kText, true}, {"--wait", ValueKind::kNumber, true},
      {"--end", ValueKind::kNumber, true},   {"--blocks", ValueKind::kNumbers, true},
  };
  constexpr Syntax syntax{1, 1, "expects OUT first", options, true};
  ParsedArgs parsed;
  if (int code = ParseArgs(self, syntax, args, io, parsed)) return code;
  const std::string& path = parsed.positionals[0];
  lumetra::LogoHeaderFields fields;
  // The options below are dereferenced without a null test; this relies on their true marks in the
  // rules, with ParseArgs refusing a command line that lacks one.
  std::optional<std::u16string> modelText = ParseModel(parsed.Option("--model")->text);
  if (!modelText) return UsageError(self, io, "--model must be printable ASCII");
  fields.model = *modelText;
  fields.modelMask = parsed.Option("--mask")->number;
  fields.waitCount = parsed.Option("--wait")->number;
  fields.endAddress = parsed.Option("--end")->number;
  // The word ask leaves logoAddress at the default of LogoHeaderFields; to allow it, the option is
  // taken as text and turned into a number here.
  if (const std::string& address = parsed.Option("--address")->text; address != "ask") {
    std::optional<std::uint32_t> value = ParseNumber(address);
    if (!value) return UsageError(self, io, "--address must be a 32-bit number or ask");
    fields.logoAddress = *value;
  }
  fields.blockStarts = parsed.Option("--blocks")->numbers;
  // Refused as header and upload would refuse the file, before it is written.
  const lumetra::LogoHeader made = lumetra::MakeLogoHeader(fields);
  if (made.size() > kLogoHeaderFile.maxBytes) {
    StringOut why;
    why << "the header would be " << made.size() << " bytes, " << TooLargeReason(kLogoHeaderFile);
    return UsageError(self, io, why.str());
  }
  if (const std::string why = UnusableHeaderReason(lumetra::LogoHeaderView(made)); !why.empty()) {
    return UsageError(self, io, why);
  }
  // Both checks read the plain header; just the bytes for the file are scrambled.
  if (std::string error; !WriteFileBytes(path, lumetra::ScrambleHeader(made), error)) {
    return CannotWrite(self, io, error);
  }
  return kExitOk;
}

}  // namespace cli
