/*
 * Turns a picture into a 24-bit BMP logo and, given a header, fits it to that header's logo area.
 * RunConvert parses the options, loads the header if one is named, then reads and decodes the
 * picture. Without a header it resolves the options to a Conversion and renders that; with one,
 * FitLogo has the logo reduced as far as the room demands and reports its size and closeness. Both
 * ways end in one Picture, written to OUT as the last step, so an earlier failure leaves OUT
 * unwritten.
 */
#include "cli/commands.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "picture/convert_picture.h"
#include "picture/fit_logo.h"
#include "picture/source_image.h"
#include "cli/file_io.h"
#include "cli/inputs.h"
#include "base/numbers.h"
#include "base/one_line.h"
#include "cli/logo_room.h"
#include "cli/options.h"
#include "engine/logo_area.h"
#include "engine/logo_header.h"
#include "logo/bmp_writer.h"
#include "logo/image_acceptance.h"
#include "logo/logo_data.h"
#include "texts/text_table.h"

namespace cli {

using lumetra::Hex32;

namespace {

namespace lc = lumetra::picture;

// Where a command reports about one of its files.
struct Reporter {
  std::string_view command;
  Io io;
  Out& About(const std::string& path) const { return FileLine(command, io, path); }
  // The cli:: qualifier is needed: the bare name would find this member, which takes other
  // arguments, and not the free function.
  int NoMemory(std::string_view what) const { return cli::NoMemory(command, io, what); }
};

// from_chars stops at the first character that is no digit, so the text counts only if end has
// reached its end: "12a" is refused, as are an empty text, a sign and a value past 32 bits.
std::optional<std::uint32_t> ParseDecimal(std::string_view text) {
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits at the first lower-case x, so in "640x480x2" the height text is "480x2" and ParseDecimal
// refuses it. The size must also pass IsLogoSize.
std::optional<lc::Size> ParseSize(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = ParseDecimal(text.substr(0, x));
  const auto height = ParseDecimal(text.substr(x + 1));
  if (!width || !height || !lc::IsLogoSize({*width, *height})) return std::nullopt;
  return lc::Size{*width, *height};
}

// Takes exactly six hex digits, red first, so the low byte is blue: "FF8000" is stored as 0x00,
// 0x80, 0xFF in Bgr's order. The length test keeps out short forms such as "F80".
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

// The arguments: 0, or the exit code after a usage error.
int ParseConvertArgs(Args args, Io io, ConvertArgs& converted) {
  constexpr std::string_view self = "convert";
  static constexpr OptionRule options[] = {
      {"--size", ValueKind::kText},
      {"--fit", ValueKind::kText},
      {"--background", ValueKind::kText},
      {"--header", ValueKind::kText},
  };
  constexpr Syntax syntax{2, 2, "expects IN and OUT first", options, true};
  ParsedArgs parsed;
  if (int code = ParseArgs(self, syntax, args, io, parsed)) return code;
  converted.in = parsed.positionals[0];
  converted.out = parsed.positionals[1];
  // An option that is not given leaves the default in ConvertOptions; a value that does not parse
  // is a usage error and does not fall back to it.
  if (const OptionValue* size = parsed.Option("--size")) {
    converted.options.size = ParseSize(size->text);
    if (!converted.options.size) {
      const lumetra::ImageSizeLimits& limits = lumetra::kLogoSizeLimits;
      StringOut why;
      // The message quotes kLogoSizeLimits and no fixed numbers, so it follows a change of the
      // limits.
      why << "--size must be WxH within " << limits.minWidth << 'x' << limits.minHeight << " .. "
          << limits.maxWidth << 'x' << limits.maxHeight;
      return UsageError(self, io, why.str());
    }
  }
  if (const OptionValue* fit = parsed.Option("--fit")) {
    if (fit->text == "contain") {
      converted.options.fit = lc::Fit::kContain;
    } else if (fit->text == "cover") {
      converted.options.fit = lc::Fit::kCover;
    } else if (fit->text == "center") {
      converted.options.fit = lc::Fit::kCenter;
    } else {
      return UsageError(self, io, "--fit must be contain, cover or center");
    }
  }
  if (const OptionValue* background = parsed.Option("--background")) {
    std::optional<lumetra::Bgr> colour = ParseColour(background->text);
    if (!colour) return UsageError(self, io, "--background must be RRGGBB in hex");
    converted.options.background = *colour;
  }
  // Only the path is kept here; RunConvert loads and checks the header, and without one renders
  // with no room to fit.
  if (const OptionValue* header = parsed.Option("--header")) converted.header = header->text;
  return kExitOk;
}

// There is no default case, so a compiler that checks enum switches can point out a new Fit value
// missing here; until it is added, it would read "centred".
const char* FitName(lc::Fit fit) {
  switch (fit) {
    case lc::Fit::kContain:
      return "contained";
    case lc::Fit::kCover:
      return "cropped";
    case lc::Fit::kCenter:
      break;
  }
  return "centred";
}

// Writes six upper-case digits, the form --background reads, so a reported colour can be passed
// back. The buffer holds them and the terminating zero with one byte to spare.
struct Colour {
  lumetra::Bgr value;
  friend Out& operator<<(Out& out, Colour c) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", c.value.red, c.value.green, c.value.blue);
    return out << text;
  }
};

// The logo's size and how the picture lies on it.
void PrintLogo(Out& out, const lc::Conversion& c, lc::Size source) {
  const lc::Placement& p = c.place;
  char scale[32];
  std::snprintf(scale, sizeof scale, "%.3f", lc::PictureScale(p, source));
  out << "logo          " << c.logo.width << " x " << c.logo.height << ", " << FitName(c.fit)
      << '\n'
      << "placement     the picture at " << p.size.width << " x " << p.size.height << " from "
      << p.x << ", " << p.y << ", scale " << scale << '\n';
  out << "background    " << Colour{c.background};
  if (c.chosenBackground) {
    out << ", chosen to set off the picture's edge from its transparent parts";
  } else if (!c.transparent) {
    out << ", the picture has no transparency";
  }
  out << '\n';
}

// A PSNR; nothing stands for identical pictures.
struct Db {
  // Identical pictures have no squared error, which would make the PSNR infinite, so they carry no
  // number.
  std::optional<double> value;
  friend Out& operator<<(Out& out, Db db) {
    if (!db.value) return out << "identical";
    char text[48];
    std::snprintf(text, sizeof text, "%.1f dB", *db.value);
    return out << text;
  }
};

// Names the step whose memory ran out. FitLogo calls this only after ruling out kNone, which has
// nothing to report and so returns kExitOk.
int OutOfMemory(const Reporter& report, lc::FitStep step) {
  switch (step) {
    case lc::FitStep::kScale:
      return report.NoMemory("scale the picture");
    case lc::FitStep::kFit:
      return report.NoMemory("fit the logo");
    case lc::FitStep::kCompare:
      return report.NoMemory("compare the sizes");
    case lc::FitStep::kNone:
      break;
  }
  return kExitOk;
}

// logo.smaller must be set: it is dereferenced untested, and FitLogo calls this only when it is.
// If the picture's own size fits too, the line sets both scores side by side, the taken size
// first; otherwise there is nothing to compare.
void PrintSmallerSize(Out& out, const lc::LogoFit& logo) {
  const lc::SmallerSize& smaller = *logo.smaller;
  out << "size          " << logo.unreduced.width << " x " << logo.unreduced.height
      << " rather than " << smaller.own.width << " x " << smaller.own.height;
  if (smaller.ownFits) {
    char ssim[64];
    std::snprintf(ssim, sizeof ssim, "SSIM %.4f against %.4f", smaller.taken.ssim,
                  smaller.ownSize.ssim);
    out << ": " << ssim << " (PSNR " << Db{smaller.taken.psnr} << " against "
        << Db{smaller.ownSize.psnr} << "), both measured at " << smaller.own.width << " x "
        << smaller.own.height << '\n';
  } else {
    out << ", which does not fit even with one colour a row\n";
  }
}

// Fits the logo into the header's logo area and says how: the room, the size reached and
// the PSNR against the unreduced logo. On success `picture` holds the fitted logo.
int FitLogo(const Reporter& report, const lc::SourceImage& source, const ConvertArgs& parsed,
            lumetra::LogoHeaderView header, lumetra::Picture& picture) {
  Out& out = report.io.out;
  // The projector answers the address only during the upload: fit the room from the first
  // block start, the most it can give.
  const bool asked = header.LogoAddress() == lumetra::kAskLogoAddress;
  const AreaRoom area = RoomFrom(header, asked ? header.BlockStart(0) : header.LogoAddress());
  const std::uint32_t room = area.bytes;
  lc::LogoFit logo = lc::FitLogo(source, parsed.options, room);
  if (logo.outOfMemory != lc::FitStep::kNone) return OutOfMemory(report, logo.outOfMemory);
  if (logo.smaller) PrintSmallerSize(out, logo);
  PrintLogo(out, logo.conversion, {source.width(), source.height()});
  if (asked) {
    out << "room          " << room << " bytes from the area's first block start "
        << Hex32(header.BlockStart(0)) << " up to " << Hex32(header.EndAddress())
        << "\n              the logo address is asked of the projector: its answer is not known "
           "before the upload\n";
  } else {
    PrintRoom(out, header, area);
  }
  // The layout and the room are printed before this test, so a refusal still shows what was tried;
  // picture stays as the caller passed it.
  if (!logo.fit.fits) {
    report.About(parsed.in) << "too large even with one colour a row\n";
    return TooLarge(report.io.err, logo.fit.encodedSize, room);
  }
  out << "fit           "
      << (!logo.fit.reduced     ? "kept, no reduction needed"
          : logo.fit.sharedRows ? "runs merged along rows to fit, alike rows sharing theirs, "
                                  "colours reduced to their means"
                                : "runs merged along each row to fit, colours reduced to their "
                                  "means")
      << '\n'
      << "encoded size  " << logo.fit.encodedSize << " bytes, room " << room << " bytes, unreduced "
      << logo.fit.unreducedSize << " bytes\n";
  const Db db{logo.Psnr()};
  char ssim[32];
  std::snprintf(ssim, sizeof ssim, "%.4f", logo.closeness.ssim);
  out << "SSIM          " << ssim << " against the unreduced " << logo.unreduced.width << " x "
      << logo.unreduced.height << " logo\n"
      << "PSNR          " << db << " against the unreduced " << logo.unreduced.width << " x "
      << logo.unreduced.height << " logo\n";
  // Worked out from the fitted size, not the unreduced one, and printed only when the address is
  // asked for: a fixed address needs no bound.
  const std::optional<std::uint32_t> highest =
      lumetra::HighestFittingAddress(header, logo.fit.encodedSize);
  if (asked && highest) {
    out << "address       fits when the projector's logo address is at most " << Hex32(*highest)
        << '\n';
  }
  // Identical pictures have no value and so get no warning. The warning leaves the exit code
  // alone: the logo is still handed on to be written.
  if (db.value && *db.value < lc::kLowPsnrDb) {
    report.About(parsed.out) << "warning: PSNR " << db << " is below " << Db{lc::kLowPsnrDb}
                             << ": the fitted logo may be unrecognisable\n";
  }
  // Moved out last, once the report no longer needs it; RunConvert writes it.
  picture = std::move(logo.fit.picture);
  return kExitOk;
}

}  // namespace

int RunConvert(Args args, Io io) {
  const Reporter report{"convert", io};
  ConvertArgs parsed;
  if (int code = ParseConvertArgs(args, io, parsed)) return code;
  lumetra::LogoHeader header;
  if (parsed.header) {
    if (int code = LoadUsableHeader(report.command, *parsed.header, io, header)) return code;
  }
  lumetra::FileContents file;
  if (int code = ReadInput(report.command, parsed.in, kAnyPicture, io, file)) return code;
  const lc::DecodedSource source = lc::DecodeSourceImage(file.span());
  file = {};  // decoded: its memory is the fitting's
  // Tested before the missing image, so that running out of memory is not reported as an
  // unsupported picture.
  if (source.outOfMemory) return report.NoMemory("decode the picture");
  if (!source.image) {
    report.About(parsed.in) << "cannot be read as a picture: " << source.reason << '\n'
                            << lumetra::TableTextAscii(lumetra::kTextUnsupportedImage) << '\n';
    return kExitUnsupportedImage;
  }
  Out& out = io.out;
  out << "picture       " << source.image.width() << " x " << source.image.height() << '\n';
  for (const std::string& note : source.notes) out << "note          " << note << '\n';
  lumetra::Picture picture;
  if (parsed.header) {
    if (int code =
            FitLogo(report, source.image, parsed, lumetra::LogoHeaderView(header), picture)) {
      return code;
    }
  } else {
    // Resolve settles the logo's size, the placement and the background; Render then makes the
    // pixels, and an empty result from it is reported as lack of memory.
    const lc::Conversion conversion = lc::Resolve(source.image, parsed.options);
    std::optional<lumetra::Picture> converted = lc::Render(source.image, conversion);
    if (!converted) return report.NoMemory("scale the picture");
    picture = std::move(*converted);
    PrintLogo(out, conversion, {source.image.width(), source.image.height()});
  }
  // Either branch has filled picture by now and the failures above have returned, so this is the
  // first write to OUT.
  if (std::string error; !WriteFileBytes(parsed.out, lumetra::WriteBmp24(picture), error)) {
    return CannotWrite(report.command, io, error);
  }
  out << "wrote         " << lumetra::OneLine(parsed.out) << '\n';
  return kExitOk;
}

}  // namespace cli
