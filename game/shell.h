#pragma once
// The game shell's part of start-up: the progress store and the scenes.
//
//   StartupHooks hooks;
//   hooks.load_stats = load_stats;
//   hooks.register_scenes = register_scenes;
//   Startup(app, hooks).launch();
//
// Until the menu and the town are built, register_scenes registers plain
// stand-ins under their names: a "menu" whose play button leads to
// "game_town", and a "game_town" that carries the interface with the town
// toolbar (home to the menu, album to "game_album"). A module that brings
// the real scene registers it afterwards under the same name, which
// replaces the stand-in.
namespace duster {

class App;

// Loads the progress store and publishes it as `app.stats`.
void load_stats(App& app);
// Registers "game_album" and the stand-ins "menu" and "game_town".
void register_scenes(App& app);

}  // namespace duster
