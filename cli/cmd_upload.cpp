#include "cli/commands.h"

#include <cstdio>
#include <memory>
#include <string>

#include "base/one_line.h"
#include "cli/inputs.h"
#include "cli/options.h"
#include "cli/ovlu_dll.h"
#include "cli/upload_console.h"
#include "engine/logo_header.h"
#include "engine/upload.h"
#include "logo/image_acceptance.h"
#include "texts/text_table.h"
#include "sim/projector_rig.h"
#include "sim/virtual_projector.h"

namespace cli {
namespace {

// A virtual projector's time is virtual: its uploads do not sleep.
class InstantClock final : public lumetra::UploadClock {
 public:
  void Wait(std::uint32_t) override {}
};

// A failure before the upload began says that the projector holds what it held.
int Untouched(int code, Io io) {
  ReportFlashReach(lumetra::FlashReach::kUntouched, io.err);
  return code;
}

}  // namespace

int RunUpload(Args args, Io io) {
  constexpr std::string_view self = "upload";
  static constexpr OptionRule options[] = {{"--virtual", ValueKind::kFolder}};
  constexpr Syntax syntax{2, 2, "expects HEADER and IMAGE", options};
  ParsedArgs parsed;
  if (int code = ParseArgs(self, syntax, args, io, parsed)) return code;
  const OptionValue* virtualDir = parsed.Option("--virtual");
  // The header is refused before any device is opened.
  lumetra::LogoHeader header;
  lumetra::FileContents image;
  if (int code = LoadUsableHeader(self, parsed.positionals[0], io, header)) {
    return Untouched(code, io);
  }
  if (int code = LoadAcceptedBitmap(self, parsed.positionals[1], io, image)) {
    return Untouched(code, io);
  }

  if (!virtualDir) {
    ConsoleOwner owner(header, image.span(), io.out, io.out.IsTerminal());
    std::string error;
    const std::unique_ptr<OvlUDll> dll = OvlUDll::Load(error);
    if (!dll) {
      ErrorLine(self, io) << lumetra::OneLine(error) << '\n'
                          << lumetra::TableTextAscii(lumetra::kTextNoConnection) << '\n';
      return Untouched(kExitConnection, io);
    }
    lumetra::SleepingClock clock;
    lumetra::UploadThreadProc(owner, clock, &lumetra::LogoData::Allocate, dll->Functions());
    owner.ShowFinalStatus();
    return ReportUpload(owner, io);
  }

  // What the upload says is kept until the directory's lock is let go, so that the lock is
  // never held while a reader of the output (a full pipe, a paused terminal) keeps it waiting.
  StringOut shown;
  StringOut deviations;
  ConsoleOwner owner(header, image.span(), shown, io.out.IsTerminal());
  std::string error;
  const sim::StateAccess access = sim::UpdateProjectorState(
      virtualDir->text,
      [&](sim::ProjectorState state) {
        sim::VirtualProjector projector(std::move(state));
        {
          sim::ProjectorRig rig(&projector);
          InstantClock clock;
          lumetra::UploadThreadProc(owner, clock, &lumetra::LogoData::Allocate,
                                    sim::EmulatedOvlU());
        }
        owner.ShowFinalStatus();
        for (const std::string& deviation : projector.Deviations()) {
          deviations << "virtual projector: " << deviation << '\n';
        }
        return projector.State();
      },
      error);
  io.out << shown.str();
  io.err << deviations.str();
  if (int code = ReportStateAccess(self, access, error, io)) {
    // Busy or not loaded: the upload never began.
    const bool before =
        access == sim::StateAccess::kBusy || access == sim::StateAccess::kCannotLoad;
    return before ? Untouched(code, io) : code;
  }
  return ReportUpload(owner, io);
}

}  // namespace cli
