/*
 * Checks logo bitmaps and converts between them and logo data. RunCheckImage only judges a bitmap,
 * RunEncode writes an accepted one as logo data, and RunDecode turns logo data back into a 24-bit
 * BMP. The two that write check their whole input before the output is opened, since the writers
 * depend on that check; the writers then stream into the sink that WriteFile hands them.
 */
#include "cli/commands.h"

#include <cstdint>
#include <string>

#include "cli/file_io.h"
#include "cli/inputs.h"
#include "cli/options.h"
#include "logo/image_acceptance.h"
#include "logo/logo_data.h"
#include "logo/logo_decoder.h"
#include "texts/text_table.h"

namespace cli {
namespace {

// "Illegal: <the test the file fails>"
std::string Refusal(const lumetra::ImageVerdict& verdict) {
  return lumetra::TableTextAscii(lumetra::kTextIllegal) + ": " + verdict.reason;
}

}  // namespace

int RunCheckImage(Args args, Io io) {
  constexpr Syntax syntax{1, 1, "expects one FILE", {}};
  ParsedArgs parsed;
  if (int code = ParseArgs("check-image", syntax, args, io, parsed)) return code;
  lumetra::FileContents bytes;
  if (int code = ReadInput("check-image", parsed.positionals[0], kLogoBitmap, io, bytes)) {
    return code;
  }
  const lumetra::ImageVerdict verdict = lumetra::CheckImage(bytes.data(), bytes.size());
  if (verdict.rule != lumetra::ImageRule::kAccepted) {
    // The refusal is this command's answer and goes to io.out, while RunEncode reports the same
    // text as an error. The exit code tells refusal from acceptance.
    io.out << Refusal(verdict) << '\n' << ConvertHint(bytes.span(), parsed.positionals[0]);
    return kExitUnsupportedImage;
  }
  io.out << lumetra::TableTextAscii(lumetra::kTextOk) << '\n';
  return kExitOk;
}

int RunEncode(Args args, Io io) {
  static constexpr OptionRule options[] = {{"--any-size", ValueKind::kFlag}};
  constexpr Syntax syntax{2, 2, "expects FILE and OUT", options};
  ParsedArgs parsed;
  if (int code = ParseArgs("encode", syntax, args, io, parsed)) return code;
  const std::string& in = parsed.positionals[0];
  const std::string& out = parsed.positionals[1];
  // The flag switches two limits together: the kind of file ReadInput takes and the picture sizes
  // CheckImage accepts.
  const bool anySize = parsed.Option("--any-size") != nullptr;
  lumetra::FileContents bytes;
  if (int code = ReadInput("encode", in, anySize ? kAnyPicture : kLogoBitmap, io, bytes)) {
    return code;
  }
  const lumetra::ImageVerdict verdict = lumetra::CheckImage(
      bytes.data(), bytes.size(), anySize ? lumetra::kAnySizeLimits : lumetra::kLogoSizeLimits);
  if (verdict.rule != lumetra::ImageRule::kAccepted) {
    ErrorLine("encode", io) << Refusal(verdict) << '\n' << ConvertHint(bytes.span(), in);
    return kExitUnsupportedImage;
  }
  std::string error;
  // WriteLogoData gets a pointer and no length, so it relies on CheckImage having accepted these
  // bytes. A negative result means the write failed; otherwise the length is printed alone on its
  // line.
  const std::int64_t length = WriteFile(
      out, [&](lumetra::ByteSink& sink) { return lumetra::WriteLogoData(bytes.data(), sink); },
      error);
  if (length < 0) return CannotWrite("encode", io, error);
  io.out << length << '\n';
  return kExitOk;
}

int RunDecode(Args args, Io io) {
  constexpr Syntax syntax{2, 2, "expects IN and OUT", {}};
  ParsedArgs parsed;
  if (int code = ParseArgs("decode", syntax, args, io, parsed)) return code;
  const std::string& in = parsed.positionals[0];
  const std::string& out = parsed.positionals[1];
  lumetra::FileContents bytes;
  if (int code = ReadInput("decode", in, kLogoData, io, bytes)) return code;
  // Checked whole before the output is created, then decoded again row by row into it.
  const lumetra::LogoCheck check = lumetra::CheckLogoData(bytes.span());
  if (check.defect != lumetra::LogoDefect::kNone) {
    ErrorLine("decode", io) << check.reason << '\n';
    return kExitFormat;
  }
  std::string error;
  if (WriteFile(
          out,
          [&](lumetra::ByteSink& sink) {
            // This pass reuses the first one's result, so check must belong to these same bytes.
            return lumetra::WriteLogoAsBmp24(bytes.span(), check, sink);
          },
          error) < 0) {
    return CannotWrite("decode", io, error);
  }
  io.out << check.width << " x " << check.height << '\n';
  return kExitOk;
}

}  // namespace cli
