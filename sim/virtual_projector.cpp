#include "sim/virtual_projector.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <numeric>

#include "base/numbers.h"
#include "sim/sample_projector.h"
#include "sim/scripted_device.h"

namespace sim {
namespace {

// The projector's command codes.
enum Code : std::uint8_t {
  kStatus = 0x00,
  kLogoAddress = 0x01,
  kChecksum = 0x03,
  kData = 0x25,
  kEndData = 0x26,
  kErase = 0x28,
  kSetAddress = 0x29,
  kSetLength = 0x2C,
  kFinalize = 0x30,
};

constexpr std::uint8_t kQueryKind = 0x04;
constexpr std::uint8_t kCommandKind = 0x02;
constexpr std::uint8_t kMarker = 0x14;
constexpr std::uint8_t kLongFlag = 0x10;
constexpr std::uint8_t kLead = 0x34;
constexpr std::size_t kFrameOverhead = 8;
constexpr std::size_t kMaxPayload = 512;
constexpr std::uint8_t kErrorBit = 0x04;
constexpr std::uint32_t kAddressSpace = 0x01000000;  // addresses travel as 24 bits
constexpr std::size_t kMaxStringChars = 126;         // a descriptor's length is one byte

struct FixedFrame {
  Code code;
  std::span<const std::uint8_t> bytes;
};
constexpr std::array<std::uint8_t, 9> kStatusFrame{0x04, 0x14, 0x00, 0x03, 0x00,
                                                   0x34, 0x00, 0x01, 0x4C};
constexpr std::array<std::uint8_t, 10> kLogoAddressFrame{0x04, 0x14, 0x00, 0x04, 0x00,
                                                         0x34, 0x01, 0x04, 0x00, 0x53};
constexpr std::array<std::uint8_t, 12> kChecksumFrame{0x04, 0x14, 0x00, 0x06, 0x00, 0x34,
                                                      0x03, 0x0A, 0x00, 0x15, 0x00, 0x70};
constexpr std::array<std::uint8_t, 9> kEraseFrame{0x02, 0x14, 0x00, 0x03, 0x00,
                                                  0x34, 0x28, 0x01, 0x74};
constexpr std::array<std::uint8_t, 9> kEndDataFrame{0x02, 0x14, 0x00, 0x03, 0x00,
                                                    0x34, 0x26, 0x01, 0x72};
constexpr std::array<std::uint8_t, 9> kFinalizeFrame{0x02, 0x14, 0x00, 0x03, 0x00,
                                                     0x34, 0x30, 0x02, 0x7C};
constexpr std::array<FixedFrame, 6> kFixedFrames{{{kStatus, kStatusFrame},
                                                  {kLogoAddress, kLogoAddressFrame},
                                                  {kChecksum, kChecksumFrame},
                                                  {kErase, kEraseFrame},
                                                  {kEndData, kEndDataFrame},
                                                  {kFinalize, kFinalizeFrame}}};

const FixedFrame* FindFixed(std::uint8_t code) {
  auto it = std::find_if(kFixedFrames.begin(), kFixedFrames.end(),
                         [code](const FixedFrame& f) { return f.code == code; });
  return it == kFixedFrames.end() ? nullptr : &*it;
}

bool IsQuery(std::uint8_t code) {
  return code == kStatus || code == kLogoAddress || code == kChecksum;
}

const char* CodeName(std::uint8_t code) {
  switch (code) {
    case kStatus:
      return "QueryStatus";
    case kLogoAddress:
      return "QueryLogoAddress";
    case kChecksum:
      return "VerifyChecksum";
    case kData:
      return "data frame";
    case kEndData:
      return "EndData";
    case kErase:
      return "EraseBlock";
    case kSetAddress:
      return "SetAddress";
    case kSetLength:
      return "SetDataLength";
    case kFinalize:
      return "FinalizeFlash";
    default:
      return nullptr;
  }
}

std::string Hex(std::uint32_t value) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "0x%06X", static_cast<unsigned>(value));
  return text.data();
}

