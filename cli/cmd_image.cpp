#include "cli/cmd_image.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/file_io.h"
#include "cli/inputs.h"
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
  if (args.size() != 1) return UsageError("check-image", io, "expects one FILE");
  std::vector<std::uint8_t> bytes;
  if (int code = ReadInput("check-image", args[0], kLogoBitmap, io, bytes)) return code;
  const lumetra::ImageVerdict verdict = lumetra::CheckImage(bytes.data(), bytes.size());
  if (verdict.rule != lumetra::ImageRule::kAccepted) {
    io.out << Refusal(verdict) << '\n';
    return kExitUnsupportedImage;
  }
  io.out << lumetra::TableTextAscii(lumetra::kTextOk) << '\n';
  return kExitOk;
}

int RunEncode(Args args, Io io) {
  const bool anySize = !args.empty() && args[0] == "--any-size";
  if (anySize) args = args.subspan(1);
  if (args.size() != 2) return UsageError("encode", io, "expects FILE and OUT");
  std::vector<std::uint8_t> bytes;
  if (int code = ReadInput("encode", args[0], anySize ? kAnyPicture : kLogoBitmap, io, bytes)) {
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
  if (!WriteFileBytes(args[1], block.bytes())) return CannotWrite("encode", args[1], io);
  io.out << block.TotalLength() << '\n';
  return kExitOk;
}

int RunDecode(Args args, Io io) {
  if (args.size() != 2) return UsageError("decode", io, "expects IN and OUT");
  std::vector<std::uint8_t> bytes;
  if (int code = ReadInput("decode", args[0], kLogoData, io, bytes)) return code;
  const lumetra::DecodedLogo decoded = lumetra::DecodeLogoData(bytes);
  if (decoded.defect != lumetra::LogoDefect::kNone) {
    io.err << "lumetra-cli decode: " << decoded.reason << '\n';
    return kExitFormat;
  }
  if (!WriteFileBytes(args[1], lumetra::WriteBmp24(decoded.picture))) {
    return CannotWrite("decode", args[1], io);
  }
  io.out << decoded.picture.width << " x " << decoded.picture.height << '\n';
  return kExitOk;
}

}  // namespace cli
