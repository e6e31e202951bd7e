#pragma once
// Fits a logo picture into a room: the picture of runs whose logo data fits the room and that
// lies closest to the picture, as squared error in RGB. Rows that are alike share where their
// runs start and end, so what is smooth or flat from row to row stays so.
#include <cstdint>
#include <optional>

#include "picture/logo_geometry.h"
#include "logo/picture.h"

namespace lumetra::picture {

struct FitResult {
  Picture picture;  // the fitted picture, or the picture itself when it fits unreduced
  std::uint32_t encodedSize = 0;
  std::uint32_t unreducedSize = 0;  // of the picture itself
  bool fits = false;                // encodedSize <= room; else encodedSize is the least possible
  bool reduced = false;             // picture differs from the input
  std::uint64_t squaredError = 0;   // summed over the pixels' three channels
  bool sharedRows = false;          // some rows shared their runs
};

// Whether rows that are alike share their runs. Sharing keeps what is smooth from row to row
// free of streaks where the room is tight; where it leaves detail to spare, runs of single
// rows follow a glow's round contours more closely.
enum class RowSharing : std::uint8_t { kAlikeRows, kSingleRows };

// Groups neighbouring rows that are alike (no grain, no edge that moves between them) into bands
// that share one set of runs, each row keeping its own rounded mean colour in each run, unless
// `rows` is kSingleRows, when each row is a band of its own. Then merges neighbouring runs,
// always the merge that adds the least squared error for each word it saves, until the logo
// data fits; then moves run boundaries while that lowers the error without costing words.
// Deterministic. When even one colour a row does not fit, `fits` is false and the picture is
// left as it was. Nothing when memory runs out. The bands are fitted on up to `threads`
// threads (0: as many as help); the result is the same for any number.
std::optional<FitResult> FitToRoom(const Picture& picture, std::uint32_t room,
                                   std::uint32_t threads = 0,
                                   RowSharing rows = RowSharing::kAlikeRows);

}  // namespace lumetra::picture
