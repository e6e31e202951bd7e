#include "cli/cmd_convert.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cmd_header.h"
#include "cli/convert/convert_picture.h"
#include "cli/convert/fit_to_room.h"
#include "cli/convert/source_image.h"
#include "cli/file_io.h"
#include "cli/inputs.h"
#include "base/numbers.h"
#include "loader/engine/logo_area.h"
#include "loader/engine/logo_header.h"
#include "loader/image/bmp_writer.h"
#include "loader/image/image_acceptance.h"
#include "loader/image/logo_data.h"
#include "loader/texts/text_table.h"

namespace cli {

using lumetra::Hex32;

namespace {

namespace lc = lumetra::convert;

// Where a command reports about one of its files.
struct Reporter {
  std::string_view command;
  Io io;
  Out& About(const std::string& path) const {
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

void PrintRoom(Out& out, lumetra::LogoHeaderView header, const AreaRoom& room) {
  if (room.asked) {
    out << "room          address asked of the projector: " << room.smallest << " to "
        << room.largest << " bytes, by the block it answers, up to " << Hex32(header.EndAddress())
        << '\n';
  } else {
    out << "room          " << room.smallest << " bytes from " << Hex32(room.address) << " (block "
        << room.block << " at " << Hex32(header.BlockStart(room.block)) << ") up to "
        << Hex32(header.EndAddress()) << '\n';
  }
}

// A usable header's bytes, or the exit code that says why there is none.
int LoadHeader(const Reporter& report, const std::string& path, lumetra::LogoHeader& header) {
  lumetra::HeaderRead read;
  if (int code = ReadHeaderInput(report.command, path, report.io, read)) return code;
  if (const std::string why = UnusableHeaderReason(lumetra::LogoHeaderView(read.header));
      !why.empty()) {
    report.About(path) << why << '\n';
    return report.Fail(kExitFormat, lumetra::kTextBadFormat);
  }
  header = std::move(read.header);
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

// The projector answers the logo address only during the upload, so the verdict is the highest
// answer with which the data still fits; there is one when it fits at the first block start.
int CheckAskedAddress(const Reporter& report, lumetra::LogoHeaderView header, std::uint32_t size) {
  const std::uint32_t first = header.BlockStart(0);
  const std::uint32_t room = lumetra::LogoRoom(header, first);
  report.io.out << "room          " << room << " bytes from the first block start " << Hex32(first)
                << " up to " << Hex32(header.EndAddress()) << "\n"
                << "address       asked of the projector: not known before the upload\n";
  const std::optional<std::uint32_t> highest = lumetra::HighestFittingAddress(header, size);
  if (size > room || !highest) return TooLarge(report, size, room);
  report.io.out << "verdict       fits when the projector's logo address is at most "
                << Hex32(*highest) << '\n';
  return kExitOk;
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

void PrintLogo(Out& out, lc::Size size, lc::Fit fit) {
  out << "logo          " << size.width << " x " << size.height << ", "
      << (fit == lc::Fit::kContain ? "contained" : "cropped") << '\n';
}

// A PSNR; nothing stands for identical pictures.
struct Db {
  std::optional<double> value;
  double Ranked() const { return value.value_or(1e9); }
  friend Out& operator<<(Out& out, Db db) {
    if (!db.value) return out << "identical";
    char text[48];
    std::snprintf(text, sizeof text, "%.1f dB", *db.value);
    return out << text;
  }
};

Db PsnrOf(std::uint64_t squaredError, const lumetra::Picture& picture) {
  return {lc::Psnr(squaredError, std::uint64_t{picture.width} * picture.height)};
}

// Below this the fitted logo is likely unrecognisable.
constexpr double kLowPsnrDb = 15;

struct Fitted {
  lumetra::Picture unreduced;
  lc::FitResult fit;
};

// When the size was not given, the logo at the smallest accepted size of its aspect also
// fitted, and taken when that keeps more detail in the room. Both fits are compared at the
// logo's size against the unreduced logo, the smaller one enlarged as a viewer would.
int TrySmallerSize(const Reporter& report, const lc::SourceImage& source, const ConvertArgs& parsed,
                   std::uint32_t room, Fitted& logo) {
  const lc::Size size{logo.unreduced.width, logo.unreduced.height};
  const std::optional<lc::Size> smaller = lc::SmallestLogoSize(size);
  if (parsed.options.size || (logo.fit.fits && !logo.fit.reduced) || !smaller) return kExitOk;
  lc::ConvertOptions options = parsed.options;
  options.size = smaller;
  std::optional<lumetra::Picture> small = lc::ConvertPicture(source, options);
  if (!small) return NoMemory(report, "scale the picture");
  std::optional<lc::FitResult> fit = lc::FitToRoom(*small, room);
  if (!fit) return NoMemory(report, "fit the logo");
  if (!fit->fits) return kExitOk;
  Out& out = report.io.out;
  if (logo.fit.fits) {
    std::optional<lumetra::Picture> enlarged = lc::ScalePicture(fit->picture, size);
    if (!enlarged) return NoMemory(report, "compare the sizes");
    const Db smallDb = PsnrOf(lc::SquaredError(*enlarged, logo.unreduced), logo.unreduced);
    const Db ownDb = PsnrOf(logo.fit.squaredError, logo.unreduced);
    if (smallDb.Ranked() <= ownDb.Ranked()) return kExitOk;
    out << "size          " << smaller->width << " x " << smaller->height << " rather than "
        << size.width << " x " << size.height << ": " << smallDb << " against " << ownDb
        << ", both measured at " << size.width << " x " << size.height << '\n';
  } else {
    out << "size          " << smaller->width << " x " << smaller->height << " rather than "
        << size.width << " x " << size.height
        << ", which does not fit even with one colour a row\n";
  }
  logo = {std::move(*small), std::move(*fit)};
  return kExitOk;
}

// Fits the logo into the header's logo area and says how: the room, the size reached and
// the PSNR against the unreduced logo. On success `picture` holds the fitted logo.
int FitLogo(const Reporter& report, const lc::SourceImage& source, const ConvertArgs& parsed,
            lumetra::LogoHeaderView header, lumetra::Picture& picture) {
  Out& out = report.io.out;
  const AreaRoom area = RoomOf(header);
  // The projector answers the address only during the upload: fit the room from the first
  // block start, the most it can give.
  const std::uint32_t room =
      area.asked ? lumetra::LogoRoom(header, header.BlockStart(0)) : area.smallest;
  std::optional<lc::FitResult> fit = lc::FitToRoom(picture, room);
  if (!fit) return NoMemory(report, "fit the logo");
  Fitted logo{std::move(picture), std::move(*fit)};
  if (int code = TrySmallerSize(report, source, parsed, room, logo)) return code;
  PrintLogo(out, {logo.unreduced.width, logo.unreduced.height}, parsed.options.fit);
  if (area.asked) {
    out << "room          " << room << " bytes from the area's first block start "
        << Hex32(header.BlockStart(0)) << " up to " << Hex32(header.EndAddress())
        << "\n              the logo address is asked of the projector: its answer is not known "
           "before the upload\n";
  } else {
    PrintRoom(out, header, area);
  }
  if (!logo.fit.fits) {
    report.About(parsed.in) << "too large even with one colour a row\n";
    return TooLarge(report, logo.fit.encodedSize, room);
  }
  out << "fit           "
      << (logo.fit.reduced ? "runs merged along rows to fit, colours reduced to their means"
                           : "kept, no reduction needed")
      << '\n'
      << "encoded size  " << logo.fit.encodedSize << " bytes, room " << room << " bytes, unreduced "
      << logo.fit.unreducedSize << " bytes\n";
  const Db db = PsnrOf(logo.fit.squaredError, logo.unreduced);
  out << "PSNR          " << db << " against the unreduced " << logo.unreduced.width << " x "
      << logo.unreduced.height << " logo\n";
  const std::optional<std::uint32_t> highest =
      lumetra::HighestFittingAddress(header, logo.fit.encodedSize);
  if (area.asked && highest) {
    out << "address       fits when the projector's logo address is at most " << Hex32(*highest)
        << '\n';
  }
  if (db.Ranked() < kLowPsnrDb) {
    report.About(parsed.out) << "warning: PSNR " << db << " is below " << kLowPsnrDb
                             << " dB: the fitted logo may be unrecognisable\n";
  }
  picture = std::move(logo.fit.picture);
  return kExitOk;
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
  if (int code = ReadInput(report.command, parsed.in, kAnyPicture, io, file)) return code;
  const lc::DecodedSource source = lc::DecodeSourceImage(file);
  if (source.outOfMemory) return NoMemory(report, "decode the picture");
  if (!source.image) {
    report.About(parsed.in) << "cannot be read as a picture: " << source.reason << '\n';
    return report.Fail(kExitUnsupportedImage, lumetra::kTextUnsupportedImage);
  }
  std::optional<lumetra::Picture> picture = lc::ConvertPicture(source.image, parsed.options);
  if (!picture) return NoMemory(report, "scale the picture");

  Out& out = io.out;
  out << "picture       " << source.image.width() << " x " << source.image.height() << '\n';
  if (parsed.header) {
    if (int code =
            FitLogo(report, source.image, parsed, lumetra::LogoHeaderView(header), *picture)) {
      return code;
    }
  } else {
    PrintLogo(out, {picture->width, picture->height}, parsed.options.fit);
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
  Out& out = io.out;
  out << "header        recognised and well-formed\n";
  std::vector<std::uint8_t> image;
  if (int code = ReadInput(report.command, imagePath, kLogoBitmap, io, image)) return code;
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
  out << "encoded size  " << size << " bytes\n";
  if (view.LogoAddress() == lumetra::kAskLogoAddress) return CheckAskedAddress(report, view, size);
  const AreaRoom room = RoomOf(view);
  PrintRoom(out, view, room);
  if (size > room.smallest) return TooLarge(report, size, room.smallest);
  out << "verdict       fits, " << room.smallest - size << " bytes to spare\n";
  return kExitOk;
}

}  // namespace cli
