/*
 * Converts a projector's state, apart from its flash bytes, to and from lines of the form key =
 * value. One table holds a reader and a writer for each key: ParseIni looks up a line's key there
 * and lets the entry store the value, and IniText walks the same table to write them all. Only the
 * form of the text is judged here, not whether the values make a possible projector.
 */
#include "sim/projector_ini.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "base/numbers.h"

namespace sim {
namespace {

constexpr std::string_view kSpaces = " \t\r\n\v\f";

std::string Trim(std::string_view s) {
  auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  auto last = s.find_last_not_of(" \t\r");
  return std::string(s.substr(first, last - first + 1));
}

// Leaves value as it was when the text is not a number.
bool ParseNumber(std::string_view text, std::uint32_t& value) {
  const std::optional<std::uint32_t> number = lumetra::ParseNumber(text);
  if (number) value = *number;
  return number.has_value();
}

// Takes one word per pass: "16 32" yields 16, leaves " 32", then yields 32 and ends on the empty
// rest. No words at all is a success with no starts, which CheckModel refuses later. After a bad
// word, starts still holds the earlier numbers and a trailing 0.
bool ParseBlockStarts(std::string_view words, std::vector<std::uint32_t>& starts) {
  starts.clear();
  for (;;) {
    const std::size_t first = words.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) return true;
    words.remove_prefix(first);
    const std::size_t end = std::min(words.find_first_of(kSpaces), words.size());
    if (!ParseNumber(words.substr(0, end), starts.emplace_back())) return false;
    words.remove_prefix(end);
  }
}

// One key of projector.ini: how its value is read into a state and written from one.
struct IniKey {
  std::string_view name;
  bool required;
  bool (*read)(std::string_view value, ProjectorState& state);  // false: a bad value
  // The text brings its own leading space, since IniText puts none after the equals sign; an empty
  // block list thus leaves nothing after it.
  std::string (*write)(const ProjectorState& state);            // the text after "name ="
};

// The position of a key here is also its index in ParseIni's seen array and its place in the
// written file.
constexpr std::array<IniKey, 7> kKeys{{
    {"product", true,
     [](std::string_view value, ProjectorState& state) {
       state.model.product = WidenAscii(value);
       return true;
     },
     [](const ProjectorState& state) { return ' ' + NarrowAscii(state.model.product); }},
    {"serial", true,
     [](std::string_view value, ProjectorState& state) {
       state.model.serial = WidenAscii(value);
       return true;
     },
     [](const ProjectorState& state) { return ' ' + NarrowAscii(state.model.serial); }},
    {"logo_address", true,
     [](std::string_view value, ProjectorState& state) {
       return ParseNumber(value, state.model.logoAddress);
     },
     [](const ProjectorState& state) { return ' ' + lumetra::Hex32(state.model.logoAddress); }},
    {"block_starts", true,
     [](std::string_view value, ProjectorState& state) {
       return ParseBlockStarts(value, state.model.layout.blockStarts);
     },
     [](const ProjectorState& state) {
       std::string text;
       for (std::uint32_t start : state.model.layout.blockStarts)
         text += ' ' + lumetra::Hex32(start);
       return text;
     }},
    {"end", true,
     [](std::string_view value, ProjectorState& state) {
       return ParseNumber(value, state.model.layout.end);
     },
     [](const ProjectorState& state) { return ' ' + lumetra::Hex32(state.model.layout.end); }},
    {"committed", false,
     [](std::string_view value, ProjectorState& state) {
       // Any text but "1" stores false, even one that the next line reports as bad.
       state.committed = value == "1";
       return value == "0" || value == "1";
     },
     [](const ProjectorState& state) { return std::string(state.committed ? " 1" : " 0"); }},
    {"logo_length", false,
     [](std::string_view value, ProjectorState& state) {
       return ParseNumber(value, state.logoLength);
     },
     [](const ProjectorState& state) { return ' ' + std::to_string(state.logoLength); }},
}};

}  // namespace

// Values are stored as their lines are read, so after a failure state holds those of the lines
// before the bad one.
bool ParseIni(std::string_view in, ProjectorState& state, std::string& error) {
  std::array<bool, kKeys.size()> seen{};
  // Blank and comment lines are counted too, so the number in an error is the line's place in the
  // file.
  for (int number = 1; !in.empty(); ++number) {
    const std::size_t newline = in.find('\n');
    std::string text = Trim(in.substr(0, newline));
    // The last line may lack its newline; the rest of the text is then consumed and the loop ends.
    in.remove_prefix(newline == std::string_view::npos ? in.size() : newline + 1);
    // A # marks a comment only at the start of a line; after a value it belongs to the value.
    if (text.empty() || text[0] == '#') continue;
    // The first equals sign splits the line, so a value may contain further ones.
    auto eq = text.find('=');
    std::string where = std::string(kIniName) + " line " + std::to_string(number) + ": ";
    if (eq == std::string::npos) {
      error = where + "expected key = value";
      return false;
    }
    std::string key = Trim(std::string_view(text).substr(0, eq));
    std::string value = Trim(std::string_view(text).substr(eq + 1));
    const auto found = std::find_if(kKeys.begin(), kKeys.end(),
                                    [&](const IniKey& known) { return known.name == key; });
    if (found == kKeys.end()) {
      error = where + "unknown key '" + key + "'";
      return false;
    }
    if (!found->read(value, state)) {
      error = where + "bad value for " + key;
      return false;
    }
    seen[static_cast<std::size_t>(found - kKeys.begin())] = true;
  }
  // An optional key that is absent is no error: committed and logo_length keep what the caller's
  // state held on entry.
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i].required && !seen[i]) {
      error = std::string(kIniName) + ": " + std::string(kKeys[i].name) + " is missing";
      return false;
    }
  }
  return true;
}

std::string IniText(const ProjectorState& state) {
  std::string ini = "# Lumetra virtual projector\n";
  for (const IniKey& key : kKeys)
    ini.append(key.name).append(" =").append(key.write(state)) += '\n';
  return ini;
}

}  // namespace sim
