/*
 * Gives the front scenes helpers that give way quietly: a missing language table, sound service or
 * popup ends in the fallback, silence or false.
 */
#include "game/front_util.h"

#include "core/app.h"
#include "core/sounds.h"
#include "game/lib_interface.h"

namespace duster {

std::string lang_text(App& app, const char* key, const char* fallback) {
  if (!app.curr_lang || !app.curr_lang->is_object()) return fallback;
  // A missing key yields an empty object, which the next line turns into the fallback, like an
  // entry without text.
  const auto& t = app.curr_lang->value(key, pf::Json::object());
  return t.is_object() && t.value("text", pf::Json()).is_string() ? t["text"].get<std::string>() : fallback;
}

void play_effect(App& app, const std::string& name) {
  if (app.sounds) app.sounds->play_sound(name);
}

bool close_top_popup(Interface& interface) {
  auto popup = interface.top_popup();
  if (!popup) return false;
  if (!interface.release_button(*popup, "button_close")) interface.release_button(*popup, "button_arrow");
  return true;
}

}  // namespace duster
