#pragma once
// stb_image's short failure codes ("bad huffman code") in words a user can act on.
#include <string>
#include <string_view>

namespace lumetra::picture {

// `format` names the file's kind ("PNG"), `code` is stbi_failure_reason().
std::string StbReasonInWords(std::string_view format, std::string_view code);

}  // namespace lumetra::picture
