#pragma once
// Base64 as in RFC 4648: the standard alphabet, "=" padding, no line breaks.
// The decoder takes only what the encoder writes: a length that is a
// multiple of 4, alphabet characters, at most two "=" at the very end, and
// no blanks or line breaks; anything else is nothing.
#include <optional>
#include <string>
#include <string_view>

namespace pf {

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace pf