std::uint8_t SumBytes(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint8_t>(std::accumulate(
      bytes.begin(), bytes.end(), 0u, [](unsigned s, std::uint8_t b) { return s + b; }));
}

std::uint32_t Le24(std::span<const std::uint8_t> b) {
  return static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16));
}

void PutLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// An answer of `length` bytes (9 or more) with the status byte; the check byte goes last.
std::vector<std::uint8_t> DataAnswer(std::uint8_t code, std::size_t length, bool failed) {
  std::vector<std::uint8_t> a(length);
  a[0] = 0x05;
  a[1] = kMarker;
  PutLe(a, 3, static_cast<std::uint32_t>(length - 6), 2);
  a[5] = kLead;
  a[6] = code;
  a[7] = failed ? kErrorBit : 0x00;
  return a;
}

void SealAnswer(std::vector<std::uint8_t>& a) {
  a.back() = SumBytes(std::span(a).subspan(1, a.size() - 2));
}

bool IsPrintableAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; });
}

// --- state directory ---

constexpr const char* kIniName = "projector.ini";
constexpr const char* kFlashName = "flash.bin";
// Written once a save's new files are whole: from then on they are the state, and the next
// writer puts any that a kill left behind in place.
constexpr const char* kSavedName = "saved.new";
constexpr std::size_t kIniLimit = 64 * 1024;

std::string NewFile(const std::string& file) {
  return file + ".new";
}

bool Exists(const std::string& path) {
  return StatusOf(path).kind != FileKind::kNone;
}

// The file that holds name's part of the state.
std::string CurrentFile(const std::string& dir, const char* name) {
  const std::string file = JoinPath(dir, name);
  if (Exists(JoinPath(dir, kSavedName)) && Exists(NewFile(file))) {
    return NewFile(file);
  }
  return file;
}

// Takes the directory's lock for a writer: kDone, kBusy, or cannotOpen when the lock file
// cannot be opened.
StateAccess LockAlone(StateLock& lock, const std::string& dir, std::chrono::milliseconds wait,
                      std::string& error, StateAccess cannotOpen) {
  switch (lock.Take(dir, LockMode::kExclusive, wait, error)) {
    case LockResult::kLocked:
      return StateAccess::kDone;
    case LockResult::kBusy:
      return StateAccess::kBusy;
    case LockResult::kCannotOpen:
      break;
  }
  return cannotOpen;
}

// Puts the new files of a save that got as far as its marker in place, then drops the marker.
bool FinishSave(const std::string& dir, StateDisk& disk, std::string& error) {
  if (!Exists(JoinPath(dir, kSavedName))) return true;
  for (const char* name : {kFlashName, kIniName}) {
    const std::string file = JoinPath(dir, name);
    if (Exists(NewFile(file)) && !disk.Replace(NewFile(file), file, error)) {
      return false;
    }
  }
  return disk.SyncDirectory(dir, error) && disk.Remove(JoinPath(dir, kSavedName), error) &&
         disk.SyncDirectory(dir, error);
}

constexpr std::string_view kSpaces = " \t\r\n\v\f";

std::string Trim(std::string_view s) {
  auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  auto last = s.find_last_not_of(" \t\r");
  return std::string(s.substr(first, last - first + 1));
}

bool ParseNumber(std::string_view text, std::uint32_t& value) {
  const std::optional<std::uint32_t> number = lumetra::ParseNumber(text);
  if (number) value = *number;
  return number.has_value();
}

std::u16string Widen(const std::string& text) {
  return {text.begin(), text.end()};
}

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out.push_back(static_cast<char>(c));
  return out;
}

