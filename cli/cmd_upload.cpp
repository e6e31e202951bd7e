#include "cli/cmd_upload.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/cmd_virtual.h"
#include "cli/file_io.h"
#include "cli/ovlu_dll.h"
#include "loader/engine/logo_header.h"
#include "loader/engine/upload.h"
#include "loader/image/image_acceptance.h"
#include "loader/ui/text_table.h"
#include "sim/projector_rig.h"
#include "sim/virtual_projector.h"

namespace cli {
namespace {

bool IsTerminal(const std::ostream& out) {
  if (&out != &std::cout) return false;
#if defined(_WIN32)
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(fileno(stdout)) != 0;
#endif
}

// Shows the upload as the dialog does: the status line, a bar and its percentage. On a
// terminal one line is redrawn whenever its figure changes; elsewhere each stage and each new
// percentage is a line of its own.
class ConsoleOwner final : public lumetra::UploadOwner {
 public:
  ConsoleOwner(lumetra::LogoHeader& header, const std::vector<std::uint8_t>& image,
               std::ostream& out, bool terminal)
      : header_(header), image_(image), out_(out), terminal_(terminal) {}

  std::span<std::uint8_t> HeldHeader() override { return header_; }
  std::span<const std::uint8_t> HeldImage() override { return image_; }
  void SetBusy(bool) override {}
  void SetStatusById(unsigned textId) override { ShowStatus(lumetra::TableTextAscii(textId)); }
  void SetProgressRange(std::int32_t upper) override { upper_ = upper; }
  void StepProgress() override {
    ++steps_;
    // The dialog's label: steps x 100 / upper bound, truncated.
    const std::int32_t percent = upper_ > 0 ? steps_ * 100 / upper_ : 0;
    if (percent == percent_) return;
    percent_ = percent;
    if (terminal_) {
      Redraw();
    } else {
      out_ << percent_ << lumetra::TableTextAscii(lumetra::kTextPercent) << '\n';
    }
  }
  void PostUploadComplete(unsigned textId, std::int32_t code) override {
    textId_ = textId;
    code_ = code;
  }

  // The final status, as the dialog shows it once the outcome has arrived.
  void ShowFinalStatus() {
    ShowStatus(lumetra::TableTextAscii(
        textId_ == lumetra::kTextUploadComplete ? lumetra::kTextComplete : lumetra::kTextAborting));
    if (terminal_) out_ << '\n';
  }
  unsigned TextId() const { return textId_; }
  std::int32_t Code() const { return code_; }

 private:
  void ShowStatus(const std::string& text) {
    status_ = lumetra::TableTextAscii(lumetra::kTextStatus) + text;
    if (terminal_) {
      Redraw();
    } else {
      out_ << status_ << '\n';
    }
  }
  void Redraw() {
    constexpr int kWidth = 30;
    const int filled = std::min(kWidth, percent_ * kWidth / 100);
    out_ << "\r\033[K" << status_ << "  [" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kWidth - filled), '-') << "] " << percent_
         << lumetra::TableTextAscii(lumetra::kTextPercent) << std::flush;
  }

  lumetra::LogoHeader& header_;
  const std::vector<std::uint8_t>& image_;
  std::ostream& out_;
  bool terminal_;
  std::string status_;
  std::int32_t upper_ = 0;
  std::int32_t steps_ = 0;
  std::int32_t percent_ = 0;
  unsigned textId_ = 0;
  std::int32_t code_ = 0;
};

// A virtual projector's time is virtual: its uploads do not sleep.
class InstantClock final : public lumetra::UploadClock {
 public:
  void Wait(std::uint32_t) override {}
};

int ExitFor(unsigned textId) {
  switch (textId) {
    case lumetra::kTextUploadComplete:
      return kExitOk;
    case lumetra::kTextBadFormat:
      return kExitFormat;
    case lumetra::kTextDifferentModel:
      return kExitDifferentModel;
    case lumetra::kTextTooLarge:
      return kExitTooLarge;
    case lumetra::kTextUnsupportedImage:
      return kExitUnsupportedImage;
    default:
      return kExitConnection;
  }
}

// The outcome as the dialog's message box words it.
int Report(const ConsoleOwner& owner, Io io) {
  const unsigned textId = owner.TextId();
  if (textId == lumetra::kTextUploadComplete) {
    io.out << lumetra::TableTextAscii(textId) << '\n';
  } else if (textId == 0) {
    io.err << lumetra::TableTextAscii(lumetra::kTextNoConnection) << "\n(code " << owner.Code()
           << ")\n";
  } else {
    io.err << lumetra::TableTextAscii(textId) << '\n';
  }
  return ExitFor(textId);
}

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

  lumetra::HeaderRead read = lumetra::ReadLogoHeaderFile(files[0]);
  if (read.outcome == lumetra::HeaderReadOutcome::kCannotOpen) {
    io.err << "lumetra-cli upload: cannot open " << files[0] << '\n';
    return kExitNoInput;
  }
  if (read.outcome == lumetra::HeaderReadOutcome::kNotRecognised) {
    io.err << "lumetra-cli upload: " << files[0] << ": not a logo header file\n"
           << lumetra::TableTextAscii(lumetra::kTextBadFormat) << '\n';
    return kExitFormat;
  }
  const auto image = ReadFileBytes(files[1]);
  if (!image) {
    io.err << "lumetra-cli upload: cannot open " << files[1] << '\n';
    return kExitNoInput;
  }
  const lumetra::ImageVerdict verdict = lumetra::CheckImage(image->data(), image->size());
  if (verdict.rule != lumetra::ImageRule::kAccepted) {
    io.err << "lumetra-cli upload: " << files[1] << ": " << verdict.reason << '\n'
           << lumetra::TableTextAscii(lumetra::kTextUnsupportedImage) << '\n';
    return kExitUnsupportedImage;
  }

  ConsoleOwner owner(read.header, *image, io.out, IsTerminal(io.out));
  if (!virtualDir) {
    std::string error;
    const std::unique_ptr<OvlUDll> dll = OvlUDll::Load(error);
    if (!dll) {
      io.err << "lumetra-cli upload: " << error << '\n'
             << lumetra::TableTextAscii(lumetra::kTextNoConnection) << '\n';
      return kExitConnection;
    }
    lumetra::SleepingClock clock;
    lumetra::UploadThreadProc(owner, clock, &lumetra::LogoData::Allocate, dll->Functions());
    owner.ShowFinalStatus();
    return Report(owner, io);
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
  return Report(owner, io);
}

}  // namespace cli
