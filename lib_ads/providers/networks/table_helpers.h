#pragma once
// Small helpers the network tables share.
#include <cstdlib>
#include <optional>
#include <string>

#include "core/app.h"
#include "lib_ads/providers/adapter.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"

namespace duster::tables {

using J = pf::Json;

// The field of a parameter record, or null.
inline J F(const J& params, const char* key) { return NetworkAdapter::field(params, key); }

// A setting that is set and not false.
inline bool on(const NetworkAdapter& a, const char* key) {
  const J v = a.setting(key);
  return !v.is_null() && !(v.is_boolean() && !v.get<bool>());
}

// A number from a number or a numeric text (as hooks give sizes); nothing
// otherwise.
inline std::optional<double> number(const J& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (!s.empty() && end && *end == '\0') return d;
  }
  return std::nullopt;
}

// The visible width: the content width less the horizontal screen origin on
// both sides (the default width of a banner that fills the screen).
inline double visible_width(const NetworkAdapter& a) {
  const auto& d = a.app().rt.display();
  return d.contentWidth() - 2 * d.screenOriginX();
}

inline J or_default(const J& v, J fallback) { return v.is_null() ? fallback : v; }

// The arguments of a call that takes one field of the hook, or none when the
// hook has no such field.
inline J one_or_none(const J& params, const char* key) {
  const J v = F(params, key);
  return v.is_null() ? J::array() : J::array({v});
}

// One mapping row; `cache` for the rows that write the rewarded cache.
inline MappingRow row(std::string type, std::string status, std::string event, std::string action,
                      std::optional<bool> success, bool info, std::string log,
                      std::optional<bool> cache = std::nullopt) {
  return {std::move(type), std::move(status), std::move(event), std::move(action), success, info, std::move(log),
          cache, nullptr};
}

}  // namespace duster::tables