bool ParseIni(std::string_view in, ProjectorState& state, std::string& error) {
  bool seen[5] = {};
  const char* required[5] = {"product", "serial", "logo_address", "block_starts", "end"};
  for (int number = 1; !in.empty(); ++number) {
    const std::size_t newline = in.find('\n');
    std::string text = Trim(in.substr(0, newline));
    in.remove_prefix(newline == std::string_view::npos ? in.size() : newline + 1);
    if (text.empty() || text[0] == '#') continue;
    auto eq = text.find('=');
    std::string where = std::string(kIniName) + " line " + std::to_string(number) + ": ";
    if (eq == std::string::npos) {
      error = where + "expected key = value";
      return false;
    }
    std::string key = Trim(std::string_view(text).substr(0, eq));
    std::string value = Trim(std::string_view(text).substr(eq + 1));
    bool ok = true;
    if (key == "product") {
      state.model.product = Widen(value);
    } else if (key == "serial") {
      state.model.serial = Widen(value);
    } else if (key == "logo_address") {
      ok = ParseNumber(value, state.model.logoAddress);
    } else if (key == "end") {
      ok = ParseNumber(value, state.model.layout.end);
    } else if (key == "logo_length") {
      ok = ParseNumber(value, state.logoLength);
    } else if (key == "committed") {
      ok = value == "0" || value == "1";
      state.committed = value == "1";
    } else if (key == "block_starts") {
      state.model.layout.blockStarts.clear();
      for (std::string_view words = value; ok;) {
        const std::size_t first = words.find_first_not_of(kSpaces);
        if (first == std::string_view::npos) break;
        words.remove_prefix(first);
        const std::size_t end = std::min(words.find_first_of(kSpaces), words.size());
        std::uint32_t start = 0;
        ok = ParseNumber(words.substr(0, end), start);
        state.model.layout.blockStarts.push_back(start);
        words.remove_prefix(end);
      }
    } else {
      error = where + "unknown key '" + key + "'";
      return false;
    }
    if (!ok) {
      error = where + "bad value for " + key;
      return false;
    }
    for (int i = 0; i < 5; ++i) seen[i] = seen[i] || key == required[i];
  }
  for (int i = 0; i < 5; ++i) {
    if (!seen[i]) {
      error = std::string(kIniName) + ": " + required[i] + " is missing";
      return false;
    }
  }
  return true;
}

std::string IniText(const ProjectorState& state) {
  const ProjectorModel& model = state.model;
  std::string ini = "# Lumetra virtual projector\nproduct = " + Narrow(model.product) +
                    "\nserial = " + Narrow(model.serial) +
                    "\nlogo_address = " + Hex(model.logoAddress) + "\nblock_starts =";
  for (std::uint32_t start : model.layout.blockStarts) ini += ' ' + Hex(start);
  return ini + "\nend = " + Hex(model.layout.end) +
         "\ncommitted = " + (state.committed ? '1' : '0') +
         "\nlogo_length = " + std::to_string(state.logoLength) + '\n';
}

}  // namespace

ProjectorModel SampleModel() {
  return {std::u16string(sample::kProduct),
          std::u16string(sample::kSerial),
          sample::kLogoAddress,
          {{sample::kBlockStarts.begin(), sample::kBlockStarts.end()}, sample::kEndAddress}};
}

ProjectorState FreshState(ProjectorModel model) {
  ProjectorState state{std::move(model), {}, false, 0};
  const FlashLayout& layout = state.model.layout;
  if (!layout.blockStarts.empty() && layout.end > layout.blockStarts.front()) {
    state.flash.assign(layout.end - layout.blockStarts.front(), 0x00);
  }
  return state;
}

std::string CheckModel(const ProjectorModel& model) {
  for (const auto* text : {&model.product, &model.serial}) {
    if (text->size() > kMaxStringChars || !IsPrintableAscii(*text)) {
      return "product and serial must be printable ASCII of at most 126 characters";
    }
  }
  const auto& starts = model.layout.blockStarts;
  if (starts.empty()) return "the flash layout has no blocks";
  if (std::adjacent_find(starts.begin(), starts.end(), std::greater_equal<>()) != starts.end()) {
    return "block starts must ascend";
  }
  if (model.layout.end <= starts.back()) return "the end must lie above the last block start";
  if (model.layout.end > kAddressSpace) return "the flash must lie below 0x1000000";
  return {};
}

