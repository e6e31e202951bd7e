#include "cli/commands.h"

#include <string>

#include "base/numbers.h"
#include "cli/file_io.h"
#include "cli/options.h"
#include "logo/bmp_writer.h"
#include "sim/logo_preview.h"

namespace cli {
namespace {

constexpr std::string_view kSelf = "virtual-projector";

int Usage(Io io, std::string_view why) {
  return UsageError(kSelf, io, why);
}

int Init(Args args, Io io) {
  static constexpr OptionRule options[] = {
      {"--model", ValueKind::kText},     {"--serial", ValueKind::kText},
      {"--address", ValueKind::kNumber}, {"--blocks", ValueKind::kNumbers},
      {"--end", ValueKind::kNumber},
  };
  constexpr Syntax syntax{1, 1, "init expects a DIR", options, false, true};
  ParsedArgs parsed;
  if (int code = ParseArgs(kSelf, syntax, args, io, parsed)) return code;
  // Each option replaces one field of the sample model, and the other fields keep the sample's
  // values. So --blocks alone is combined with the sample's end and logo address, and CheckModel
  // judges the combination before anything is written.
  sim::ProjectorModel model = sim::SampleModel();
  if (const OptionValue* v = parsed.Option("--model")) model.product = sim::WidenAscii(v->text);
  if (const OptionValue* v = parsed.Option("--serial")) model.serial = sim::WidenAscii(v->text);
  if (const OptionValue* v = parsed.Option("--address")) model.logoAddress = v->number;
  if (const OptionValue* v = parsed.Option("--blocks")) model.layout.blockStarts = v->numbers;
  if (const OptionValue* v = parsed.Option("--end")) model.layout.end = v->number;
  if (std::string why = sim::CheckModel(model); !why.empty()) return Usage(io, why);
  std::string error;
  const sim::StateAccess access =
      sim::WriteProjectorState(parsed.positionals[0], sim::FreshState(std::move(model)), error);
  return ReportStateAccess(kSelf, access, error, io);
}

// projector.ini may be edited by hand: a finalized logo that the flash cannot hold is said,
// not just repeated.
void NoteLogoBeyondFlash(Out& out, const sim::ProjectorState& state) {
  const sim::FlashLayout& layout = state.model.layout;
  const std::uint32_t address = state.model.logoAddress;
  if (!state.committed) return;
  if (address < layout.blockStarts.front() || address >= layout.end) {
    out << "note          the logo address " << lumetra::Hex32(address)
        << " lies outside the flash\n";
  } else if (state.logoLength > layout.end - address) {
    out << "note          the logo length " << state.logoLength
        << " goes past the flash: " << layout.end - address
        << " bytes from the logo address to its end " << lumetra::Hex32(layout.end) << '\n';
  }
}

int Show(Args args, Io io) {
  static constexpr OptionRule options[] = {{"--preview", ValueKind::kText}};
  constexpr Syntax syntax{1,       1,     "show expects a DIR and optionally --preview OUT.bmp",
                          options, false, true};
  ParsedArgs parsed;
  if (int code = ParseArgs(kSelf, syntax, args, io, parsed)) return code;
  const OptionValue* preview = parsed.Option("--preview");
  sim::ProjectorState state;
  std::string error;
  if (const sim::StateAccess access = sim::ReadProjectorState(parsed.positionals[0], state, error);
      access != sim::StateAccess::kDone) {
    return ReportStateAccess(kSelf, access, error, io);
  }
  const sim::ProjectorModel& model = state.model;
  const auto& starts = model.layout.blockStarts;
  io.out << "product       " << sim::NarrowAscii(model.product) << '\n'
         << "serial        " << sim::NarrowAscii(model.serial) << '\n'
         << "logo address  " << lumetra::Hex32(model.logoAddress) << '\n'
         << "flash         " << starts.size() << " blocks, " << lumetra::Hex32(starts.front())
         << " to " << lumetra::Hex32(model.layout.end) << '\n';
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::uint32_t end = i + 1 < starts.size() ? starts[i + 1] : model.layout.end;
    io.out << "  block " << i << "     " << lumetra::Hex32(starts[i]) << ", " << end - starts[i]
           << " bytes\n";
  }
  const auto logo = sim::DecodeLogo(state);
  if (!logo) {
    io.out << "logo          none finalized\n";
  } else if (logo->defect != lumetra::LogoDefect::kNone) {
    io.out << "logo          finalized, " << state.logoLength
           << " bytes, unreadable: " << logo->reason << '\n';
  } else {
    io.out << "logo          finalized, " << state.logoLength << " bytes, " << logo->picture.width
           << " x " << logo->picture.height << '\n';
  }
  NoteLogoBeyondFlash(io.out, state);
  if (!preview) return kExitOk;
  if (!logo || logo->defect != lumetra::LogoDefect::kNone) {
    ErrorLine(kSelf, io) << "no readable logo to preview\n";
    return kExitFormat;
  }
  if (!WriteFileBytes(preview->text, lumetra::WriteBmp24(logo->picture), error)) {
    return CannotWrite(kSelf, io, error);
  }
  return kExitOk;
}

}  // namespace

int ReportStateAccess(std::string_view command, sim::StateAccess access, const std::string& error,
                      Io io) {
  // kCannotSave and kSavedUnflushed keep this code, and so would a state that the switch does not
  // list.
  int code = kExitCannotCreate;
  switch (access) {
    case sim::StateAccess::kDone:
      return kExitOk;
    case sim::StateAccess::kBusy:
      code = kExitTempFail;
      break;
    case sim::StateAccess::kCannotLoad:
      code = kExitNoInput;
      break;
    case sim::StateAccess::kSavedUnfinished:
      code = kExitOk;
      break;
    case sim::StateAccess::kCannotSave:
    case sim::StateAccess::kSavedUnflushed:
      break;
  }
  // kExitOk can only come from kSavedUnfinished here, as kDone has already returned, hence the
  // warning prefix.
  ErrorLine(command, io) << (code == kExitOk ? "warning: " : "") << sim::AccessReport(access, error)
                         << '\n';
  return code;
}

int RunVirtualProjector(Args args, Io io) {
  if (args.empty()) return Usage(io, "expects init or show");
  if (args[0] == "init") return Init(args.subspan(1), io);
  if (args[0] == "show") return Show(args.subspan(1), io);
  // The message is a temporary string that Usage sees through a view; it lives until the call has
  // returned.
  return Usage(io, "expects init or show, not " + args[0]);
}

}  // namespace cli
