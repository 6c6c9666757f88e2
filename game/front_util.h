#pragma once
// Small helpers the menu, the town and the daily bonus share.
#include <string>

namespace duster {

class App;
class Interface;

// The `text` of `key` in the language table, or `fallback` without one.
std::string lang_text(App& app, const char* key, const char* fallback);
// Plays a sound through the audio service, when there is one.
void play_effect(App& app, const std::string& name);
// The back key on a scene's popups: releases the top popup's visible close
// button, else its arrow. False when no popup shows.
bool close_top_popup(Interface& interface);

}  // namespace duster