bool LoadProjectorState(const std::string& dir, ProjectorState& state, std::string& error) {
  std::vector<std::uint8_t> text;
  if (!ReadSmallFile(CurrentFile(dir, kIniName), kIniLimit, text, error)) return false;
  ProjectorState loaded;
  if (!ParseIni(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), loaded,
                error)) {
    return false;
  }
  if (std::string why = CheckModel(loaded.model); !why.empty()) {
    error = std::string(kIniName) + ": " + why;
    return false;
  }
  const FlashLayout& layout = loaded.model.layout;
  const std::size_t size = layout.end - layout.blockStarts.front();
  if (!ReadSmallFile(CurrentFile(dir, kFlashName), size, loaded.flash, error)) return false;
  if (loaded.flash.size() != size) {
    error = std::string(kFlashName) + " holds " + std::to_string(loaded.flash.size()) +
            " bytes; the layout needs " + std::to_string(size);
    return false;
  }
  state = std::move(loaded);
  return true;
}

bool SaveProjectorState(const ProjectorState& state, const std::string& dir, std::string& error,
                        StateDisk& disk) {
  MakeDirectories(dir);
  for (const char* name : {kIniName, kFlashName}) {
    const FileKind kind = StatusOf(JoinPath(dir, name)).kind;
    if (kind != FileKind::kNone && kind != FileKind::kRegular) {
      error = "cannot write " + JoinPath(dir, name) + ": not a file";
      return false;
    }
  }
  if (!FinishSave(dir, disk, error)) return false;
  const std::string ini = IniText(state);
  const std::span<const std::uint8_t> iniBytes(reinterpret_cast<const std::uint8_t*>(ini.data()),
                                               ini.size());
  // Until the marker is written the old state is the directory's; from then on the new one.
  return disk.WriteDurably(NewFile(JoinPath(dir, kIniName)), iniBytes, error) &&
         disk.WriteDurably(NewFile(JoinPath(dir, kFlashName)), state.flash, error) &&
         disk.SyncDirectory(dir, error) &&
         disk.WriteDurably(JoinPath(dir, kSavedName), {}, error) &&
         disk.SyncDirectory(dir, error) && FinishSave(dir, disk, error);
}

StateAccess ReadProjectorState(const std::string& dir, ProjectorState& state, std::string& error,
                               std::chrono::milliseconds wait) {
  StateLock lock;
  // A directory without a lock file that this reader cannot make has no writer either.
  if (lock.Take(dir, LockMode::kShared, wait, error) == LockResult::kBusy) {
    return StateAccess::kBusy;
  }
  return LoadProjectorState(dir, state, error) ? StateAccess::kDone : StateAccess::kCannotLoad;
}

StateAccess WriteProjectorState(const std::string& dir, const ProjectorState& state,
                                std::string& error, std::chrono::milliseconds wait) {
  MakeDirectories(dir);
  StateLock lock;
  if (const StateAccess locked = LockAlone(lock, dir, wait, error, StateAccess::kCannotSave);
      locked != StateAccess::kDone) {
    return locked;
  }
  return SaveProjectorState(state, dir, error) ? StateAccess::kDone : StateAccess::kCannotSave;
}

StateAccess UpdateProjectorState(const std::string& dir,
                                 const std::function<ProjectorState(ProjectorState)>& change,
                                 std::string& error, std::chrono::milliseconds wait) {
  StateLock lock;
  if (const StateAccess locked = LockAlone(lock, dir, wait, error, StateAccess::kCannotLoad);
      locked != StateAccess::kDone) {
    return locked;
  }
  ProjectorState state;
  if (!LoadProjectorState(dir, state, error)) return StateAccess::kCannotLoad;
  if (!SaveProjectorState(change(std::move(state)), dir, error)) return StateAccess::kCannotSave;
  return StateAccess::kDone;
}

