#pragma once
// The customers of the town's street and what they ask for: the room table,
// the add-ons each species wears, `update_costumers` (run first in every
// build of the town) and the speech bubble that shows one wanted mini-game.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/lib_object.h"

namespace duster {

struct RoomDef {
  std::string room;                    // "attic"...; the scene is "game_" + room
  std::vector<std::string> minigames;  // in the order of the room's areas
};
// `rooms_def`: rows 1..7 (index 0 is unused, so a room_id indexes it).
const std::array<RoomDef, 8>& rooms_def();
// The scene of a room: "game_" followed by its name; "" for a bad id.
std::string room_scene(int room_id);
// Species in draw order: "cow", "panda", "elephant".
const std::vector<std::string>& costumer_species();
// `costumer_addons` of a species, in draw order (empty for an unknown one).
const std::vector<std::string>& costumer_addons(const std::string& species);

// Marks the customer just served as done, drops the ones served before and
// adds new customers until there are three. Returns the record that
// `costumers[current_costumer]` named when it began, or nothing.
std::optional<Costumer> update_costumers(App& app);

// The speech bubble over a waiting customer.
class Bubble : public Object {
 public:
  explicit Bubble(App& app) : Object(app, false, 0, 0) {}
  std::string room;  // the room name of its row
};
using BubblePtr = std::shared_ptr<Bubble>;

// new_bubble: the bubble at (x, y) with the sign of one of `minigames`
// (drawn at random) of room `room_id`.
BubblePtr new_bubble(App& app, double x, double y, int room_id, const std::vector<int>& minigames);

}  // namespace duster
