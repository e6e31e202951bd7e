/*
 * Plays a USB driver and the Win32 calls around it in memory, on a clock of its own, so that
 * overlapped I/O runs without hardware or real waiting. DeviceIoControl logs a request, applies
 * the faults set beforehand, and passes pipe transfers to StartTransfer and other codes to Serve.
 * What can't finish at once waits in `pending_` until Complete fills the caller's OVERLAPPED and
 * signals its event. The clock moves in AdvanceTo, which the waiting calls use to jump to the next
 * due time. A caller's OVERLAPPED and output buffer must stay alive until the request has ended.
 */
#include "sim/emulated_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "usblib/driver_interface.h"

namespace sim {

namespace {

// One for each thread, as in Win32. Success doesn't clear it, so it means something only right
// after a call that failed.
thread_local DWORD t_lastError = 0;

// What an OVERLAPPED record's status holds, as the kernel keeps it.
constexpr ULONG_PTR kStatusSuccess = 0;
constexpr ULONG_PTR kStatusPending = 0x103;

// Returns FALSE so that a BOOL call can set its error and leave in one statement; calls that
// return a handle use it for the error alone.
BOOL Fail(DWORD error) {
  t_lastError = error;
  return FALSE;
}

std::uintptr_t Key(HANDLE handle) {
  return reinterpret_cast<std::uintptr_t>(handle);
}

// The top byte is widened before its shift, since 0x80 or more shifted by 24 doesn't fit in an
// int.
std::uint32_t Le32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) |
         static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Copies an answer into the caller's buffer as far as it fits; the bytes copied.
DWORD CopyAnswer(const std::vector<std::uint8_t>& answer, std::uint8_t* output, DWORD length) {
  const auto count = static_cast<DWORD>(std::min<std::size_t>(answer.size(), length));
  // With nothing to copy `output` may be null, which memcpy doesn't allow even for a length of 0.
  if (count != 0) std::memcpy(output, answer.data(), count);
  return count;
}

// A real driver would block here for ever; in a test that is a fault to show, not to hang on.
[[noreturn]] void NeverEnds(const char* call) {
  std::fprintf(stderr, "emulated driver: %s waits for a request that never completes\n", call);
  std::abort();
}

std::string DevicePath(std::uint32_t device) {
  char path[16];
  std::snprintf(path, sizeof path, kDevicePathFormat, static_cast<int>(device));
  return path;
}

}  // namespace

EmulatedDriver::~EmulatedDriver() = default;

// Keeps a pointer only, so the device must live until it is unplugged or no longer used here.
// CreateFileA finds numbers below kDevices.
void EmulatedDriver::Plug(std::uint32_t device, UsbDevice& usbDevice) {
  devices_[device] = &usbDevice;
}

// The slot is emptied but open handles stay valid: their next request fails with
// ERROR_DEVICE_NOT_CONNECTED, and they still have to be closed.
void EmulatedDriver::Unplug(std::uint32_t device) {
  devices_[device] = nullptr;
  EndPending([device](const Pending& p) { return p.device == device; }, ERROR_DEVICE_NOT_CONNECTED);
}

// Holds one removal at a time; a second call replaces the first.
void EmulatedDriver::UnplugDuring(DWORD code, std::size_t occurrence) {
  unplugDuring_ = Removal{code, occurrence};
}

// Occurrences count from 1, as DeviceIoControl has already counted the current request when it
// asks. The count for a code runs over all devices and handles together.
bool EmulatedDriver::IsOccurrence(DWORD code, std::size_t occurrence) const {
  const auto seen = requestsByCode_.find(code);
  return seen != requestsByCode_.end() && seen->second == occurrence;
}

bool EmulatedDriver::Vanishes(DWORD code) const {
  return unplugDuring_ && unplugDuring_->code == code &&
         IsOccurrence(code, unplugDuring_->occurrence);
}

void EmulatedDriver::Pend(DWORD code, std::uint32_t delayMs, std::size_t occurrence) {
  pendRules_.push_back(PendRule{code, delayMs, occurrence});
}

// The first matching rule wins. With a kEvery rule of 50 ms added before a rule of 200 ms for
// occurrence 2, the second request still gets 50, so the special case has to be added first.
std::optional<std::uint32_t> EmulatedDriver::PendsFor(DWORD code) const {
  for (const PendRule& rule : pendRules_) {
    if (rule.code == code && (rule.occurrence == kEvery || IsOccurrence(code, rule.occurrence))) {
      return rule.delayMs;
    }
  }
  return std::nullopt;
}

