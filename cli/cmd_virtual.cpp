#include "cli/cmd_virtual.h"

#include <cstdio>
#include <string>

#include "cli/file_io.h"
#include "base/numbers.h"
#include "loader/image/bmp_writer.h"

namespace cli {

using lumetra::ParseAscending;
using lumetra::ParseNumber;

namespace {

int Usage(Io io, std::string_view why) {
  return UsageError("virtual-projector", io, why);
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::string Narrow(std::u16string_view text) {
  return {text.begin(), text.end()};
}

int Init(Args args, Io io) {
  if (args.empty()) return Usage(io, "init expects a DIR");
  sim::ProjectorModel model = sim::SampleModel();
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 == args.size()) return Usage(io, args[i] + " needs a value");
    const std::string& option = args[i];
    const std::string& value = args[i + 1];
    if (option == "--model" || option == "--serial") {
      (option == "--model" ? model.product : model.serial) =
          std::u16string(value.begin(), value.end());
    } else if (option == "--address" || option == "--end") {
      auto number = ParseNumber(value);
      if (!number) return Usage(io, option + " must be a number");
      (option == "--address" ? model.logoAddress : model.layout.end) = *number;
    } else if (option == "--blocks") {
      auto blocks = ParseAscending(value);
      if (!blocks) return Usage(io, "--blocks must be ascending numbers, comma-separated");
      model.layout.blockStarts = *blocks;
    } else {
      return Usage(io, "unknown option " + option);
    }
  }
  if (std::string why = sim::CheckModel(model); !why.empty()) return Usage(io, why);
  std::string error;
  const sim::StateAccess access =
      sim::WriteProjectorState(args[0], sim::FreshState(std::move(model)), error);
  if (access != sim::StateAccess::kDone) {
    io.err << "lumetra-cli virtual-projector: " << error << '\n';
    return ExitForStateAccess(access);
  }
  return kExitOk;
}

int Show(Args args, Io io) {
  if (args.size() != 1 && !(args.size() == 3 && args[1] == "--preview")) {
    return Usage(io, "show expects a DIR and optionally --preview OUT.bmp");
  }
  sim::ProjectorState state;
  std::string error;
  if (const sim::StateAccess access = sim::ReadProjectorState(args[0], state, error);
      access != sim::StateAccess::kDone) {
    io.err << "lumetra-cli virtual-projector: " << error << '\n';
    return ExitForStateAccess(access);
  }
  const sim::ProjectorModel& model = state.model;
  const auto& starts = model.layout.blockStarts;
  io.out << "product       " << Narrow(model.product) << '\n'
         << "serial        " << Narrow(model.serial) << '\n'
         << "logo address  " << Hex(model.logoAddress) << '\n'
         << "flash         " << starts.size() << " blocks, " << Hex(starts.front()) << " to "
         << Hex(model.layout.end) << '\n';
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::uint32_t end = i + 1 < starts.size() ? starts[i + 1] : model.layout.end;
    io.out << "  block " << i << "     " << Hex(starts[i]) << ", " << end - starts[i] << " bytes\n";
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
  if (args.size() == 1) return kExitOk;
  if (!logo || logo->defect != lumetra::LogoDefect::kNone) {
    io.err << "lumetra-cli virtual-projector: no readable logo to preview\n";
    return kExitFormat;
  }
  if (!WriteFileBytes(args[2], lumetra::WriteBmp24(logo->picture))) {
    io.err << "lumetra-cli virtual-projector: cannot write " << args[2] << '\n';
    return kExitCannotCreate;
  }
  return kExitOk;
}

}  // namespace

int ExitForStateAccess(sim::StateAccess access) {
  switch (access) {
    case sim::StateAccess::kDone:
      return kExitOk;
    case sim::StateAccess::kBusy:
      return kExitTempFail;
    case sim::StateAccess::kCannotLoad:
      return kExitNoInput;
    case sim::StateAccess::kCannotSave:
      break;
  }
  return kExitCannotCreate;
}

int RunVirtualProjector(Args args, Io io) {
  if (args.empty()) return Usage(io, "expects init or show");
  if (args[0] == "init") return Init(args.subspan(1), io);
  if (args[0] == "show") return Show(args.subspan(1), io);
  return Usage(io, "expects init or show, not " + args[0]);
}

}  // namespace cli
