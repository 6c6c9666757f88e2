// What the resource generator made, as its index lists it: one record per
// manifest line (path, where, recipe, size in points, files).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace restest {

inline std::filesystem::path res_dir() { return DUSTER_RESOURCE_DIR; }

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The generator's index; an empty array when the resources were not made.
inline nlohmann::json index() {
  auto text = read_file(res_dir() / ".index.json");
  auto j = nlohmann::json::parse(text, nullptr, false);
  return j.is_array() ? j : nlohmann::json::array();
}

}  // namespace restest
