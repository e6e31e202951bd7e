#pragma once
// The emulated projector driver: what the kernel calls of Ovl_u reach when it is not bound to
// kernel32. It serves the paths of devices 0 and 1 with the driver's nine control codes; a
// sim::UsbDevice plugged behind a path answers them. Time is virtual: a wait that would block
// advances the driver's clock instead, so a 10-second time-out costs no real time.
//
// The driver records what reached it so that tests can assert on it. One caller at a time,
// as with the library itself.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/usb_device.h"
#include "usblib/win_types.h"

namespace sim {

class EmulatedDriver {
 public:
  static constexpr std::uint32_t kDevices = 2;
  static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t kEvery = 0;

  // A CreateFileA call, accepted or not.
  struct Open {
    std::string path;
    DWORD access = 0;
    DWORD share = 0;
    DWORD disposition = 0;
    DWORD flags = 0;
    bool accepted = false;
  };

  // A DeviceIoControl call on one of the driver's handles.
  struct Request {
    std::uint32_t device = 0;  // of the handle's path
    std::size_t file = 0;      // the handle, numbered from 0 in the order the driver opened them
    DWORD code = 0;
    std::vector<std::uint8_t> input;
    bool output = false;  // an output buffer was passed
    DWORD outputLength = 0;
    bool overlapped = false;
    std::uint64_t atMs = 0;  // virtual time
  };

  EmulatedDriver() = default;
  EmulatedDriver(const EmulatedDriver&) = delete;
  EmulatedDriver& operator=(const EmulatedDriver&) = delete;
  ~EmulatedDriver();

  // What sits behind "\\.\OrvelU-<device>"; the device must outlive its plugging. With
  // nothing plugged, opening the path fails as it does without the driver.
  void Plug(std::uint32_t device, UsbDevice& usbDevice);
  // Later requests on the path's handles fail; its pending transfers end with that error.
  void Unplug(std::uint32_t device);
  // The device goes away while the occurrence-th request with this control code (counted
  // from 1 over the driver's life) is under way: a pipe transfer is taken and then ends with
  // the device gone, unseen by the device; any other request fails so at once.
  void UnplugDuring(DWORD code, std::size_t occurrence);
  // How many handles on the path may be open at once; further opens are refused.
  void SetOpenLimit(std::uint32_t device, std::size_t opens);
  // Every later request with this control code fails, whatever the device would say.
  void Refuse(DWORD code);
  // Requests with this control code (every one, or only the occurrence-th counted from 1
  // over the driver's life) pend for delayMs of virtual time before they complete with what
  // the device answers; a transfer's own delay comes on top. Taken without an OVERLAPPED
  // record, such a request fails with ERROR_IO_PENDING and its output is never written: the
  // caller cannot learn when it ends.
  void Pend(DWORD code, std::uint32_t delayMs, std::size_t occurrence = kEvery);
  // Abort requests succeed but end nothing: an aborted transfer then ends only when it is
  // cancelled, its handle is closed or its device goes away.
  void IgnoreAborts() { ignoreAborts_ = true; }
  // At most this many events exist at once; CreateEventA fails beyond them.
  void LimitEvents(std::size_t events) { eventLimit_ = events; }
  // The value that IOCTL_UDRV_GET_USB_STATUS reports for the device (0 until set).
  void SetUsbStatus(std::uint32_t device, std::uint32_t status);

  std::uint64_t NowMs() const { return nowMs_; }
  const std::vector<Open>& Opens() const { return opens_; }
  const std::deque<Request>& Requests() const { return requests_; }
  std::vector<Request> RequestsWith(DWORD code) const;
  std::size_t OpenFiles() const { return files_.size(); }
  std::size_t OpenEvents() const { return events_.size(); }
  // The virtual times of the CancelIoEx calls that reached the driver.
  const std::vector<std::uint64_t>& CancelsAtMs() const { return cancelsAtMs_; }

  // The kernel calls, each as ovlu::KernelCalls (usblib/kernel_calls.h) states it.
  HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
  BOOL CloseHandle(HANDLE handle);
  HANDLE CreateEventA(BOOL manualReset, BOOL initialState);
  BOOL ResetEvent(HANDLE event);
  BOOL DeviceIoControl(HANDLE handle, DWORD code, LPVOID input, DWORD inputLength, LPVOID output,
                       DWORD outputLength, LPDWORD returned, LPOVERLAPPED overlapped);
  DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
  BOOL GetOverlappedResult(HANDLE handle, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);
  static DWORD GetLastError();
  BOOL CancelIoEx(HANDLE handle, LPOVERLAPPED overlapped);

