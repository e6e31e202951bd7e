#include "cli/cmd_convert.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iomanip>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cmd_header.h"
#include "cli/convert/convert_picture.h"
#include "cli/convert/fit_to_room.h"
#include "cli/convert/source_image.h"
#include "cli/file_io.h"
#include "loader/engine/logo_area.h"
#include "loader/engine/logo_header.h"
#include "loader/image/bmp_writer.h"
#include "loader/image/image_acceptance.h"
#include "loader/image/logo_data.h"
#include "loader/ui/text_table.h"

namespace cli {
namespace {

namespace lc = lumetra::convert;

struct Hex {
  std::uint32_t value;
  friend std::ostream& operator<<(std::ostream& out, Hex h) {
    const char fill = out.fill('0');
    out << "0x" << std::hex << std::setw(8) << h.value << std::dec;
    out.fill(fill);
    return out;
  }
};

// Where a command reports about one of its files.
struct Reporter {
  std::string_view command;
  Io io;
  std::ostream& About(const std::string& path) const {
    return io.err << "lumetra-cli " << command << ": " << path << ": ";
  }
  int Fail(int code, unsigned textId) const {
    io.err << lumetra::TableTextAscii(textId) << '\n';
    return code;
  }
};

// The room of the logo area for the header's address. When the projector is to be asked,
// the smallest and the largest room over the blocks it might answer with.
struct AreaRoom {
  bool asked = false;
  std::uint32_t address = 0;
  std::uint32_t block = 0;
  std::uint32_t smallest = 0;
  std::uint32_t largest = 0;
};

AreaRoom RoomOf(lumetra::LogoHeaderView header) {
  AreaRoom room;
  room.address = header.LogoAddress();
  room.asked = room.address == lumetra::kAskLogoAddress;
  if (!room.asked) {
    room.block = lumetra::FirstLogoBlock(header, room.address);
    room.smallest = room.largest = lumetra::LogoRoom(header, room.address);
    return room;
  }
  room.smallest = UINT32_MAX;
  for (std::uint32_t i = 0; i < header.BlockCount(); ++i) {
    const std::uint32_t r = lumetra::LogoRoom(header, header.BlockStart(i));
    room.smallest = std::min(room.smallest, r);
    room.largest = std::max(room.largest, r);
  }
  return room;
}

void PrintRoom(std::ostream& out, lumetra::LogoHeaderView header, const AreaRoom& room) {
  if (room.asked) {
    out << "room          address asked of the projector: " << room.smallest << " to "
        << room.largest << " bytes, by the block it answers, up to " << Hex{header.EndAddress()}
        << '\n';
  } else {
    out << "room          " << room.smallest << " bytes from " << Hex{room.address} << " (block "
        << room.block << " at " << Hex{header.BlockStart(room.block)} << ") up to "
        << Hex{header.EndAddress()} << '\n';
  }
}

// A usable header's bytes, or the exit code that says why there is none.
int LoadHeader(const Reporter& report, const std::string& path, lumetra::LogoHeader& header) {
  lumetra::HeaderRead read = lumetra::ReadLogoHeaderFile(path);
  if (read.outcome == lumetra::HeaderReadOutcome::kCannotOpen) {
    report.About(path) << "cannot be opened\n";
    return report.Fail(kExitNoInput, lumetra::kTextCannotOpen);
  }
  if (const std::string why = UnusableHeaderReason(lumetra::LogoHeaderView(read.header));
      !why.empty()) {
    report.About(path) << why << '\n';
    return report.Fail(kExitFormat, lumetra::kTextBadFormat);
  }
  header = std::move(read.header);
  return kExitOk;
}

int LoadFile(const Reporter& report, const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::optional<std::vector<std::uint8_t>> read = ReadFileBytes(path);
  if (!read) {
    report.About(path) << "cannot be opened\n";
    return report.Fail(kExitNoInput, lumetra::kTextCannotOpen);
  }
  bytes = std::move(*read);
  return kExitOk;
}

int TooLarge(const Reporter& report, std::uint32_t encoded, std::uint32_t room) {
  report.io.err << lumetra::TableTextAscii(lumetra::kTextTooLarge) << '\n'
                << "encoded size " << encoded << " bytes, room " << room << " bytes\n";
  return kExitTooLarge;
}

int NoMemory(const Reporter& report, std::string_view what) {
  report.io.err << "lumetra-cli " << report.command << ": not enough memory to " << what << '\n';
  return kExitNoMemory;
}

std::optional<std::uint32_t> ParseDecimal(std::string_view text) {
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<lc::Size> ParseSize(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = ParseDecimal(text.substr(0, x));
  const auto height = ParseDecimal(text.substr(x + 1));
  if (!width || !height || !lc::IsLogoSize({*width, *height})) return std::nullopt;
  return lc::Size{*width, *height};
}

std::optional<lumetra::Bgr> ParseColour(std::string_view text) {
  std::uint32_t rgb = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), rgb, 16);
  if (text.size() != 6 || ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return lumetra::Bgr{static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                      static_cast<std::uint8_t>(rgb >> 16)};
}

struct ConvertArgs {
  std::string in, out;
  lc::ConvertOptions options;
  std::optional<std::string> header;
};

// The arguments, or the reason they are wrong.
std::optional<std::string> ParseConvertArgs(Args args, ConvertArgs& parsed) {
  if (args.size() < 2 || args[0].starts_with("--") || args[1].starts_with("--")) {
    return "expects IN and OUT first";
  }
  parsed.in = args[0];
  parsed.out = args[1];
  std::vector<std::string_view> seen;
  for (std::size_t i = 2; i < args.size(); i += 2) {
    const std::string& name = args[i];
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) return name + " given twice";
    seen.push_back(name);
    if (i + 1 == args.size()) return name + " needs a value";
    const std::string& value = args[i + 1];
    if (name == "--size") {
      parsed.options.size = ParseSize(value);
      if (!parsed.options.size) return "--size must be WxH within 640x480 .. 1280x800";
    } else if (name == "--fit") {
      if (value != "contain" && value != "cover") return "--fit must be contain or cover";
      parsed.options.fit = value == "contain" ? lc::Fit::kContain : lc::Fit::kCover;
    } else if (name == "--background") {
      std::optional<lumetra::Bgr> colour = ParseColour(value);
      if (!colour) return "--background must be RRGGBB in hex";
      parsed.options.background = *colour;
    } else if (name == "--header") {
      parsed.header = value;
    } else {
      return "unknown option " + name;
    }
  }
  return std::nullopt;
}

}  // namespace