void EmulatedDriver::SetOpenLimit(std::uint32_t device, std::size_t opens) {
  openLimits_[device] = opens;
}

void EmulatedDriver::Refuse(DWORD code) {
  refused_.insert(code);
}

void EmulatedDriver::SetUsbStatus(std::uint32_t device, std::uint32_t status) {
  usbStatus_[device] = status;
}

std::vector<EmulatedDriver::Request> EmulatedDriver::RequestsWith(DWORD code) const {
  std::vector<Request> found;
  std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(found),
               [code](const Request& r) { return r.code == code; });
  return found;
}

DWORD EmulatedDriver::GetLastError() {
  return t_lastError;
}

// A number is never handed out twice, so a closed handle is not mistaken for a newer one. Files
// and events share the counter, which lets CloseHandle tell them apart by key alone.
HANDLE EmulatedDriver::NewHandle() {
  nextHandle_ += 4;
  return reinterpret_cast<HANDLE>(nextHandle_);
}

HANDLE EmulatedDriver::CreateFileA(LPCSTR path, DWORD access, DWORD share, DWORD disposition,
                                   DWORD flags) {
  // Logged before any check, so refused attempts show up too, with `accepted` left false.
  Open& open = opens_.emplace_back(Open{path, access, share, disposition, flags, false});
  std::uint32_t device = 0;
  // Runs to kDevices when no path matches or the matching slot is empty, so an unplugged device
  // looks like a path that doesn't exist.
  while (device < kDevices && (open.path != DevicePath(device) || devices_[device] == nullptr)) {
    ++device;
  }
  if (device == kDevices) {
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const auto onPath = std::count_if(files_.begin(), files_.end(),
                                    [device](const auto& f) { return f.second.device == device; });
  // Compares the handles open now, before this one. With a limit of 1 the second open is denied
  // until the first handle is closed.
  if (static_cast<std::size_t>(onPath) >= openLimits_[device]) {
    Fail(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  open.accepted = true;
  HANDLE handle = NewHandle();
  // The file number is separate from the handle and rises with each successful open, so the
  // request log can tell a reopened device from the earlier session.
  files_[Key(handle)] = File{device, filesOpened_++};
  return handle;
}

BOOL EmulatedDriver::CloseHandle(HANDLE handle) {
  const std::uintptr_t key = Key(handle);
  if (events_.erase(key) != 0) return TRUE;
  const auto found = files_.find(key);
  if (found == files_.end()) return Fail(ERROR_INVALID_HANDLE);
  // Copied out because the erase below invalidates `found`.
  const std::uint32_t device = found->second.device;
  files_.erase(found);
  // Closing a handle cancels the requests still pending on it.
  EndPending([key](const Pending& p) { return p.handle == key; }, ERROR_OPERATION_ABORTED);
  // Counted after the erase, so this handle no longer matters. The device hears of the close only
  // when its last handle goes, and not at all if it was pulled out.
  const bool last = std::none_of(files_.begin(), files_.end(),
                                 [device](const auto& f) { return f.second.device == device; });
  if (last && devices_[device] != nullptr) devices_[device]->Closed();
  return TRUE;
}

// Failure is a null handle here, while CreateFileA gives INVALID_HANDLE_VALUE. The limit is on
// events open at once, so closing one makes room.
HANDLE EmulatedDriver::CreateEventA(BOOL manualReset, BOOL initialState) {
  if (events_.size() >= eventLimit_) {
    Fail(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE handle = NewHandle();
  events_[Key(handle)] = Event{manualReset != FALSE, initialState != FALSE};
  return handle;
}

BOOL EmulatedDriver::ResetEvent(HANDLE event) {
  const auto found = events_.find(Key(event));
  if (found == events_.end()) return Fail(ERROR_INVALID_HANDLE);
  found->second.signalled = false;
  return TRUE;
}

BOOL EmulatedDriver::DeviceIoControl(HANDLE handle, DWORD code, LPVOID input, DWORD inputLength,
                                     LPVOID output, DWORD outputLength, LPDWORD returned,
                                     LPOVERLAPPED overlapped) {
  const auto found = files_.find(Key(handle));
  if (found == files_.end()) return Fail(ERROR_INVALID_HANDLE);
  const File file = found->second;
  const auto* in = static_cast<const std::uint8_t*>(input);
  auto* out = static_cast<std::uint8_t*>(output);
  // Logged and counted before the checks that follow, so failed requests are seen too. The count
  // must come before Vanishes and PendsFor, which compare it with their occurrence.
  Request& request = requests_.emplace_back();
  ++requestsByCode_[code];
  request.device = file.device;
  request.file = file.number;
  request.code = code;
  if (in != nullptr) request.input.assign(in, in + inputLength);
  request.output = out != nullptr;
  request.outputLength = outputLength;
  request.overlapped = overlapped != nullptr;
  request.atMs = nowMs_;

  UsbDevice* device = devices_[file.device];
  if (device == nullptr) return Fail(ERROR_DEVICE_NOT_CONNECTED);
  // Pipe transfers are left out because their removal must be seen through the OVERLAPPED:
  // StartTransfer queues them first and unplugs afterwards.
  if (code != IOCTL_UDRV_READ_PIPE && code != IOCTL_UDRV_WRITE_PIPE && Vanishes(code)) {
    Unplug(file.device);
    return Fail(ERROR_DEVICE_NOT_CONNECTED);
  }
  if (refused_.contains(code)) return Fail(ERROR_GEN_FAILURE);
  // From here on a non-zero length means a real buffer, so the code below tests lengths only.
  if ((in == nullptr && inputLength != 0) || (out == nullptr && outputLength != 0)) {
    return Fail(ERROR_NOACCESS);
  }
  if (returned != nullptr) *returned = 0;
  const std::optional<std::uint32_t> pendMs = PendsFor(code);
  // Pipe transfers carry the rule's delay along, to be added to the device's own. Other codes have
  // no delay of their own and take the separate path when a rule applies.
  if (code == IOCTL_UDRV_READ_PIPE || code == IOCTL_UDRV_WRITE_PIPE || !pendMs) {
    return Control(found->first, file, *device, code, in, inputLength, out, outputLength, returned,
                   overlapped, pendMs.value_or(0));
  }
  return PendControl(found->first, file, *device, code, in, inputLength, out, outputLength,
                     overlapped, *pendMs);
}

BOOL EmulatedDriver::PendControl(std::uintptr_t handle, const File& file, UsbDevice& device,
                                 DWORD code, const std::uint8_t* input, DWORD inputLength,
                                 std::uint8_t* output, DWORD outputLength, LPOVERLAPPED overlapped,
                                 std::uint32_t pendMs) {
  if (overlapped == nullptr) return Fail(ERROR_IO_PENDING);
  // Served now into a buffer of the driver's own; the caller's output is written on completion.
  std::vector<std::uint8_t> answer(outputLength);
  DWORD count = 0;
  // The device acts now, so its state changes at the time of the request and only the outcome is
  // held back.
  const BOOL served = Serve(file, device, code, input, inputLength,
                            output == nullptr ? nullptr : answer.data(), outputLength, &count);
  // Cut to what was served, so completion doesn't write the unused rest of the buffer over the
  // caller's.
  answer.resize(count);
  // No pipe is named, so an abort of a pipe passes this request by. It is marked as a read so that
  // Complete copies the answer out. The error of Serve is saved here because the Fail below
  // overwrites it.
  Pending pending{handle,
                  overlapped,
                  file.device,
                  std::nullopt,
                  true,
                  output,
                  outputLength,
                  Transfer::Read(std::move(answer)),
                  nowMs_ + pendMs,
                  served ? 0 : t_lastError};
  MarkPending(*overlapped);
  pending_.push_back(std::move(pending));
  return Fail(ERROR_IO_PENDING);
}

void EmulatedDriver::MarkPending(OVERLAPPED& overlapped) {
  // As the kernel does when it takes an overlapped request: pending, event not signalled.
  overlapped.Internal = kStatusPending;
  overlapped.InternalHigh = 0;
  if (const auto event = events_.find(Key(overlapped.hEvent)); event != events_.end()) {
    event->second.signalled = false;
  }
}

// The result is stored before the event is signalled. An `hEvent` that isn't one of this driver's
// open events is passed over, and the record alone tells the outcome.
void EmulatedDriver::Record(OVERLAPPED& overlapped, DWORD error, DWORD count) {
  // The record keeps the Win32 error in place of the kernel's status; only this driver reads
  // it back, in GetOverlappedResult.
  overlapped.Internal = error == 0 ? kStatusSuccess : error;
  overlapped.InternalHigh = count;
  if (const auto event = events_.find(Key(overlapped.hEvent)); event != events_.end()) {
    event->second.signalled = true;
  }
}

BOOL EmulatedDriver::Control(std::uintptr_t handle, const File& file, UsbDevice& device, DWORD code,
                             const std::uint8_t* input, DWORD inputLength, std::uint8_t* output,
                             DWORD outputLength, LPDWORD returned, LPOVERLAPPED overlapped,
                             std::uint32_t pendMs) {
  if (code == IOCTL_UDRV_READ_PIPE || code == IOCTL_UDRV_WRITE_PIPE) {
    // A transfer's input starts with the pipe number in four bytes, low byte first.
    if (inputLength < 4) return Fail(ERROR_INVALID_PARAMETER);
    return StartTransfer(handle, file, device, code, Le32(input), output, outputLength, returned,
                         overlapped, pendMs);
  }
  // Done at once; with a record, its outcome goes there too.
  DWORD count = 0;
  const BOOL done = Serve(file, device, code, input, inputLength, output, outputLength, &count);
  if (returned != nullptr) *returned = count;
  // A request that fails at once signals its event as well, so a caller that waits on it in any
  // case gets through.
  if (overlapped != nullptr) Record(*overlapped, done ? 0 : t_lastError, count);
  return done;
}

// Answers a non-pipe request on the spot. On failure it leaves `returned` alone, so both callers
// start their count at 0.
BOOL EmulatedDriver::Serve(const File& file, UsbDevice& device, DWORD code,
                           const std::uint8_t* input, DWORD inputLength, std::uint8_t* output,
                           DWORD outputLength, LPDWORD returned) {
  // Every code but the two descriptor requests' and the device reset names a pipe or device.
  const bool needsIndex = code != IOCTL_UDRV_GET_DEVICE_DESCRIPTOR &&
                          code != IOCTL_UDRV_GET_STRING_DESCRIPTOR &&
                          code != IOCTL_UDRV_RESET_DEVICE && code != IOCTL_UDRV_DEVICE_REQUEST;
  if (needsIndex && inputLength < 4) return Fail(ERROR_INVALID_PARAMETER);
  const std::uint32_t index = needsIndex ? Le32(input) : 0;
  // An answer longer than the buffer is cut and still succeeds; only a device that gives none
  // fails.
  auto answer = [&](const std::optional<std::vector<std::uint8_t>>& bytes) {
    if (!bytes) return Fail(ERROR_GEN_FAILURE);
    const DWORD count = CopyAnswer(*bytes, output, outputLength);
    if (returned != nullptr) *returned = count;
    return TRUE;
  };

  switch (code) {
    case IOCTL_UDRV_GET_DEVICE_DESCRIPTOR:
      return answer(device.DeviceDescriptor());
    case IOCTL_UDRV_GET_STRING_DESCRIPTOR:
      if (inputLength < kStringRequestLength) return Fail(ERROR_INVALID_PARAMETER);
      return answer(
          device.StringDescriptor(input[0], static_cast<std::uint16_t>(input[2] | input[3] << 8)));
    case IOCTL_UDRV_RESET_DEVICE:
      device.Reset();
      return TRUE;
    case IOCTL_UDRV_RESET_PIPE:
      return TRUE;
    case IOCTL_UDRV_ABORT_PIPE:
      // When aborts are ignored the call still reports success, but the transfers stay pending, as
      // if the driver had lost the abort.
      if (!ignoreAborts_) {
        // Matches device and pipe, not the handle, so an abort through one handle also ends
        // transfers started through another.
        EndPending([&](const Pending& p) { return p.device == file.device && p.pipe == index; },
                   ERROR_OPERATION_ABORTED);
      }
      return TRUE;
    case IOCTL_UDRV_DEVICE_REQUEST: {
      if (inputLength < kDevRequestBlockLength) return Fail(ERROR_INVALID_PARAMETER);
      // Direction, type (1 class, else vendor), recipient, -, request, -, value, index.
      ControlSetup setup;
      // Builds the setup packet's first byte: direction in bit 7, type in bits 5 and 6, recipient
      // in the low five. Input 1, 1, 1 gives 0x80 | 0x20 | 0x01 = 0xA1, and 0, 0, 0 gives 0x40.
      setup.requestType = static_cast<std::uint8_t>(
          (input[0] & 1) << 7 | (input[1] == 1 ? 0x20 : 0x40) | (input[2] & 0x1F));
      setup.request = input[4];
      setup.value = static_cast<std::uint16_t>(input[6] | input[7] << 8);
      setup.index = static_cast<std::uint16_t>(input[8] | input[9] << 8);
      const auto moved = device.ControlRequest(setup, {output, outputLength});
      if (!moved) return Fail(ERROR_GEN_FAILURE);
      // The device may report more than the buffer holds; the caller is told at most its own
      // length.
      if (returned != nullptr)
        *returned = static_cast<DWORD>(std::min<std::size_t>(*moved, outputLength));
      return TRUE;
    }
    case IOCTL_UDRV_GET_USB_STATUS: {
      if (outputLength < 4) return Fail(ERROR_INVALID_PARAMETER);
      const std::uint32_t status = usbStatus_[file.device];
      for (int i = 0; i < 4; ++i) output[i] = static_cast<std::uint8_t>(status >> (8 * i));
      if (returned != nullptr) *returned = 4;
      return TRUE;
    }
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
}

BOOL EmulatedDriver::StartTransfer(std::uintptr_t handle, const File& file, UsbDevice& device,
                                   DWORD code, std::uint32_t pipe, std::uint8_t* buffer,
                                   DWORD length, LPDWORD returned, LPOVERLAPPED overlapped,
                                   std::uint32_t pendMs) {
  // The handles are opened for overlapped I/O: a transfer without its record is refused.
  if (overlapped == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const bool read = code == IOCTL_UDRV_READ_PIPE;
  // A device pulled out mid-transfer never sees the request; its removal ends it.
  const bool vanishes = Vanishes(code);
  // The device is asked before the record is touched, so a refused transfer leaves the OVERLAPPED
  // as it was and never enters `pending_`.
  Pending pending{handle,
                  overlapped,
                  file.device,
                  pipe,
                  read,
                  buffer,
                  length,
                  vanishes ? Transfer::Pending()
                  : read   ? device.Read(pipe, length)
                           : device.Write(pipe, {buffer, length}),
                  std::nullopt};
  if (pending.transfer.state == Transfer::State::kRefused) return Fail(ERROR_GEN_FAILURE);

  MarkPending(*overlapped);
  if (pending.transfer.state == Transfer::State::kDone) {
    // Added in 64 bits so that two large delays can't wrap. A device delay of 5 ms and a rule of
    // 20 make the transfer due 25 ms from now.
    const std::uint64_t delayMs = std::uint64_t{pending.transfer.delayMs} + pendMs;
    // No delay at all finishes inside the call: the event is signalled and the count returned
    // without ERROR_IO_PENDING.
    if (delayMs == 0) {
      Complete(pending, 0);
      if (returned != nullptr) *returned = static_cast<DWORD>(overlapped->InternalHigh);
      return TRUE;
    }
    pending.dueMs = nowMs_ + delayMs;
  }
  // A transfer the device left open has no due time, whatever delay a rule gave. It ends only by
  // an abort, a cancel, a close or a removal.
  pending_.push_back(std::move(pending));
  // Has to follow the push, so that the removal finds this request and ends it. The caller still
  // gets ERROR_IO_PENDING and learns of the removal from its record.
  if (vanishes) Unplug(file.device);
  return Fail(ERROR_IO_PENDING);
}

// Doesn't take the request off `pending_`; that is the caller's part. With an error the count is 0
// and the buffer stays untouched.
void EmulatedDriver::Complete(const Pending& pending, DWORD error) {
  DWORD count = 0;
  if (error == 0) {
    count = pending.read
                ? CopyAnswer(pending.transfer.data, pending.buffer, pending.length)
                : static_cast<DWORD>(std::min<std::size_t>(pending.transfer.count, pending.length));
  }
  Record(*pending.overlapped, error, count);
}

template <class Predicate>
void EmulatedDriver::EndPending(Predicate ends, DWORD error) {
  // Stable, so the requests that stay keep the order in which they were made, which decides
  // between equal due times in AdvanceTo.
  const auto first = std::stable_partition(pending_.begin(), pending_.end(),
                                           [&](const Pending& p) { return !ends(p); });
  for (auto p = first; p != pending_.end(); ++p) Complete(*p, error);
  pending_.erase(first, pending_.end());
}

void EmulatedDriver::AdvanceTo(std::uint64_t ms) {
  // Transfers come due in the order of their times, each at its own time.
  for (;;) {
    // Requests without a due time sort last, and the loop stops once only those are left. Of equal
    // times the first one queued wins. From 0 with requests due at 30 and 10, AdvanceTo(20)
    // completes the one at 10 and ends with the clock at 20.
    const auto next =
        std::min_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
          return a.dueMs.value_or(UINT64_MAX) < b.dueMs.value_or(UINT64_MAX);
        });
    if (next == pending_.end() || !next->dueMs || *next->dueMs > ms) break;
    nowMs_ = std::max(nowMs_, *next->dueMs);
    // Moved out first, because the erase destroys the element that Complete still needs.
    const Pending done = std::move(*next);
    pending_.erase(next);
    Complete(done, done.error);
  }
  // Never turns the clock back, even when `ms` is already past.
  nowMs_ = std::max(nowMs_, ms);
}

// Several requests may share an event, so the earliest due time counts. Those without one are left
// out, as waiting can't finish them.
std::optional<std::uint64_t> EmulatedDriver::NextDue(HANDLE event) const {
  std::optional<std::uint64_t> due;
  for (const Pending& p : pending_) {
    if (p.overlapped->hEvent == event && p.dueMs && (!due || *p.dueMs < *due)) due = p.dueMs;
  }
  return due;
}

DWORD EmulatedDriver::WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  const auto found = events_.find(Key(handle));
  if (found == events_.end()) {
    Fail(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  if (!found->second.signalled) {
    const auto due = NextDue(handle);
    // Jumps to the due time, not to the end of the timeout. At 100 with a request due at 130, a
    // timeout of 50 returns WAIT_OBJECT_0 at 130, while one of 20 gives WAIT_TIMEOUT at 120.
    if (due && (milliseconds == INFINITE || *due <= nowMs_ + milliseconds)) {
      AdvanceTo(*due);
    } else if (milliseconds == INFINITE) {
      NeverEnds("WaitForSingleObject");
    } else {
      AdvanceTo(nowMs_ + milliseconds);
      return WAIT_TIMEOUT;
    }
  }
  Event& event = events_.at(Key(handle));
  // An auto-reset event lets one wait through and is then cleared; a manual one stays signalled
  // until ResetEvent or the next request that uses it.
  if (!event.manualReset) event.signalled = false;
  return WAIT_OBJECT_0;
}

// A null `overlapped` ends every request on the handle. They complete at once, at the current
// time, with ERROR_OPERATION_ABORTED in their records.
BOOL EmulatedDriver::CancelIoEx(HANDLE handle, LPOVERLAPPED overlapped) {
  const std::uintptr_t key = Key(handle);
  if (files_.find(key) == files_.end()) return Fail(ERROR_INVALID_HANDLE);
  // Noted even when nothing turns out to be pending, so attempts to cancel can be checked as well.
  cancelsAtMs_.push_back(nowMs_);
  const std::size_t before = pending_.size();
  EndPending(
      [&](const Pending& p) {
        return p.handle == key && (overlapped == nullptr || p.overlapped == overlapped);
      },
      ERROR_OPERATION_ABORTED);
  return pending_.size() != before ? TRUE : Fail(ERROR_NOT_FOUND);
}

BOOL EmulatedDriver::GetOverlappedResult(HANDLE handle, LPOVERLAPPED overlapped,
                                         LPDWORD transferred, BOOL wait) {
  if (files_.find(Key(handle)) == files_.end()) return Fail(ERROR_INVALID_HANDLE);
  // Found by the record's address alone, so one OVERLAPPED must not serve two requests at the same
  // time.
  const auto pending =
      std::find_if(pending_.begin(), pending_.end(),
                   [overlapped](const Pending& p) { return p.overlapped == overlapped; });
  if (pending != pending_.end()) {
    if (wait == FALSE) return Fail(ERROR_IO_INCOMPLETE);
    if (!pending->dueMs) NeverEnds("GetOverlappedResult");
    // Other requests due by then complete too. `pending` is invalid afterwards, so the result is
    // read from the record.
    AdvanceTo(*pending->dueMs);
  }
  *transferred = static_cast<DWORD>(overlapped->InternalHigh);
  // Record stored a Win32 error here, so it can be passed on without translating a kernel status.
  if (overlapped->Internal != kStatusSuccess) return Fail(static_cast<DWORD>(overlapped->Internal));
  return TRUE;
}

}  // namespace sim
