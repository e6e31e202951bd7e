#include "cli/options.h"

#include <algorithm>
#include <optional>

#include "base/numbers.h"

namespace cli {

using lumetra::ParseAscending;
using lumetra::ParseNumber;
namespace {

// Parses the value by its kind; the reason it is wrong, or empty.
std::string ParseValue(const OptionSpec& spec, OptionValue& value) {
  const std::string name(spec.name);
  if (spec.kind == ValueKind::kNumber) {
    const std::optional<std::uint32_t> number = ParseNumber(value.text);
    if (!number) return name + " must be a 32-bit number";
    value.number = *number;
  } else if (spec.kind == ValueKind::kNumbers) {
    std::optional<std::vector<std::uint32_t>> numbers = ParseAscending(value.text);
    if (!numbers) return name + " must be ascending 32-bit numbers A,B,...";
    value.numbers = std::move(*numbers);
  }
  return {};
}

}  // namespace

const OptionValue* ParsedArgs::Option(std::string_view name) const {
  auto it = std::find_if(options.begin(), options.end(),
                         [name](const auto& given) { return given.first == name; });
  return it == options.end() ? nullptr : &it->second;
}

int ParseArgs(std::string_view command, const Syntax& syntax, Args args, Io io,
              ParsedArgs& parsed) {
  parsed = {};
  auto usage = [&](std::string_view why) { return UsageError(command, io, why); };
  bool inPositionals = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--")) {
      if ((syntax.positionalsFirst && !inPositionals) ||
          parsed.positionals.size() == syntax.maxPositionals) {
        return usage(syntax.wrongPositionals);
      }
      parsed.positionals.push_back(arg);
      continue;
    }
    auto spec = std::find_if(syntax.options.begin(), syntax.options.end(),
                             [&arg](const OptionSpec& o) { return o.name == arg; });
    if (spec == syntax.options.end()) return usage("unknown option " + arg);
    if (parsed.Option(spec->name)) return usage(arg + " given twice");
    OptionValue value;
    if (spec->kind != ValueKind::kFlag) {
      if (syntax.positionalsFirst && inPositionals &&
          parsed.positionals.size() < syntax.minPositionals) {
        return usage(syntax.wrongPositionals);
      }
      inPositionals = false;
      if (i + 1 == args.size()) return usage(arg + " needs a value");
      value.text = args[++i];
      if (const std::string why = ParseValue(*spec, value); !why.empty()) return usage(why);
    }
    parsed.options.emplace_back(spec->name, std::move(value));
  }
  if (parsed.positionals.size() < syntax.minPositionals) return usage(syntax.wrongPositionals);
  for (const OptionSpec& spec : syntax.options) {
    if (spec.required && !parsed.Option(spec.name)) {
      return usage(std::string(spec.name) + " is missing");
    }
  }
  return kExitOk;
}

}  // namespace cli