std::optional<lumetra::DecodedLogo> DecodeLogo(const ProjectorState& state) {
  const FlashLayout& layout = state.model.layout;
  if (!state.committed || layout.blockStarts.empty()) return std::nullopt;
  std::uint32_t first = layout.blockStarts.front();
  std::uint32_t address = state.model.logoAddress & (kAddressSpace - 1);
  if (address < first || address - first >= state.flash.size()) return std::nullopt;
  std::span<const std::uint8_t> area(state.flash);
  std::size_t offset = address - first;
  return lumetra::DecodeLogoData(
      area.subspan(offset, std::min<std::size_t>(state.logoLength, area.size() - offset)));
}

VirtualProjector::VirtualProjector(ProjectorState state) : state_(std::move(state)) {}

VirtualProjector::VirtualProjector(ProjectorModel model)
    : VirtualProjector(FreshState(std::move(model))) {}

std::optional<std::vector<std::uint8_t>> VirtualProjector::DeviceDescriptor() {
  if (refuseDeviceDescriptor_) return std::nullopt;
  return std::vector<std::uint8_t>{
      18,
      0x01,  // bLength, DEVICE
      0x00,
      0x02,  // USB 2.0
      0xFF,
      0x00,
      0x00,  // vendor-specific class
      64,    // endpoint 0 packet size
      0x4C,
      0x0E,
      0x10,
      0x81,  // vendor 0x0E4C, product 0x8110
      0x00,
      0x01,  // device release 1.00
      kManufacturerIndex,
      kProductIndex,
      kSerialIndex,
      1,  // one configuration
  };
}

std::optional<std::vector<std::uint8_t>> VirtualProjector::StringDescriptor(std::uint8_t index,
                                                                            std::uint16_t) {
  if (std::find(refusedStrings_.begin(), refusedStrings_.end(), index) != refusedStrings_.end()) {
    return std::nullopt;
  }
  switch (index) {
    case 0:
      return std::vector<std::uint8_t>{4, 0x03, 0x09, 0x04};  // English (US)
    case kManufacturerIndex:
      return StringDescriptorOf(u"ORVEL COMPUTER");
    case kProductIndex:
      return StringDescriptorOf(state_.model.product);
    case kSerialIndex:
      return StringDescriptorOf(state_.model.serial);
    default:
      return std::nullopt;
  }
}

void VirtualProjector::Reset() {
  answers_.clear();
  address_.reset();
  announced_.reset();
  completed_.reset();
  receivedBytes_ = 0;
  sum_ = 0;
  failed_ = false;
}

void VirtualProjector::Closed() {
  if (keep_) keep_(state_);
}

std::vector<std::uint8_t> VirtualProjector::ReceivedCommands() const {
  std::vector<std::uint8_t> codes;
  for (const auto& frame : received_) codes.push_back(frame.size() > 6 ? frame[6] : 0xFF);
  return codes;
}

void VirtualProjector::Deviate(std::string what) {
  deviations_.push_back("request " + std::to_string(requests_) + ": " + std::move(what));
}

const Fault* VirtualProjector::FaultFor(std::uint8_t code) {
  std::uint32_t occurrence = ++seen_[code];
  auto it = std::find_if(faults_.begin(), faults_.end(), [&](const Fault& f) {
    return f.request != 0 ? f.request == requests_
                          : f.command == code && f.occurrence == occurrence;
  });
  return it == faults_.end() ? nullptr : &*it;
}

Transfer VirtualProjector::Write(std::uint32_t pipe, std::span<const std::uint8_t> data) {
  if (pipe != 1) {
    Deviate("write on pipe " + std::to_string(pipe) + "; requests go to pipe 1");
    return Transfer::Refused();
  }
  ++requests_;
  const Fault* fault = FaultFor(data.size() > 6 ? data[6] : 0xFF);
  if (fault && fault->kind == FaultKind::kRefused) return Transfer::Refused();
  received_.emplace_back(data.begin(), data.end());
  if (!answers_.empty()) Deviate("request written while an answer is still unread");
  if (ValidFrame(data)) Execute(data, fault);
  return Transfer::Wrote(data.size());
}

