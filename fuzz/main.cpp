// The libFuzzer entry points: the target is chosen once from the name the
// binary was started under ("fuzz_json" runs json_text, and so on).
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/targets.h"

namespace {
duster::fuzz::Target chosen = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string name = (*argc > 0) ? (*argv)[0] : "";
  name = name.substr(name.find_last_of('/') + 1);
  for (const auto& t : duster::fuzz::kTargets)
    if (name == std::string("fuzz_") + t.name) chosen = t.run;
  // SDL makes a thread's error buffer at its first error and keeps it: made
  // here, it is not taken for a leak of the first input that fails to decode.
  SDL_SetError("%s", "");
  if (chosen) return 0;
  std::fprintf(stderr, "start this binary through one of its links:\n");
  for (const auto& t : duster::fuzz::kTargets) std::fprintf(stderr, "  fuzz_%-18s %s\n", t.name, t.what);
  std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  chosen({reinterpret_cast<const char*>(data), size});
  return 0;
}
