#pragma once
// Small text helpers shared by the core: the string split of the key-value
// format and cutting on UTF-8 boundaries.
#include <string>
#include <string_view>
#include <vector>

namespace duster {

// Splits `text` at every literal occurrence of `sep` (a blank when empty).
// An empty first piece (text starting with the separator) is dropped, inner
// empty pieces stay, and the rest after the last separator is kept when it is
// not empty: "a~b~" -> a, b; "~a~~b" -> a, "", b; "" -> nothing.
std::vector<std::string> split(std::string_view text, std::string_view sep = " ");

// The longest prefix of `text` of at most `max_bytes` bytes that does not
// end inside a UTF-8 character.
std::string cut_utf8(std::string_view text, size_t max_bytes);

// `text` without its last UTF-8 character ("" stays "").
std::string drop_last_utf8(std::string_view text);

}  // namespace duster
