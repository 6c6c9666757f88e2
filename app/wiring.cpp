#include "app/wiring.h"

#include "game/front_scenes.h"
#include "game/shell.h"
#include "rooms/rooms.h"

namespace duster {

StartupHooks game_startup_hooks() {
  StartupHooks hooks;
  hooks.load_stats = load_stats;
  hooks.register_scenes = [](App& app) {
    register_scenes(app);
    register_front_scenes(app);
    register_rooms(app);
  };
  return hooks;
}

}  // namespace duster
