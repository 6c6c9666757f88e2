#pragma once
// Helpers for the loose records (settings, session, server answers, bus
// payloads), which are nlohmann::json values, read the way the scripting
// engines read their tables.
//
// - truthy: only null (an absent value) and false are false; every other
//   value is true, the number 0, the empty text and the text "false"
//   included (the scripting rule, not the browser one).
// - to_number: a number as it is, or a text that reads whole as a decimal
//   number (blanks around it allowed, "+" or "-" sign, fraction, exponent;
//   no hexadecimal, no inf or nan); anything else is nothing.
// - number_text: a number written with at most 14 significant digits, in
//   the shortest form: 3 -> "3", 0.5 -> "0.5", 569.5 -> "569.5",
//   1e20 -> "1e+20", 1/3 -> "0.33333333333333"; "inf", "-inf", "nan".
// - to_text: any value as text: texts as they are, numbers by number_text,
//   "true" and "false", null as "nil", records and lists as compact JSON.
// - parse_json: never throws; nothing for text that is not JSON, and
//   nothing for JSON nested deeper than kMaxJsonDepth arrays and records:
//   copying, comparing or writing a value walks it recursively, so a file
//   or an answer nested ten thousand deep would overflow the stack. It is
//   the one parse of the game and the platform: every text from outside
//   (server answers, cached copies, state files, resources) goes through
//   it, so no walk of a parsed value goes deeper than that. A test fails if
//   the library's own parse is called anywhere else.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pf {

using Json = nlohmann::json;

// False only for null and false.
bool truthy(const Json& value);
// truthy(record[key]); false when `record` is not a record or lacks the key.
bool truthy(const Json& record, std::string_view key);

// The value as a number: numbers, and texts that read as one.
std::optional<double> to_number(const Json& value);
// A text that reads whole as a decimal number.
std::optional<double> parse_number(std::string_view text);

// At most 14 significant digits, shortest form (see above).
std::string number_text(double value);
// Any value as text (see above).
std::string to_text(const Json& value);

// Deepest nesting of parsed values (a record or list counts one level).
inline constexpr int kMaxJsonDepth = 64;

// How deep the arrays and records of a JSON text nest (texts inside strings
// do not count, nor closers with nothing open); counting stops just past
// `limit`. Any text, of any length and bytes.
int json_text_depth(std::string_view text, int limit = kMaxJsonDepth);

// The JSON value of `text`, or nothing when it does not parse, nests too
// deep or cannot be held in memory; `why` (when given) then says which, for
// the caller's debug line ("not JSON: error at byte 12", "nested deeper than
// 64 levels"): a reason of a few words that never quotes the text.
std::optional<Json> parse_json(std::string_view text, std::string* why = nullptr);

}  // namespace pf
