#include "rooms/rooms.h"

#include "rooms/bathroom/game_bathroom.h"
#include "rooms/room_scene.h"

namespace duster {

// One line per room, each registering its RoomDef over the stand-in.
void register_rooms(App& app) {
  (void)app;
  register_room(app, game_bathroom_def());
}

}  // namespace duster
