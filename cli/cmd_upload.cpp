#include "cli/commands.h"

#include <cstdio>
#include <memory>
#include <string>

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
  if (int code = LoadUsableHeader(self, parsed.positionals[0], io, header)) return code;
  lumetra::FileContents image;
  if (int code = LoadAcceptedBitmap(self, parsed.positionals[1], io, image)) return code;

  ConsoleOwner owner(header, image.span(), io.out, io.out.IsTerminal());
  if (!virtualDir) {
    std::string error;
    const std::unique_ptr<OvlUDll> dll = OvlUDll::Load(error);
    if (!dll) {
      ErrorLine(self, io) << error << '\n'
                          << lumetra::TableTextAscii(lumetra::kTextNoConnection) << '\n';
      ReportFlashReach(lumetra::FlashReach::kUntouched, io.err);
      return kExitConnection;
    }
    lumetra::SleepingClock clock;
    lumetra::UploadThreadProc(owner, clock, &lumetra::LogoData::Allocate, dll->Functions());
    owner.ShowFinalStatus();
    return ReportUpload(owner, io);
  }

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
          io.err << "virtual projector: " << deviation << '\n';
        }
        return projector.State();
      },
      error);
  if (int code = ReportStateAccess(self, access, error, io)) return code;
  return ReportUpload(owner, io);
}

}  // namespace cli
