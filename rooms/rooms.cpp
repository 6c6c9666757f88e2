#include "rooms/rooms.h"

#include "rooms/attic/attic.h"
#include "rooms/bathroom/game_bathroom.h"
#include "rooms/bedroom/game_bedroom.h"
#include "rooms/garden/garden.h"
#include "rooms/garage/game_garage.h"
#include "rooms/livingroom/game_livingroom.h"
#include "rooms/kitchen/kitchen.h"
#include "rooms/room_scene.h"

namespace duster {

// One line per room, each registering its RoomSceneDef over the stand-in.
void register_rooms(App& app) {
  // No room is built at this point: a definition only carries the constructor, which its wrapper
  // runs when the scene is created.
  register_room(app, game_attic_def());
  register_room(app, game_bathroom_def());
  register_room(app, game_bedroom_def());
  register_room(app, game_garden_def());
  register_room(app, game_garage_def());
  register_room(app, game_livingroom_def());
  register_room(app, game_kitchen_def());
}

}  // namespace duster
