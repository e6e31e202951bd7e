/*
 * Builds projector models and blank states, and decides whether a model describes a possible
 * projector. FreshState does not call CheckModel: a layout without room gets an empty flash
 * instead of an error. CheckModel returns the reason for the first rule broken.
 */
#include "sim/projector_model.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "sim/sample_projector.h"

namespace sim {
namespace {

// Two header bytes and two bytes a character: 126 characters make 254, while 127 would make 256.
constexpr std::size_t kMaxStringChars = 126;  // a string descriptor's length is one byte

bool IsPrintableAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

// A byte from 0x80 up becomes a unit outside printable ASCII whether char is signed or not, so
// CheckModel still refuses it.
std::u16string WidenAscii(std::string_view ascii) {
  return {ascii.begin(), ascii.end()};
}

// Keeps only the low byte of each unit, so the text is preserved only if it is ASCII.
std::string NarrowAscii(std::u16string_view text) {
  std::string ascii;
  for (char16_t unit : text) ascii.push_back(static_cast<char>(unit));
  return ascii;
}

ProjectorModel SampleModel() {
  return {std::u16string(sample::kProduct),
          std::u16string(sample::kSerial),
          sample::kLogoAddress,
          {{sample::kBlockStarts.begin(), sample::kBlockStarts.end()}, sample::kEndAddress}};
}

ProjectorState FreshState(ProjectorModel model) {
  ProjectorState state{std::move(model), {}, false, 0};
  const FlashLayout& layout = state.model.layout;
  // Without this test an end below the first start would wrap around to a huge unsigned size.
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
  // Finds a start that is not below its successor, so equal neighbours are refused as well.
  if (std::adjacent_find(starts.begin(), starts.end(), std::greater_equal<>()) != starts.end()) {
    return "block starts must ascend";
  }
  if (model.layout.end <= starts.back()) return "the end must lie above the last block start";
  // The end is exclusive, so exactly 0x1000000 is allowed.
  if (model.layout.end > kAddressSpace) return "the flash must lie below 0x1000000";
  return {};
}

}  // namespace sim
