#pragma once
// Which kind a file given without a choice of kind (a drop, the command line) is by its name.
#include <optional>
#include <string_view>

#include "engine/upload_session.h"

namespace lumetra {

// A name ending in ".oph" (any case) is a header, refused as one when its content is not;
// any other name leaves the kind to the content.
std::optional<HeldFile> KindByName(std::wstring_view path);

}  // namespace lumetra
