#pragma once
// Private to sim/: the text of a state directory's projector.ini, read and written through
// one table of its keys.
#include <string>
#include <string_view>

#include "sim/projector_model.h"

namespace sim {

inline constexpr char kIniName[] = "projector.ini";

// The keys of text into state; false with the line and the reason in error. A key given
// twice keeps its last value.
bool ParseIni(std::string_view text, ProjectorState& state, std::string& error);
// Every key of state, in the table's order, under a heading comment.
std::string IniText(const ProjectorState& state);

}  // namespace sim
