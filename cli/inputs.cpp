#include "cli/inputs.h"

#include "base/numbers.h"
#include "base/one_line.h"
#include "engine/projector_commands.h"
#include "logo/image_acceptance.h"

namespace cli {

using lumetra::Hex32;

namespace {

// "at or above 0x01000000" or "above 0x01000000", and why that cannot be.
std::string BeyondFrames(std::string_view where) {
  StringOut text;
  text << "lies " << where << ' ' << Hex32(lumetra::kFrameValueLimit)
       << ", past the 24-bit addresses that the projector's frames carry";
  return text.str();
}

}  // namespace

std::string TooLargeReason(const InputKind& kind) {
  StringOut why;
  why << "larger than " << kind.maxBytes << " bytes, the most that " << kind.what << " takes";
  return why.str();
}

std::string LogoAreaText(lumetra::LogoHeaderView header) {
  StringOut area;
  area << Hex32(header.BlockStart(0)) << " to " << Hex32(header.EndAddress());
  return area.str();
}

std::string UnusableHeaderReason(lumetra::LogoHeaderView header) {
  StringOut why;
  if (!header.IsRecognised()) {
    if (header.Length() < lumetra::kHeaderMagic.size()) {
      why << header.Length() << " bytes, too short for the magic";
    } else {
      why << "magic \"";
      for (std::uint8_t byte : header.Magic()) PrintEscaped(why, byte, false);
      why << "\" is not \"KQ7M\"";
    }
    why << ", not a logo header file";
    return why.str();
  }
  using lumetra::HeaderFault;
  switch (header.Fault()) {
    case HeaderFault::kNone:
      return {};
    case HeaderFault::kNoBlocks:
      why << "blockCount is 0";
      break;
    case HeaderFault::kTooShort:
      why << header.Length() << " bytes, too short for its fields ("
          << lumetra::kOffsetBlockStarts + 4 * std::uint64_t{header.BlockCount()} << " needed)";
      break;
    case HeaderFault::kDescendingBlock: {
      const std::uint32_t entry = *header.FirstDescendingBlock();
      why << "blockStarts entry " << entry << " (" << Hex32(header.BlockStart(entry))
          << ") is below entry " << entry - 1 << " (" << Hex32(header.BlockStart(entry - 1)) << ")";
      break;
    }
    case HeaderFault::kBlockBeyondFrames: {
      const std::uint32_t entry = *header.FirstBlockBeyondFrames();
      why << "blockStarts entry " << entry << " (" << Hex32(header.BlockStart(entry)) << ") "
          << BeyondFrames("at or above");
      break;
    }
    case HeaderFault::kEndBeyondFrames:
      why << "endAddress " << Hex32(header.EndAddress()) << ' ' << BeyondFrames("above");
      break;
    case HeaderFault::kAddressBeyondFrames:
      why << "logoAddress " << Hex32(header.LogoAddress()) << ' ' << BeyondFrames("at or above");
      break;
    case HeaderFault::kTooManyWaits:
      why << "waitCount " << header.WaitCount() << " is above " << lumetra::kMaxWaitCount
          << " (one hour of waits)";
      break;
    case HeaderFault::kAddressOutsideArea:
      why << "logoAddress " << Hex32(header.LogoAddress()) << " lies outside its logo area "
          << LogoAreaText(header);
      break;
  }
  why << ", not a usable logo header";
  return why.str();
}

int ReadInput(std::string_view command, const std::string& path, const InputKind& kind, Io io,
              lumetra::FileContents& bytes) {
  lumetra::FileRead read = lumetra::ReadFileBytes(path, kind.maxBytes);
  if (read.outcome == lumetra::ReadOutcome::kRead) {
    bytes = std::move(read.bytes);
    return kExitOk;
  }
  FileLine(command, io, path);
  if (read.outcome == lumetra::ReadOutcome::kCannotOpen ||
      read.outcome == lumetra::ReadOutcome::kNotAFile) {
    io.err << "cannot be opened" << (read.refusal.empty() ? "" : ": " + read.refusal) << '\n'
           << lumetra::TableTextAscii(lumetra::kTextCannotOpen) << '\n';
    return kExitNoInput;
  }
  io.err << TooLargeReason(kind) << '\n';
  if (kind.textId != 0) io.err << lumetra::TableTextAscii(kind.textId) << '\n';
  return kind.tooLarge;
}

int LoadUsableHeader(std::string_view command, const std::string& path, Io io,
                     lumetra::LogoHeader& header) {
  lumetra::FileContents bytes;
  if (int code = ReadInput(command, path, kLogoHeaderFile, io, bytes)) return code;
  lumetra::HeldByteSource source(bytes.span(), bytes.size());
  lumetra::HeaderRead read = lumetra::ReadLogoHeader(source);
  // The reader refuses only a length it cannot hold.
  if (read.outcome == lumetra::HeaderReadOutcome::kCannotOpen) {
    return NoMemory(command, io, "read " + lumetra::OneLine(path));
  }
  if (const std::string why = UnusableHeaderReason(lumetra::LogoHeaderView(read.header));
      !why.empty()) {
    FileLine(command, io, path) << why << '\n'
                                << lumetra::TableTextAscii(lumetra::kTextBadFormat) << '\n';
    return kExitFormat;
  }
  header = std::move(read.header);
  return kExitOk;
}

std::string ConvertHint(std::span<const std::uint8_t> file, const std::string& path) {
  if (!lumetra::picture::DecodeSourceImage(file).image) return {};
  return "lumetra-cli convert " + lumetra::OneLine(path) +
         " OUT.bmp makes a bitmap of it that the loader accepts\n";
}

int LoadAcceptedBitmap(std::string_view command, const std::string& path, Io io,
                       lumetra::FileContents& bitmap) {
  if (int code = ReadInput(command, path, kLogoBitmap, io, bitmap)) return code;
  const lumetra::ImageVerdict verdict = lumetra::CheckImage(bitmap.data(), bitmap.size());
  if (verdict.rule != lumetra::ImageRule::kAccepted) {
    FileLine(command, io, path) << verdict.reason << '\n'
                                << ConvertHint(bitmap.span(), path)
                                << lumetra::TableTextAscii(lumetra::kTextUnsupportedImage) << '\n';
    return kExitUnsupportedImage;
  }
  return kExitOk;
}

}  // namespace cli
