/*
 * Turns a JSON table into one run of text entries and back, and keeps that text in storage. Save
 * encodes and writes; Load reads, checks the whole text with well_formed_key_values and only then
 * decodes. The text records no types, so value_of works them out again from how each value reads.
 */
#include "core/load_save.h"

#include <cmath>

#include "core/app.h"
#include "core/text.h"
#include "platform/data/json.h"
#include "platform/runtime/runtime.h"

namespace duster {

using pf::Json;

namespace {
bool scalar(const Json& v) { return v.is_primitive() && !v.is_null(); }
}  // namespace

// Null counts as a value the format cannot hold and is listed in `skipped`; an empty nested table
// writes nothing and is not listed. {"a": 1, "b": {"c": true}} gives "a<=>1~b:c<=>true~".
std::string encode_key_values(const Json& table, std::string* skipped) {
  std::string out;
  auto skip = [&](const std::string& key) {
    if (skipped) skipped->append(skipped->empty() ? "" : ", ").append(key);
  };
  if (!table.is_object()) return out;
  for (const auto& [key, value] : table.items()) {
    if (scalar(value)) {
      out.append(key).append("<=>").append(pf::to_text(value)).append("~");
    } else if (value.is_object()) {
      for (const auto& [inner, v] : value.items()) {
        if (scalar(v))
          out.append(key).append(":").append(inner).append("<=>").append(pf::to_text(v)).append("~");
        else
          skip(key + ":" + inner);
      }
    } else {
      skip(key);
    }
  }
  return out;
}

namespace {
Json value_of(const std::string& text) {
  if (text == "true") return true;
  if (text == "false") return false;
  if (auto n = pf::parse_number(text)) {
    // Whole numbers become integers below 9.0e15, a bound under 2^53, up to which a double holds
    // each integer exactly: "12" gives the integer 12, "0.5" stays a double.
    if (std::trunc(*n) == *n && std::fabs(*n) < 9.0e15) return static_cast<int64_t>(*n);
    return *n;
  }
  return text;
}
}  // namespace

Json decode_key_values(std::string_view text) {
  Json result = Json::object();
  for (const auto& piece : split(text, "~")) {
    if (piece.find(':') != std::string::npos) {
      auto parts = split(piece, ":");
      if (parts.size() < 2) continue;
      auto kv = split(parts[1], "<=>");
      if (kv.size() < 2) continue;
      Json& inner = result[parts[0]];
      // A plain value already stored under the outer key gives way to a table; a repeated key
      // keeps its last value.
      if (!inner.is_object()) inner = Json::object();
      inner[kv[0]] = value_of(kv[1]);
    } else {
      auto kv = split(piece, "<=>");
      if (kv.size() < 2) continue;
      result[kv[0]] = value_of(kv[1]);
    }
  }
  return result;
}

bool LoadSave::Save(const Json& table, const std::string& name) {
  std::string skipped;
  std::string text = encode_key_values(table, &skipped);
  if (!skipped.empty()) app_.rt.log().debug("LOAD_SAVE", "not saved (nested too deep): " + skipped);
  return app_.rt.storage().write(name, text, true);
}

bool well_formed_key_values(std::string_view text) {
  if (text.empty()) return true;
  // Each entry ends in "~", so a text cut off inside its last entry fails here.
  if (text.back() != '~' || text.find('\0') != std::string_view::npos) return false;
  for (const auto& piece : split(text, "~")) {
    const size_t arrow = piece.find("<=>");
    if (arrow == std::string::npos || arrow == 0) return false;
  }
  return true;
}

// Failure is the JSON value false, not an empty table; an empty file is well formed and gives an
// empty table.
Json LoadSave::Load(const std::string& name, pf::Folder folder) {
  auto& storage = app_.rt.storage();
  auto text = storage.read(name, folder);
  if (!text) {
    app_.rt.log().always("No data to load yet.");
    return false;
  }
  if (!well_formed_key_values(*text)) {
    // Whatever it held is kept aside rather than half read and later
    // overwritten.
    if (folder == pf::Folder::documents) storage.move_aside(name, "not key-value entries", "no saved entries");
    else app_.rt.log().debug("LOAD_SAVE", name + " holds no key-value entries");
    return false;
  }
  return decode_key_values(*text);
}

}  // namespace duster
