#pragma once
// `sounds`: the one service through which the game plays its effects, the
// characters' voices and the background music.
//
// It owns the sound definitions (`sounds_def`: file and volume per name),
// the voice sets that character animations fire (`event_sounds`), the
// player's two switches (copied from the session, written back by the
// toggles) and the channel of the current music. Channels 1 and 2 are kept
// out of the free-channel search. Effects play only while the sound switch
// is exactly true; the music is paused only while the music switch is
// exactly false.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/runtime/event_bus.h"

namespace duster {

class App;

struct SoundDef {
  std::string filename;  // "sfx/" + file + extension
  double volume = 1;
};

// Every sound the game names, in order (231 names).
const std::vector<std::string>& sound_names();
// The definitions for a store: ".caf" files for "itunes" or the simulator,
// ".ogg" otherwise.
std::map<std::string, SoundDef> make_sounds_def(const std::string& extension);
// The voice sets by event name.
const std::map<std::string, std::vector<std::string>>& event_sound_sets();

// Play options beyond the channel and the loop count.
struct SoundExtra {
  std::optional<double> fade_in_ms;
  std::function<void(int channel, bool completed)> on_complete;
};

class Sounds {
 public:
  // Reads the switches from the session and loads every sound.
  explicit Sounds(App& app);
  ~Sounds();

  std::map<std::string, SoundDef> sounds_def;
  std::map<std::string, pf::SoundPtr> sounds;  // loaded, by name
  std::map<std::string, int> channels;         // "bgMusic"
  const std::map<std::string, std::vector<std::string>>& event_sounds;
  bool sound_on = false;  // the sound switch
  std::optional<bool> music_on;  // the music switch (unset counts as on)

  // Plays a defined sound (or "button_sound"). Returns the channel played
  // on; 0 when no channel was free; the channel argument (nullopt when none)
  // when nothing played.
  std::optional<int> play_sound(const std::string& name, std::optional<double> volume = std::nullopt, int loops = 0,
                                std::optional<int> channel = std::nullopt, SoundExtra extra = {});
  // One clip of the event's voice set; unless free_channel, on `channel`
  // (32 by default), which is stopped first. Nothing for an unknown event.
  std::optional<int> play_event_sound(const std::string& event, bool free_channel, std::optional<int> channel = std::nullopt,
                                      std::optional<double> volume = std::nullopt);
  // Starts looping music with a 3000 ms fade-in; the previous music fades
  // out over 1000 ms. Returns the channel found.
  int bgMusic(const std::string& name = "bg_music", double volume = 1);
  // The generic button sound on a free channel; nullopt while the sound
  // switch is off.
  std::optional<int> buttonSound(double volume = 1);
  // Switches from a toggle's state; stored in the session and saved.
  bool toggleSound(bool state);
  bool toggleMusic(bool state);
  // Stops channels from..32, the music's too unless keep_music.
  void stop(int from = 1, bool keep_music = false);
  // Loads a defined sound that is not loaded yet.
  void load_sound(const std::string& name);
  std::optional<int> get_sound_channel(const std::string& key) const;
  // Stops everything and frees every loaded sound; the service plays
  // nothing afterwards (every play answers as if no sound were loaded).
  void destroy();
  bool destroyed() const { return destroyed_; }

  // For the object model: the loaded sound of a name (loading it on first
  // use), or null; and a definition's volume.
  pf::SoundPtr loaded(const std::string& name);
  std::optional<double> def_volume(const std::string& name) const;

 private:
  App& app_;
  pf::Audio& audio_;
  bool destroyed_ = false;
};

}  // namespace duster
