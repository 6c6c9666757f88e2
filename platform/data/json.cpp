#include "platform/data/json.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace pf {

bool truthy(const Json& value) { return !value.is_null() && !(value.is_boolean() && !value.get<bool>()); }

bool truthy(const Json& record, std::string_view key) {
  if (!record.is_object()) return false;
  auto it = record.find(key);
  return it != record.end() && truthy(*it);
}

std::optional<double> parse_number(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars would also take "inf", "nan" and a second sign: only digits
  // or a point may start the number itself.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
    return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<double> to_number(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return parse_number(value.get_ref<const std::string&>());
  return std::nullopt;
}

std::string number_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 14);
  return std::string(buf, ec == std::errc() ? end : buf);
}

std::string to_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "nil";
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::string: return value.get<std::string>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return number_text(value.get<double>());
    default: return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

int json_text_depth(std::string_view text, int limit) {
  // Counted in 64 bits: no text a process can hold overflows it, whatever
  // `limit` is.
  int64_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (const char ch : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (ch == '\\') escaped = true;
      else if (ch == '"') in_string = false;
    } else if (ch == '"') {
      in_string = true;
    } else if (ch == '[' || ch == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) break;
    } else if ((ch == ']' || ch == '}') && depth > 0) {
      // A closer with nothing open is no JSON; it must not lower the count
      // of what opens after it.
      --depth;
    }
  }
  return static_cast<int>(std::min<int64_t>(deepest, std::numeric_limits<int>::max()));
}

std::optional<Json> parse_json(std::string_view text, std::string* why) {
  // The parser itself keeps its stack on the heap; the limit is for what
  // is done with the value afterwards.
  auto refuse = [&](std::string reason) -> std::optional<Json> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (json_text_depth(text) > kMaxJsonDepth)
    return refuse("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  // The library's messages quote the text they stopped at, which can be
  // any size and any bytes: the reason says where, never what.
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    return refuse("not JSON: error at byte " + std::to_string(e.byte));
  } catch (const Json::out_of_range&) {
    return refuse("not JSON: a number out of range");
  } catch (const Json::exception&) {
    return refuse("not JSON");
  } catch (const std::bad_alloc&) {
    return refuse("too large to hold (" + std::to_string(text.size()) + " bytes)");
  }
}

}  // namespace pf
