#include "cli/cmd_image.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/file_io.h"
#include "cli/inputs.h"
#include "cli/options.h"
#include "loader/image/bmp_writer.h"
#include "loader/image/image_acceptance.h"
#include "loader/image/logo_data.h"
#include "loader/image/logo_decoder.h"
#include "loader/texts/text_table.h"

namespace cli {
namespace {

int CannotWrite(std::string_view command, const std::string& path, Io io) {
  io.err << "lumetra-cli " << command << ": cannot write " << path << '\n';
  return kExitCannotCreate;
}

// "Illegal: <the test the file fails>"
std::string Refusal(const lumetra::ImageVerdict& verdict) {
  return lumetra::TableTextAscii(lumetra::kTextIllegal) + ": " + verdict.reason;
}

}  // namespace

int RunCheckImage(Args args, Io io) {
  constexpr Syntax syntax{1, 1, "expects one FILE", {}};
  ParsedArgs parsed;
  if (int code = ParseArgs("check-image", syntax, args, io, parsed)) return code;
  std::vector<std::uint8_t> bytes;
  if (int code = ReadInput("check-image", parsed.positionals[0], kLogoBitmap, io, bytes)) {
    return code;
  }
  const lumetra::ImageVerdict verdict = lumetra::CheckImage(bytes.data(), bytes.size());
  if (verdict.rule != lumetra::ImageRule::kAccepted) {
    io.out << Refusal(verdict) << '\n';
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
  const bool anySize = parsed.Option("--any-size") != nullptr;
  std::vector<std::uint8_t> bytes;
  if (int code = ReadInput("encode", in, anySize ? kAnyPicture : kLogoBitmap, io, bytes)) {
    return code;
  }
  const lumetra::ImageVerdict verdict = lumetra::CheckImage(
      bytes.data(), bytes.size(), anySize ? lumetra::kAnySizeLimits : lumetra::kLogoSizeLimits);
  if (verdict.rule != lumetra::ImageRule::kAccepted) {
    io.err << "lumetra-cli encode: " << Refusal(verdict) << '\n';
    return kExitUnsupportedImage;
  }
  const lumetra::LogoData block = lumetra::EncodeLogoData(bytes.data());
  if (!block) {
    io.err << "lumetra-cli encode: not enough memory for the logo data\n";
    return kExitNoMemory;
  }
  if (!WriteFileBytes(out, block.bytes())) return CannotWrite("encode", out, io);
  io.out << block.TotalLength() << '\n';
  return kExitOk;
}

int RunDecode(Args args, Io io) {
  constexpr Syntax syntax{2, 2, "expects IN and OUT", {}};
  ParsedArgs parsed;
  if (int code = ParseArgs("decode", syntax, args, io, parsed)) return code;
  const std::string& out = parsed.positionals[1];
  std::vector<std::uint8_t> bytes;
  if (int code = ReadInput("decode", parsed.positionals[0], kLogoData, io, bytes)) return code;
  const lumetra::DecodedLogo decoded = lumetra::DecodeLogoData(bytes);
  if (decoded.defect != lumetra::LogoDefect::kNone) {
    io.err << "lumetra-cli decode: " << decoded.reason << '\n';
    return kExitFormat;
  }
  if (!WriteFileBytes(out, lumetra::WriteBmp24(decoded.picture))) {
    return CannotWrite("decode", out, io);
  }
  io.out << decoded.picture.width << " x " << decoded.picture.height << '\n';
  return kExitOk;
}

}  // namespace cli