int RunConvert(Args args, Io io) {
  const Reporter report{"convert", io};
  ConvertArgs parsed;
  if (std::optional<std::string> why = ParseConvertArgs(args, parsed)) {
    return UsageError("convert", io, *why);
  }
  lumetra::LogoHeader header;
  if (parsed.header) {
    if (int code = LoadHeader(report, *parsed.header, header)) return code;
  }
  std::vector<std::uint8_t> file;
  if (int code = LoadFile(report, parsed.in, file)) return code;
  const lc::DecodedSource source = lc::DecodeSourceImage(file);
  if (!source.image) {
    report.About(parsed.in) << "cannot be read as a picture: " << source.reason << '\n';
    return report.Fail(kExitUnsupportedImage, lumetra::kTextUnsupportedImage);
  }
  std::optional<lumetra::Picture> picture = lc::ConvertPicture(source.image, parsed.options);
  if (!picture) return NoMemory(report, "scale the picture");

  std::ostream& out = io.out;
  out << "picture       " << source.image.width() << " x " << source.image.height() << '\n'
      << "logo          " << picture->width << " x " << picture->height << ", "
      << (parsed.options.fit == lc::Fit::kContain ? "contained" : "cropped") << '\n';
  if (parsed.header) {
    const lumetra::LogoHeaderView view(header);
    const AreaRoom room = RoomOf(view);
    std::optional<lc::FitResult> fit = lc::FitToRoom(*picture, room.smallest);
    if (!fit) return NoMemory(report, "encode the logo");
    PrintRoom(out, view, room);
    if (!fit->fits) {
      report.About(parsed.in) << "too large even with 2 levels a channel, one colour a row\n";
      return TooLarge(report, fit->encodedSize, room.smallest);
    }
    out << "colours       ";
    if (fit->step == 0) {
      out << "kept\n";
    } else {
      out << "reduced to " << lc::LevelsPerChannel(fit->step)
          << " levels a channel, near colours merged along rows (step " << fit->step << " of "
          << lc::kLastReductionStep << ")\n";
    }
    out << "encoded size  " << fit->encodedSize << " bytes, room " << room.smallest << " bytes\n";
    picture = std::move(fit->picture);
  }
  if (!WriteFileBytes(parsed.out, lumetra::WriteBmp24(*picture))) {
    report.About(parsed.out) << "cannot be written\n";
    return kExitCannotCreate;
  }
  out << "wrote         " << parsed.out << '\n';
  return kExitOk;
}

int RunCheck(Args args, Io io) {
  const Reporter report{"check", io};
  if (args.size() != 2) return UsageError("check", io, "expects HEADER and IMAGE");
  const std::string& headerPath = args[0];
  const std::string& imagePath = args[1];
  lumetra::LogoHeader header;
  if (int code = LoadHeader(report, headerPath, header)) return code;
  std::ostream& out = io.out;
  out << "header        recognised and well-formed\n";
  std::vector<std::uint8_t> image;
  if (int code = LoadFile(report, imagePath, image)) return code;
  const lumetra::ImageVerdict verdict = lumetra::CheckImage(image.data(), image.size());
  if (verdict.rule != lumetra::ImageRule::kAccepted) {
    report.About(imagePath) << verdict.reason << '\n';
    return report.Fail(kExitUnsupportedImage, lumetra::kTextUnsupportedImage);
  }
  out << "image         accepted\n";
  const lumetra::LogoData block = lumetra::EncodeLogoData(image.data());
  if (!block) return NoMemory(report, "encode the logo");
  const std::uint32_t size = block.TotalLength();
  const lumetra::LogoHeaderView view(header);
  const AreaRoom room = RoomOf(view);
  out << "encoded size  " << size << " bytes\n";
  PrintRoom(out, view, room);
  if (size > room.smallest) {
    if (room.asked && size <= room.largest) {
      report.io.err << "lumetra-cli check: fits only when the projector answers an address of at "
                       "most "
                    << Hex{view.EndAddress() - size} << '\n';
    }
    return TooLarge(report, size, room.smallest);
  }
  out << "verdict       fits, " << room.smallest - size << " bytes to spare\n";
  return kExitOk;
}

}  // namespace cli