 private:
  struct File {
    std::uint32_t device;
    std::size_t number;
  };
  struct Event {
    bool manualReset;
    bool signalled;
  };
  // A request taken but not completed yet: a read or write the device has not answered, or
  // another request that the driver holds back.
  struct Pending {
    std::uintptr_t handle;
    OVERLAPPED* overlapped;
    std::uint32_t device;
    std::optional<std::uint32_t> pipe;  // none: not a transfer, which no abort ends
    bool read;                          // its answer goes into buffer
    std::uint8_t* buffer;
    DWORD length;
    Transfer transfer;
    std::optional<std::uint64_t> dueMs;  // none: only an abort or a cancel ends it
    DWORD error = 0;                     // what it completes with when due
  };
  struct PendRule {
    DWORD code;
    std::uint32_t delayMs;
    std::size_t occurrence;
  };

  HANDLE NewHandle();
  // A request taken now: a transfer starts (pending pendMs more), any other is served.
  BOOL Control(std::uintptr_t handle, const File& file, UsbDevice& device, DWORD code,
               const std::uint8_t* input, DWORD inputLength, std::uint8_t* output,
               DWORD outputLength, LPDWORD returned, LPOVERLAPPED overlapped, std::uint32_t pendMs);
  // The answer to a request that is not a transfer.
  BOOL Serve(const File& file, UsbDevice& device, DWORD code, const std::uint8_t* input,
             DWORD inputLength, std::uint8_t* output, DWORD outputLength, LPDWORD returned);
  BOOL StartTransfer(std::uintptr_t handle, const File& file, UsbDevice& device, DWORD code,
                     std::uint32_t pipe, std::uint8_t* buffer, DWORD length, LPDWORD returned,
                     LPOVERLAPPED overlapped, std::uint32_t pendMs);
  // Serves a request that is not a transfer now and completes it pendMs later.
  BOOL PendControl(std::uintptr_t handle, const File& file, UsbDevice& device, DWORD code,
                   const std::uint8_t* input, DWORD inputLength, std::uint8_t* output,
                   DWORD outputLength, LPOVERLAPPED overlapped, std::uint32_t pendMs);
  // How long the request just recorded pends, if a Pend rule names it.
  std::optional<std::uint32_t> PendsFor(DWORD code) const;
  void MarkPending(OVERLAPPED& overlapped);
  // The request's outcome in its record and its event signalled, as the kernel completes it.
  void Record(OVERLAPPED& overlapped, DWORD error, DWORD count);
  // Completes a transfer with its device's answer, or with the error given.
  void Complete(const Pending& pending, DWORD error);
  template <class Predicate>
  void EndPending(Predicate ends, DWORD error);
  void AdvanceTo(std::uint64_t ms);
  // Whether the request just recorded is the one UnplugDuring named.
  bool Vanishes(DWORD code) const;
  // Whether the request just recorded is the occurrence-th with its code.
  bool IsOccurrence(DWORD code, std::size_t occurrence) const;
  std::optional<std::uint64_t> NextDue(HANDLE event) const;

  std::map<std::uintptr_t, File> files_;
  std::map<std::uintptr_t, Event> events_;
  std::uintptr_t nextHandle_ = 0x1000;
  std::size_t filesOpened_ = 0;
  UsbDevice* devices_[kDevices] = {};
  std::size_t openLimits_[kDevices] = {kUnlimited, kUnlimited};
  std::uint32_t usbStatus_[kDevices] = {};
  std::set<DWORD> refused_;
  std::vector<PendRule> pendRules_;
  bool ignoreAborts_ = false;
  std::size_t eventLimit_ = kUnlimited;
  std::vector<std::uint64_t> cancelsAtMs_;
  struct Removal {
    DWORD code;
    std::size_t occurrence;
  };
  std::optional<Removal> unplugDuring_;
  std::vector<Pending> pending_;
  std::uint64_t nowMs_ = 0;
  std::vector<Open> opens_;
  // A deque: a long upload's log grows without moving what it holds.
  std::deque<Request> requests_;
  std::map<DWORD, std::size_t> requestsByCode_;
};

// The driver that this process's emulated kernel calls reach; null for none, which behaves
// as a machine without the driver.
void InstallDriver(EmulatedDriver* driver);

// Installs a driver for the installation's lifetime.
class DriverInstall {
 public:
  explicit DriverInstall(EmulatedDriver& driver) { InstallDriver(&driver); }
  ~DriverInstall() { InstallDriver(nullptr); }
  DriverInstall(const DriverInstall&) = delete;
  DriverInstall& operator=(const DriverInstall&) = delete;
};

}  // namespace sim
