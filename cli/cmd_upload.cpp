#include "cli/cmd_upload.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cmd_header.h"
#include "cli/cmd_virtual.h"
#include "cli/inputs.h"
#include "cli/ovlu_dll.h"
#include "cli/upload_console.h"
#include "loader/engine/logo_header.h"
#include "loader/engine/upload.h"
#include "loader/image/image_acceptance.h"
#include "loader/texts/text_table.h"
#include "sim/projector_rig.h"
#include "sim/virtual_projector.h"

namespace cli {
namespace {

// A virtual projector's time is virtual: its uploads do not sleep.
class InstantClock final : public lumetra::UploadClock {
 public:
  void Wait(std::uint32_t) override {}
};

int Usage(Io io, std::string_view why) {
  return UsageError("upload", io, why);
}

}  // namespace

int RunUpload(Args args, Io io) {
  std::vector<std::string> files;
  std::optional<std::string> virtualDir;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--virtual") {
      if (i + 1 == args.size()) return Usage(io, "--virtual needs a DIR");
      virtualDir = args[++i];
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return Usage(io, "expects HEADER and IMAGE");

  lumetra::HeaderRead read;
  if (int code = ReadHeaderInput("upload", files[0], io, read)) return code;
  // Refused before any device is opened.
  if (const std::string why = UnusableHeaderReason(lumetra::LogoHeaderView(read.header));
      !why.empty()) {
    io.err << "lumetra-cli upload: " << files[0] << ": " << why << '\n'
           << lumetra::TableTextAscii(lumetra::kTextBadFormat) << '\n';
    return kExitFormat;
  }
  std::vector<std::uint8_t> image;
  if (int code = ReadInput("upload", files[1], kLogoBitmap, io, image)) return code;
  const lumetra::ImageVerdict verdict = lumetra::CheckImage(image.data(), image.size());
  if (verdict.rule != lumetra::ImageRule::kAccepted) {
    io.err << "lumetra-cli upload: " << files[1] << ": " << verdict.reason << '\n'
           << lumetra::TableTextAscii(lumetra::kTextUnsupportedImage) << '\n';
    return kExitUnsupportedImage;
  }

  ConsoleOwner owner(read.header, image, io.out, io.out.IsTerminal());
  if (!virtualDir) {
    std::string error;
    const std::unique_ptr<OvlUDll> dll = OvlUDll::Load(error);
    if (!dll) {
      io.err << "lumetra-cli upload: " << error << '\n'
             << lumetra::TableTextAscii(lumetra::kTextNoConnection) << '\n';
      ReportFlashReach(FlashReach::kUntouched, io.err);
      return kExitConnection;
    }
    lumetra::SleepingClock clock;
    lumetra::UploadThreadProc(owner, clock, &lumetra::LogoData::Allocate, dll->Functions());
    owner.ShowFinalStatus();
    return ReportUpload(owner, io);
  }

  std::string error;
  const sim::StateAccess access = sim::UpdateProjectorState(
      *virtualDir,
      [&](sim::ProjectorState state) {
        sim::VirtualProjector projector(std::move(state));
        {
          sim::ProjectorRig rig(&projector);
          InstantClock clock;
          lumetra::UploadThreadProc(owner, clock);
        }
        owner.ShowFinalStatus();
        for (const std::string& deviation : projector.Deviations()) {
          io.err << "virtual projector: " << deviation << '\n';
        }
        return projector.State();
      },
      error);
  if (access != sim::StateAccess::kDone) {
    io.err << "lumetra-cli upload: " << error << '\n';
    return ExitForStateAccess(access);
  }
  return ReportUpload(owner, io);
}

}  // namespace cli
