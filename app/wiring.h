#pragma once
// How the whole game meets at start-up: the hooks that bring in the parts
// beyond the core (the game shell's scenes and progress store, and the
// services as they are built). main.cpp and the end-to-end tests start the
// game through these.
#include "core/startup.h"

namespace duster {

StartupHooks game_startup_hooks();

}  // namespace duster
