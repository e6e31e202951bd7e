#pragma once
// What a virtual projector is (its model) and what it keeps between power cycles (its state).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Addresses travel as 24 bits: the flash lies below this.
inline constexpr std::uint32_t kAddressSpace = 0x01000000;

// Erase block i reaches from blockStarts[i] up to blockStarts[i + 1]; the last one up to end.
struct FlashLayout {
  std::vector<std::uint32_t> blockStarts;
  std::uint32_t end = 0;
  friend bool operator==(const FlashLayout&, const FlashLayout&) = default;
};

struct ProjectorModel {
  std::u16string product;         // USB product string (printable ASCII, at most 126 characters)
  std::u16string serial;          // USB serial-number string (the same)
  std::uint32_t logoAddress = 0;  // its answer to the logo address query (24 bits travel)
  FlashLayout layout;
  friend bool operator==(const ProjectorModel&, const ProjectorModel&) = default;
};

// The model's strings as the tools take and show them: printable ASCII, one byte a unit.
std::u16string WidenAscii(std::string_view ascii);
std::string NarrowAscii(std::u16string_view text);

// The sample model: "ORVEL LX-8100 Projector", four 64 KiB blocks from 0x00100000.
ProjectorModel SampleModel();

// What a projector keeps between power cycles.
struct ProjectorState {
  ProjectorModel model;
  std::vector<std::uint8_t> flash;  // the bytes of [blockStarts[0], end)
  bool committed = false;           // a finalized logo lies at the logo address
  std::uint32_t logoLength = 0;     // the length of the data transfer that was finalized
  friend bool operator==(const ProjectorState&, const ProjectorState&) = default;
};

// A projector of the model whose flash has never been erased for a logo: every byte is 0,
// so programming without erasing first is caught.
ProjectorState FreshState(ProjectorModel model);

// Why a model cannot be a projector (empty when it can): strings too long or not printable
// ASCII, no blocks, blocks not ascending, end not above the last block start.
std::string CheckModel(const ProjectorModel& model);

}  // namespace sim