Transfer VirtualProjector::Read(std::uint32_t pipe, std::size_t maxLength) {
  if (pipe != 0) {
    Deviate("read on pipe " + std::to_string(pipe) + "; answers come on pipe 0");
    return Transfer::Refused();
  }
  if (answers_.empty()) return Transfer::Pending();
  std::vector<std::uint8_t> answer = std::move(answers_.front());
  answers_.pop_front();
  if (maxLength < answer.size()) {
    Deviate("read of " + std::to_string(maxLength) + " bytes for an answer of " +
            std::to_string(answer.size()));
    answer.resize(maxLength);
  }
  return Transfer::Read(std::move(answer));
}

bool VirtualProjector::ValidFrame(std::span<const std::uint8_t> frame) {
  if (frame.size() < kFrameOverhead) {
    Deviate("frame of " + std::to_string(frame.size()) + " bytes");
    return false;
  }
  const std::uint8_t code = frame[6];
  const char* name = CodeName(code);
  if (name == nullptr) {
    Deviate("unknown command " + Hex(code));
    return false;
  }
  std::string what = std::string(name) + ": ";
  const auto counted = static_cast<std::size_t>(frame[3] | (frame[4] << 8));
  const std::size_t payload = frame.size() - kFrameOverhead;
  if (const FixedFrame* fixed = FindFixed(code)) {
    if (!std::equal(frame.begin(), frame.end(), fixed->bytes.begin(), fixed->bytes.end())) {
      Deviate(what + "frame differs from its fixed bytes");
      return false;
    }
    return true;
  }
  std::string fault;
  if (frame[0] != (IsQuery(code) ? kQueryKind : kCommandKind)) {
    fault = "frame kind " + Hex(frame[0]);
  } else if (frame[1] != kMarker || frame[5] != kLead) {
    fault = "bytes 1 and 5 must be 0x14 and 0x34";
  } else if (counted != payload + 2) {
    fault = "counted length " + std::to_string(counted) + " for " + std::to_string(payload) +
            " payload bytes";
  } else if (frame[2] != (counted >= 256 ? kLongFlag : 0x00)) {
    fault = "byte 2 is " + Hex(frame[2]) + " for the counted length " + std::to_string(counted);
  } else if (code == kData ? payload == 0 || payload > kMaxPayload : payload != 3) {
    fault = std::to_string(payload) + " payload bytes";
  } else if (frame.back() != SumBytes(frame.subspan(1, frame.size() - 2))) {
    fault = "check byte " + Hex(frame.back()) + ", expected " +
            Hex(SumBytes(frame.subspan(1, frame.size() - 2)));
  }
  if (!fault.empty()) {
    Deviate(what + fault);
    return false;
  }
  return true;
}

std::optional<std::size_t> VirtualProjector::FlashOffset(std::uint32_t address) const {
  if (state_.model.layout.blockStarts.empty()) return std::nullopt;
  std::uint32_t first = state_.model.layout.blockStarts.front();
  if (address < first || address - first >= state_.flash.size()) return std::nullopt;
  return address - first;
}

void VirtualProjector::Program(std::span<const std::uint8_t> payload) {
  const std::uint32_t base = *address_ + receivedBytes_;
  bool outside = false;
  bool unerased = false;
  for (std::size_t i = 0; i < payload.size(); ++i) {
    auto offset = FlashOffset(base + static_cast<std::uint32_t>(i));
    if (!offset) {
      if (!outside)
        Deviate("programming at " + Hex(base + static_cast<std::uint32_t>(i)) +
                ", outside the flash");
      outside = true;
      continue;
    }
    std::uint8_t& cell = state_.flash[*offset];
    if (cell != 0xFF && !unerased) {
      Deviate("programming over unerased flash at " + Hex(base + static_cast<std::uint32_t>(i)));
      unerased = true;
    }
    cell &= payload[i];  // flash cells only lose bits when programmed
  }
  failed_ = failed_ || outside || unerased;
  state_.committed = false;
}

