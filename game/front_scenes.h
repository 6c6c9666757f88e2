#pragma once
// The game's front door and street: registers the scenes "menu",
// "game_town" and the room stand-ins, and gives the interface its daily
// bonus. Call it after the shell's register_scenes, whose stand-ins for
// "menu" and "game_town" it replaces.
#include "game/game_town.h"

namespace duster {

void register_front_scenes(App& app, FrontServices services = {});

}  // namespace duster
