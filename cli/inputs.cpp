#include "cli/inputs.h"

#include "base/numbers.h"
#include "base/one_line.h"
#include "logo/image_acceptance.h"

namespace cli {

using lumetra::Hex32;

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
  if (header.IsWellFormed()) return {};
  const std::uint32_t count = header.BlockCount();
  const std::uint64_t needed = lumetra::kOffsetBlockStarts + 4 * std::uint64_t{count};
  if (count == 0 && header.Length() >= lumetra::kOffsetBlockStarts) {
    why << "blockCount is 0";
  } else if (header.Length() < needed) {
    why << header.Length() << " bytes, too short for its fields (" << needed << " needed)";
  } else if (const auto entry = header.FirstDescendingBlock()) {
    why << "blockStarts entry " << *entry << " (" << Hex32(header.BlockStart(*entry))
        << ") is below entry " << *entry - 1 << " (" << Hex32(header.BlockStart(*entry - 1)) << ")";
  } else if (header.WaitCount() > lumetra::kMaxWaitCount) {
    why << "waitCount " << header.WaitCount() << " is above " << lumetra::kMaxWaitCount
        << " (one hour of waits)";
  } else {
    why << "logoAddress " << Hex32(header.LogoAddress()) << " lies outside its logo area "
        << LogoAreaText(header);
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
