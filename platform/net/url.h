#pragma once
// Texts that go into an address.
#include <string>
#include <string_view>

namespace pf {

// Percent-encodes everything but letters, digits and "-._~", so that any
// text (a blank, a line break, "&", "#") reads back as itself in a query.
std::string percent_encode(std::string_view value);

}  // namespace pf