void VirtualProjector::Answer(std::vector<std::uint8_t> answer, const Fault* fault) {
  if (fault && fault->kind == FaultKind::kNoAnswer) return;
  if (fault && fault->kind == FaultKind::kStatusError && answer.size() > 7) {
    answer[7] |= kErrorBit;
    SealAnswer(answer);
  }
  if (fault && fault->kind == FaultKind::kShortAnswer) {
    answer.resize(std::min(answer.size(), fault->keep));
  }
  answers_.push_back(std::move(answer));
}

void VirtualProjector::Execute(std::span<const std::uint8_t> frame, const Fault* fault) {
  const std::uint8_t code = frame[6];
  const auto payload = frame.subspan(7, frame.size() - kFrameOverhead);
  const std::string name = CodeName(code);

  if (announced_ && code != kData && code != kEndData) {
    Deviate(name + " during a data transfer");
  }
  std::vector<std::uint8_t> ack{0x03, kMarker, 0x00, 0x01, 0x00, code};
  switch (code) {
    case kStatus: {
      auto a = DataAnswer(code, 9, failed_);
      failed_ = false;
      SealAnswer(a);
      return Answer(std::move(a), fault);
    }
    case kLogoAddress: {
      auto a = DataAnswer(code, 12, failed_);
      PutLe(a, 8, state_.model.logoAddress & (kAddressSpace - 1), 3);
      SealAnswer(a);
      return Answer(std::move(a), fault);
    }
    case kChecksum: {
      auto a = DataAnswer(code, 18, failed_);
      bool wrong = fault && fault->kind == FaultKind::kWrongChecksum;
      PutLe(a, 13, sum_ + (wrong ? 1u : 0u), 4);
      SealAnswer(a);
      return Answer(std::move(a), fault);
    }
    case kSetAddress:
      address_ = Le24(payload);
      break;
    case kErase: {
      if (!address_) {
        Deviate("EraseBlock before any SetAddress");
        break;
      }
      const auto& starts = state_.model.layout.blockStarts;
      auto offset = FlashOffset(*address_);
      if (!offset) {
        Deviate("erase at " + Hex(*address_) + ", outside the flash");
        failed_ = true;
        break;
      }
      auto next = std::upper_bound(starts.begin(), starts.end(), *address_);
      std::size_t from = *(next - 1) - starts.front();
      std::size_t to = next == starts.end() ? state_.flash.size() : *next - starts.front();
      std::fill(state_.flash.begin() + static_cast<std::ptrdiff_t>(from),
                state_.flash.begin() + static_cast<std::ptrdiff_t>(to), std::uint8_t{0xFF});
      state_.committed = false;
      break;
    }
    case kSetLength:
      if (!address_) Deviate("SetDataLength before any SetAddress");
      announced_ = Le24(payload);
      receivedBytes_ = 0;
      sum_ = 0;
      completed_.reset();
      break;
    case kData: {
      if (!announced_ || !address_) {
        Deviate("data frame without SetDataLength");
        return;
      }
      const std::uint32_t left = *announced_ > receivedBytes_ ? *announced_ - receivedBytes_ : 0;
      const std::size_t expected = std::min<std::size_t>(left, kMaxPayload);
      if (payload.size() != expected) {
        Deviate("data frame of " + std::to_string(payload.size()) + " bytes where " +
                std::to_string(expected) + " were due");
      }
      Program(payload);
      for (std::uint8_t b : payload) sum_ += b;
      receivedBytes_ += static_cast<std::uint32_t>(payload.size());
      return;  // data frames are not answered
    }
    case kEndData:
      if (!announced_) {
        Deviate("EndData without SetDataLength");
      } else if (receivedBytes_ != *announced_) {
        Deviate("EndData after " + std::to_string(receivedBytes_) + " of " +
                std::to_string(*announced_) + " bytes");
      } else {
        completed_ = *announced_;
      }
      announced_.reset();
      break;
    case kFinalize:
      if (!completed_) {
        Deviate("FinalizeFlash without a completed data transfer");
        break;
      }
      state_.committed = true;
      state_.logoLength = *completed_;
      if (keep_) keep_(state_);
      break;
    default:
      break;
  }
  Answer(std::move(ack), fault);
}

}  // namespace sim
