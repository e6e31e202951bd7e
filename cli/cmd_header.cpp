#include "cli/cmd_header.h"

#include <array>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/file_io.h"
#include "cli/inputs.h"
#include "base/numbers.h"
#include "loader/engine/logo_header.h"
#include "loader/engine/logo_header_writer.h"
#include "loader/texts/text_table.h"

namespace cli {

using lumetra::Hex32;
using lumetra::ParseAscending;
using lumetra::ParseNumber;

namespace {

// Printable ASCII as it is, anything else escaped, so odd bytes stay visible on one line.
void PrintEscaped(Out& out, std::uint32_t unit, bool wide) {
  if (unit >= 0x20 && unit < 0x7F && unit != '\\') {
    out << static_cast<char>(unit);
  } else {
    std::string hex = Hex32(unit);
    out << (wide ? "\\u" + hex.substr(6) : "\\x" + hex.substr(8));
  }
}

// The model name as text: UTF-16LE code units up to the first zero unit.
void PrintModelName(Out& out, std::span<const std::uint8_t> name) {
  for (std::size_t i = 0; i + 1 < name.size(); i += 2) {
    std::uint32_t unit = name[i] | static_cast<std::uint32_t>(name[i + 1]) << 8;
    if (unit == 0) break;
    PrintEscaped(out, unit, true);
  }
}

void PrintMagic(Out& out, std::span<const std::uint8_t> magic) {
  out << '"';
  for (std::uint8_t byte : magic) PrintEscaped(out, byte, false);
  out << '"';
}

int FormatError(Io io) {
  io.err << lumetra::TableTextAscii(lumetra::kTextBadFormat) << '\n';
  return kExitFormat;
}

// The model text: printable ASCII, taken as UTF-16 code units one for one.
std::optional<std::u16string> ParseModel(std::string_view text) {
  std::u16string model;
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    model.push_back(static_cast<char16_t>(c));
  }
  return model;
}

}  // namespace

std::string UnusableHeaderReason(lumetra::LogoHeaderView header) {
  StringOut why;
  if (!header.IsRecognised()) {
    if (header.Length() < lumetra::kHeaderMagic.size()) {
      why << header.Length() << " bytes, too short for the magic";
    } else {
      why << "magic ";
      PrintMagic(why, header.Magic());
      why << " is not \"KQ7M\"";
    }
    why << ", not a logo header file";
    return why.str();
  }
  if (header.IsWellFormed()) return {};
  const std::uint32_t count = header.BlockCount();
  const std::uint64_t needed = lumetra::kOffsetBlockStarts + 4 * std::uint64_t{count};
  if (count == 0 && header.Length() >= lumetra::kOffsetBlockStarts) {
    why << "blockCount is 0";
  } else if (header.Length() < needed) {
    why << header.Length() << " bytes, too short for its fields (" << needed << " needed)";
  } else if (const auto entry = header.FirstDescendingBlock()) {
    why << "blockStarts entry " << *entry << " (" << Hex32(header.BlockStart(*entry))
        << ") is below entry " << *entry - 1 << " (" << Hex32(header.BlockStart(*entry - 1)) << ")";
  } else {
    why << "waitCount " << header.WaitCount() << " is above " << lumetra::kMaxWaitCount
        << " (one hour of waits)";
  }
  why << ", not a usable logo header";
  return why.str();
}

int RunHeader(Args args, Io io) {
  constexpr std::string_view self = "header";
  if (args.size() != 1) return UsageError(self, io, "expects one FILE");
  const std::string& path = args[0];
  lumetra::HeaderRead read;
  if (int code = ReadHeaderInput(self, path, io, read)) return code;
  lumetra::LogoHeaderView header(read.header);
  if (const std::string why = UnusableHeaderReason(header); !why.empty()) {
    io.err << "lumetra-cli header: " << path << ": " << why << '\n';
    return FormatError(io);
  }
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
  if (args.empty() || args[0].starts_with("--")) return UsageError(self, io, "expects OUT first");
  const std::string& path = args[0];
  struct Option {
    std::string_view name;
    std::optional<std::string> value;
  };
  std::array options = {Option{"--model", {}}, Option{"--mask", {}}, Option{"--address", {}},
                        Option{"--wait", {}},  Option{"--end", {}},  Option{"--blocks", {}}};
  for (std::size_t i = 1; i < args.size(); i += 2) {
    auto option = std::find_if(options.begin(), options.end(),
                               [&](const Option& o) { return o.name == args[i]; });
    if (option == options.end()) return UsageError(self, io, "unknown option " + args[i]);
    if (option->value) return UsageError(self, io, args[i] + " given twice");
    if (i + 1 == args.size()) return UsageError(self, io, args[i] + " needs a value");
    option->value = args[i + 1];
  }
  for (const Option& o : options) {
    if (!o.value) return UsageError(self, io, std::string(o.name) + " is missing");
  }
  auto [model, mask, address, wait, end, blocks] = options;
  lumetra::LogoHeaderFields fields;
  std::optional<std::u16string> modelText = ParseModel(*model.value);
  if (!modelText) return UsageError(self, io, "--model must be printable ASCII");
  fields.model = *modelText;
  struct Number {
    const Option& option;
    std::uint32_t& field;
  };
  for (auto [option, field] : {Number{mask, fields.modelMask}, Number{wait, fields.waitCount},
                               Number{end, fields.endAddress}}) {
    std::optional<std::uint32_t> value = ParseNumber(*option.value);
    if (!value) return UsageError(self, io, std::string(option.name) + " must be a 32-bit number");
    field = *value;
  }
  if (*address.value != "ask") {
    std::optional<std::uint32_t> value = ParseNumber(*address.value);
    if (!value) return UsageError(self, io, "--address must be a 32-bit number or ask");
    fields.logoAddress = *value;
  }
  std::optional<std::vector<std::uint32_t>> starts = ParseAscending(*blocks.value);
  if (!starts) return UsageError(self, io, "--blocks must be ascending 32-bit numbers A,B,...");
  fields.blockStarts = *starts;
  if (!WriteFileBytes(path, lumetra::MakeLogoHeaderFile(fields))) {
    io.err << "lumetra-cli make-header: " << path << ": cannot be written\n";
    return kExitCannotCreate;
  }
  return kExitOk;
}

}  // namespace cli
