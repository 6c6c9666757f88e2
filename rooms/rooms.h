#pragma once
// Every built room scene, registered over the shell's stand-ins.
namespace duster {

class App;

// Registers the room scenes that are built; app/wiring.cpp calls it after
// the front scenes (whose stand-ins it replaces).
void register_rooms(App& app);

}  // namespace duster
