#include "app/wiring.h"

namespace duster {

StartupHooks game_startup_hooks() {
  StartupHooks hooks;  // the core's stand-ins until the game shell lands
  return hooks;
}

}  // namespace duster
