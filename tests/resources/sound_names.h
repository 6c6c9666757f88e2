// The names sounds can be played by: every made sound file in "sfx/" and
// every name that its manifest line serves (a name whose file differs).
#pragma once

#include <set>
#include <string>

#include "tests/resources/index.h"

namespace restest {

inline std::set<std::string> sound_names(const std::set<std::string>& made) {
  std::set<std::string> out;
  for (auto& f : made)
    if (f.rfind("sfx/", 0) == 0 && f.size() > 8 && f.compare(f.size() - 4, 4, ".ogg") == 0)
      out.insert(f.substr(4, f.size() - 8));
  for (auto& e : index())
    if (e.contains("serves"))
      for (auto& n : e["serves"]) out.insert(n.get<std::string>());
  return out;
}

// A sound name, or the stem of a voice set ("f_hello" for "f_hello_01").
inline bool is_sound_or_set(const std::set<std::string>& sounds, const std::string& name) {
  if (sounds.count(name)) return true;
  auto it = sounds.lower_bound(name + "_");
  return it != sounds.end() && it->rfind(name + "_", 0) == 0;
}

}  // namespace restest
