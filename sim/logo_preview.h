#pragma once
// What a projector would show at power-on: the logo finalized in its flash.
#include <optional>

#include "logo/logo_decoder.h"
#include "sim/projector_model.h"

namespace sim {

// The finalized logo at the logo address, decoded; nothing when none is finalized there.
std::optional<lumetra::DecodedLogo> DecodeLogo(const ProjectorState& state);

}  // namespace sim
