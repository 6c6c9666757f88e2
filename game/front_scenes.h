#pragma once
// The game's front door and street: registers the scenes "menu",
// "game_town" and the room stand-ins, and gives the interface its daily
// bonus. Call it after the shell's register_scenes, whose stand-ins for
// "menu" and "game_town" it replaces.
#include "game/game_town.h"

namespace duster {

// Unset services get stand-ins: a more-games button that shows and does
// nothing, a notification start that only clears
// `notifications_init_blocked`; the rest do nothing.
void register_front_scenes(App& app, FrontServices services = {});

}  // namespace duster
