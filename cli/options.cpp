/*
 * Turns a command's arguments into positional arguments and options in one pass, driven by the
 * command's Syntax table. ParseArgs hands each option's text to ParseValue, which converts it by
 * kind and answers with a reason when it is wrong. The first reason found ends the parse as a
 * usage error, and parsed then holds only what was read before it. Required options are checked
 * after the pass, since they may stand at the end.
 */
#include "cli/options.h"

#include <algorithm>
#include <optional>

#include "base/numbers.h"

namespace cli {

using lumetra::ParseAscending;
using lumetra::ParseNumber;

namespace {

// The reason a folder's name is wrong, or empty.
std::string FolderWhy(std::string_view what, std::string_view name) {
  return name.empty() ? std::string(what) + " must name a folder, not be empty" : std::string();
}

// Parses the value by its kind; the reason it is wrong, or empty.
std::string ParseValue(const OptionRule& rule, OptionValue& value) {
  const std::string name(rule.name);
  if (rule.kind == ValueKind::kNumber) {
    const std::optional<std::uint32_t> number = ParseNumber(value.text);
    if (!number) return name + " must be a 32-bit number";
    value.number = *number;
  } else if (rule.kind == ValueKind::kNumbers) {
    std::optional<std::vector<std::uint32_t>> numbers = ParseAscending(value.text);
    if (!numbers) return name + " must be ascending 32-bit numbers A,B,...";
    value.numbers = std::move(*numbers);
  } else if (rule.kind == ValueKind::kFolder) {
    return FolderWhy(name, value.text);
  }
  // A kText value ends up here unjudged and keeps only its text.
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
  // Clears what an earlier parse left, which would otherwise count as given twice.
  parsed = {};
  auto usage = [&](std::string_view why) { return UsageError(command, io, why); };
  bool inPositionals = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--")) {
      // The count is tested before the push, so with a maximum of 2 the third positional argument
      // is refused.
      if ((syntax.positionalsFirst && !inPositionals) ||
          parsed.positionals.size() == syntax.maxPositionals) {
        return usage(syntax.wrongPositionals);
      }
      if (syntax.positionalFolders) {
        if (const std::string why = FolderWhy("DIR", arg); !why.empty()) return usage(why);
      }
      parsed.positionals.push_back(arg);
      continue;
    }
    auto rule = std::find_if(syntax.options.begin(), syntax.options.end(),
                             [&arg](const OptionRule& o) { return o.name == arg; });
    if (rule == syntax.options.end()) return usage("unknown option " + arg);
    if (parsed.Option(rule->name)) return usage(arg + " given twice");
    OptionValue value;
    if (rule->kind != ValueKind::kFlag) {
      // Too few positional arguments are refused already here, because none may follow once a
      // value option has been seen. A flag skips this and leaves inPositionals true.
      if (syntax.positionalsFirst && inPositionals &&
          parsed.positionals.size() < syntax.minPositionals) {
        return usage(syntax.wrongPositionals);
      }
      inPositionals = false;
      if (i + 1 == args.size()) return usage(arg + " needs a value");
      // The next argument is taken whatever it looks like: in "--a --b", where --a takes a value,
      // "--b" becomes that value and is not looked up as an option.
      value.text = args[++i];
      if (const std::string why = ParseValue(*rule, value); !why.empty()) return usage(why);
    }
    // The key is a view of the rule's name, so the table's names must outlive parsed.
    parsed.options.emplace_back(rule->name, std::move(value));
  }
  if (parsed.positionals.size() < syntax.minPositionals) return usage(syntax.wrongPositionals);
  for (const OptionRule& rule : syntax.options) {
    if (rule.required && !parsed.Option(rule.name)) {
      return usage(std::string(rule.name) + " is missing");
    }
  }
  return kExitOk;
}

}  // namespace cli
