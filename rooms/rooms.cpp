#include "rooms/rooms.h"

#include "rooms/room_scene.h"

namespace duster {

// One line per room, each registering its RoomDef over the stand-in.
void register_rooms(App& app) { (void)app; }

}  // namespace duster
