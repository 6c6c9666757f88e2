#pragma once
// Whether a named sound of the app's audio service plays on some channel.
#include <string>

#include "core/app.h"
#include "core/sounds.h"
#include "platform/audio/audio.h"
#include "platform/runtime/runtime.h"

namespace duster {

inline bool sound_playing(App& app, const std::string& name) {
  auto s = app.sounds ? app.sounds->loaded(name) : nullptr;
  for (int ch = 1; s && ch <= pf::Audio::kChannels; ++ch)
    if (app.rt.audio().channel_sound(ch) == s && app.rt.audio().is_playing(ch)) return true;
  return false;
}

}  // namespace duster
