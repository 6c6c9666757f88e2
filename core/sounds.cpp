/*
 * Loads the game's sound effects and music and plays them on numbered audio channels, where 0
 * stands for no channel. The name list and the alias table give one definition (file and volume)
 * per sound; the constructor loads them all, and a sound that failed to load is tried again when
 * it is next played. Effects, random voice lines and button clicks obey the sound switch, while
 * background music has its own switch and is tracked under "bgMusic" in `channels`. Both switches
 * are stored in the session record, so the session must be loaded before this object is made.
 * After destroy() the play calls do nothing.
 */
#include "core/sounds.h"

#include "core/app.h"
#include "core/utils.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {
constexpr const char* kTag = "SOUNDS";
constexpr int kReserved = 2;
// Voice lines share this channel unless the caller names another, so a new line cuts off the one
// before.
constexpr int kVoiceChannel = 32;

// "kitchen_hammer_", 1, 7 -> kitchen_hammer_01 .. kitchen_hammer_07
void range(std::vector<std::string>& out, const std::string& stem, int from, int to, int digits = 2) {
  // Both ends are included. `digits` is a least width: 7 becomes "07" with two digits and "7" with
  // one, and a longer number is not cut.
  for (int i = from; i <= to; ++i) {
    std::string n = std::to_string(i);
    while (int(n.size()) < digits) n = "0" + n;
    out.push_back(stem + n);
  }
}

// The full list of playable names. A name used elsewhere but absent here gets no definition, so
// load_sound() ignores it and play_sound() logs it as missing.
std::vector<std::string> build_names() {
  std::vector<std::string> v = {"bg_music", "sussess_white_sparkle", "sussess_white_sparkle_01", "show_work",
                                "bubble_speach", "progress_done", "all_on_desk", "next_tool_in", "show_popup",
                                "hide_popup", "daily_popup_coins", "coin_earn", "kitchen_fridge_open",
                                "kitchen_fridge_close", "kitchen_insect_loop", "kitchen_insect_splat"};
  range(v, "kitchen_hammer_", 1, 7);
  v.insert(v.end(), {"kitchen_dryer_on", "kitchen_dryer_loop", "kitchen_dryer_off"});
  range(v, "kitchen_drips_", 1, 5);
  v.push_back("kitchen_object_jump");
  range(v, "kitchen_release_shelf_", 1, 3);
  range(v, "kitchen_towel_", 1, 3);
  range(v, "kitchen_dish_in_", 1, 4);
  v.insert(v.end(), {"kitchen_dish_bubbles_loop", "kitchen_water_run", "lvr_clock_done"});
  range(v, "lvr_clock_sprout_", 1, 7);
  v.insert(v.end(), {"lvr_fireplace_loop3", "lvr_match_strike", "lvr_sew_finish", "lvr_sew"});
  range(v, "lvr_wood_on_place_", 1, 6);
  v.push_back("lvr_fireplace_woosh");
  range(v, "duster_clean_", 1, 3);
  v.insert(v.end(), {"key_unlock", "box_find_toy", "window_wipe", "star_connect", "star_connected", "attic_star_show"});
  range(v, "trumpet_", 1, 5);
  v.insert(v.end(), {"trumpet_done", "bubble_pop", "bee_amb"});
  range(v, "bee_fly_", 1, 3);
  v.insert(v.end(), {"hive_touch", "hive_release", "hive_back", "scissors_loop"});
  range(v, "foliage_", 1, 6);
  v.insert(v.end(), {"rake_01", "rake_02", "shovel_dig", "shovel_release", "garden_seed_in", "watering_loop",
                     "dog_shit_flies", "dog_shovel_glab", "dog_shovel_release", "dog_food", "wash_bubbles_loop",
                     "connect_one", "garage_water", "tire_up", "tire_fall"});
  range(v, "garage_hammer_", 1, 3);
  range(v, "bathroom_trash_", 1, 6);
  v.insert(v.end(), {"bathroom_trash_grab", "bathroom_wash_loop", "bathroom_shower", "bathroom_spray",
                     "bathroom_plung_in", "bathroom_plung_out", "bathroom_toilet_flush", "bathroom_toilet_brush",
                     "wash_machine"});
  range(v, "clothes_", 1, 6);
  v.insert(v.end(), {"washer_open", "washer_close", "shampoo_pour", "washer_button", "washer_lid_open", "hand_washer",
                     "loudry_hook", "bedroom_painter", "album_flip", "album_receive_sticker"});
  range(v, "doorbell_", 1, 5);
  v.push_back("elements_touch");
  range(v, "e_hello_", 1, 3);
  range(v, "e_loose_", 1, 3);
  range(v, "e_win_", 1, 3);
  v.insert(v.end(), {"e_hmm", "e_mhm_01", "e_ooo_01", "e_ooo_02"});
  range(v, "p_hello_", 1, 3);
  range(v, "p_loose_", 1, 3);
  range(v, "p_win_", 1, 3);
  v.insert(v.end(), {"p_hmm", "p_mhm", "p_ooo"});
  // One digit here, giving f_walk_1 to f_walk_3; the alias table and the "f_walk" event set spell
  // the names the same way.
  range(v, "f_walk_", 1, 3, 1);
  range(v, "f_hello_", 1, 6);
  range(v, "f_loose_", 1, 5);
  range(v, "f_win_", 1, 5);
  range(v, "f_hmm_", 1, 3);
  range(v, "f_mhm_", 1, 2);
  range(v, "f_ooo_", 1, 3);
  range(v, "f_smile_20_", 1, 4);
  range(v, "c_hello_", 1, 5);
  range(v, "c_loose_", 1, 4);
  range(v, "c_win_", 1, 4);
  range(v, "c_hmm_", 1, 3);
  range(v, "c_mhm_", 1, 2);
  range(v, "c_ooo_", 1, 3);
  range(v, "how_8_", 1, 6);
  return v;
}

// Sound names whose file has another name.
const std::map<std::string, std::string>& file_aliases() {
  static const std::map<std::string, std::string> m = {
      {"coin_earn", "coin_receive"},      {"lvr_clock_done", "lvr_clock_done_1"},
      {"hive_back", "all_on_desk"},       {"scissors_loop", "scissors"},
      {"wash_bubbles_loop", "kitchen_dish_bubbles_loop"}, {"washer_close", "wash_close"},
      {"doorbell_05", "doorbell_02"},     {"f_walk_1", "step_1"},
      {"f_walk_2", "step_2"},             {"f_walk_3", "step_3"}};
  return m;
}

// Maps an event to its interchangeable variants. Each variant must also be in build_names(), or
// picking it plays nothing.
std::map<std::string, std::vector<std::string>> build_event_sets() {
  auto set = [](const std::string& stem, int from, int to, int digits = 2) {
    std::vector<std::string> v;
    range(v, stem, from, to, digits);
    return v;
  };
  return {{"e_hello", set("e_hello_", 1, 3)}, {"e_loose", set("e_loose_", 1, 3)}, {"e_win", set("e_win_", 1, 3)},
          {"e_hmm", {"e_hmm"}},             {"e_mhm", {"e_mhm_01"}},          {"e_ooo", {"e_ooo_01", "e_ooo_02"}},
          {"p_hello", set("p_hello_", 1, 3)}, {"p_loose", set("p_loose_", 1, 3)}, {"p_win", set("p_win_", 1, 3)},
          {"p_hmm", {"p_hmm"}},             {"p_mhm", {"p_mhm"}},             {"p_ooo", {"p_ooo"}},
          {"f_walk", set("f_walk_", 1, 3, 1)}, {"f_hello", set("f_hello_", 1, 6)}, {"f_loose", set("f_loose_", 1, 5)},
          {"f_win", set("f_win_", 1, 5)},   {"f_hmm", set("f_hmm_", 1, 3)},   {"f_mhm", set("f_mhm_", 1, 2)},
          {"f_ooo", set("f_ooo_", 1, 3)},   {"f_smile_20", set("f_smile_20_", 1, 4)},
          {"c_hello", set("c_hello_", 1, 5)}, {"c_loose", set("c_loose_", 1, 4)}, {"c_win", set("c_win_", 1, 4)},
          {"c_hmm", set("c_hmm_", 1, 3)},   {"c_mhm", set("c_mhm_", 1, 2)},   {"c_ooo", set("c_ooo_", 1, 3)},
          {"how_8", set("how_8_", 1, 6)}};
}
}  // namespace

const std::vector<std::string>& sound_names() {
  static const std::vector<std::string> names = build_names();
  return names;
}

const std::map<std::string, std::vector<std::string>>& event_sound_sets() {
  static const auto sets = build_event_sets();
  return sets;
}

// The alias changes the file only; the key stays the sound's own name. With ".ogg", "coin_earn"
// becomes "sfx/coin_receive.ogg" at volume 1.0, and "bathroom_wash_loop" keeps its own file name
// at 0.5.
std::map<std::string, SoundDef> make_sounds_def(const std::string& ext) {
  std::map<std::string, SoundDef> defs;
  const auto& aliases = file_aliases();
  for (const auto& name : sound_names()) {
    auto a = aliases.find(name);
    defs[name] = SoundDef{"sfx/" + (a == aliases.end() ? name : a->second) + ext, name == "bathroom_wash_loop" ? 0.5 : 1.0};
  }
  return defs;
}

Sounds::Sounds(App& app) : event_sounds(event_sound_sets()), app_(app), audio_(app.rt.audio()) {
  const auto& s = app.session;
  // Only a stored true turns sound on; an absent or non-boolean value leaves it off.
  sound_on = s.is_object() && s.value("sound", pf::Json()) == true;
  // Anything but a stored boolean leaves music_on at its initial value.
  if (s.is_object() && s.contains("music") && s["music"].is_boolean()) music_on = s["music"].get<bool>();
  const bool caf = app.tovira_settings.value("targetPlatform", "") == "itunes" ||
                   app.device_facts().simulator;
  // One extension serves every file, so the resource folder needs the whole set in that format.
  const std::string ext = caf ? ".caf" : ".ogg";
  // Must come before the load_sound() calls, which look up their file here.
  sounds_def = make_sounds_def(ext);
  // Loaded directly because it has no entry in sounds_def; for the same reason loaded() cannot
  // fetch it later if this fails.
  if (auto snd = audio_.load("sfx/snd_generic" + ext)) sounds["button_sound"] = snd;
  load_sound("bg_music");
  audio_.reserve_channels(kReserved);
  audio_.set_master_volume(1);
  // bg_music comes up again here, and load_sound() skips it once it is loaded.
  for (const auto& [name, def] : sounds_def) load_sound(name);
}

Sounds::~Sounds() = default;

void Sounds::load_sound(const std::string& name) {
  if (destroyed_) return;
  auto def = sounds_def.find(name);
  if (def == sounds_def.end() || sounds.count(name)) return;
  // A failed load stores nothing, which is what lets loaded() try again.
  if (auto snd = audio_.load(def->second.filename)) sounds[name] = snd;
}

// Gives null when the name has no definition or its file does not load.
pf::SoundPtr Sounds::loaded(const std::string& name) {
  if (!sounds.count(name)) load_sound(name);
  auto it = sounds.find(name);
  return it == sounds.end() ? nullptr : it->second;
}

std::optional<double> Sounds::def_volume(const std::string& name) const {
  auto d = sounds_def.find(name);
  if (d == sounds_def.end()) return std::nullopt;
  return d->second.volume;
}

// Returns the channel used, but a value does not prove that anything plays: with sound off or the
// sound missing, the caller's own `channel` comes back unchanged, and 0 means that no channel was
// free. In these cases extra.on_complete is not called.
std::optional<int> Sounds::play_sound(const std::string& name, std::optional<double> volume, int loops,
                                      std::optional<int> channel, SoundExtra extra) {
  if (!sound_on || destroyed_) return channel;
  auto sound = loaded(name);
  if (!sound) {
    app_.log(kTag, "MISSING SOUND: " + name);
    return channel;
  }
  // An explicit volume wins, even 0; then the defined one; 1.0 covers a sound without a
  // definition.
  const double vol = volume ? *volume : def_volume(name).value_or(1.0);
  const int ch = channel ? *channel : audio_.find_free_channel();
  if (ch == 0) return 0;
  audio_.set_volume(ch, vol);
  pf::PlayOptions opts;
  opts.channel = ch;
  opts.loops = loops;
  if (extra.fade_in_ms) opts.fade_in_ms = *extra.fade_in_ms;
  opts.on_complete = std::move(extra.on_complete);
  const int played = audio_.play(sound, std::move(opts));
  // Sets the pitch back to 1 in case an earlier sound left the channel altered.
  if (app_.setting("allow_pitch") && played > 0) audio_.set_pitch(played, 1);
  return played > 0 ? played : ch;
}

// With free_channel set, the `channel` argument is ignored and play_sound() looks for a free one.
// Otherwise the line goes to `channel`, or to the voice channel when none is given.
std::optional<int> Sounds::play_event_sound(const std::string& event, bool free_channel, std::optional<int> channel,
                                            std::optional<double> volume) {
  auto set = event_sounds.find(event);
  if (destroyed_ || set == event_sounds.end() || set->second.empty()) return std::nullopt;
  std::optional<int> ch;
  if (!free_channel) {
    ch = channel.value_or(kVoiceChannel);
    // Happens before the sound switch is checked, so a line already playing is cut even when sound
    // is off.
    audio_.stop(*ch);
  }
  const auto& variants = set->second;
  // The range is by index: three variants draw from 0 to 2. An empty set was turned away above, so
  // the upper end is never -1.
  const auto& pick = variants[size_t(app_.rt.random().range(0, int64_t(variants.size()) - 1))];
  return play_sound(pick, volume, 0, ch);
}

// Starts a track while the old one fades out over one second, so the two overlap. If no channel is
// free it returns 0, and "bgMusic" still names the old channel.
int Sounds::bgMusic(const std::string& name, double volume) {
  if (destroyed_) return 0;
  if (auto it = channels.find("bgMusic"); it != channels.end()) {
    if (audio_.is_playing(it->second)) audio_.fade_out(it->second, 1000);
    else audio_.stop(it->second);
  }
  const int ch = audio_.find_free_channel();
  if (ch == 0) return 0;
  audio_.set_volume(ch, volume);
  pf::PlayOptions opts;
  opts.channel = ch;
  opts.loops = -1;
  opts.fade_in_ms = 3000;
  const int played = audio_.play(loaded(name), std::move(opts));
  channels["bgMusic"] = played > 0 ? played : ch;
  // Music that is switched off is still started and then paused, so that toggleMusic(true) has a
  // channel to resume.
  if (music_on == false) audio_.pause(channels["bgMusic"]);
  return ch;
}

// Unlike play_sound(), reports a lack of free channels as no value, not as 0.
std::optional<int> Sounds::buttonSound(double volume) {
  if (!sound_on || destroyed_) return std::nullopt;
  const int ch = audio_.find_free_channel();
  if (ch == 0) return std::nullopt;
  audio_.set_volume(ch, volume);
  pf::PlayOptions opts;
  opts.channel = ch;
  audio_.play(loaded("button_sound"), std::move(opts));
  return ch;
}

// Affects sounds started from now on; those already playing run on, since nothing is stopped here.
bool Sounds::toggleSound(bool state) {
  sound_on = state;
  app_.session["sound"] = sound_on;
  if (app_.utils) app_.utils->saveSession();
  return sound_on;
}

// Pauses instead of stopping, so the track can go on from where it was. Without a music channel
// only the switch changes, and bgMusic() obeys it at the next start.
bool Sounds::toggleMusic(bool state) {
  const auto it = channels.find("bgMusic");
  if (it != channels.end()) state ? audio_.resume(it->second) : audio_.pause(it->second);
  music_on = state;
  app_.session["music"] = state;
  if (app_.utils) app_.utils->saveSession();
  return state;
}

// Stops the channels from `from` upwards; 0 or less starts at 1. The "bgMusic" entry stays even
// when its channel is stopped, and the next bgMusic() call replaces it.
void Sounds::stop(int from, bool keep_music) {
  const auto music = get_sound_channel("bgMusic");
  for (int ch = std::max(1, from); ch <= pf::Audio::kChannels; ++ch)
    if (!(keep_music && music && *music == ch)) audio_.stop(ch);
}

std::optional<int> Sounds::get_sound_channel(const std::string& key) const {
  auto it = channels.find(key);
  if (it == channels.end()) return std::nullopt;
  return it->second;
}

void Sounds::destroy() {
  // Set first, so that no load or play asked for from here on can refill `sounds`.
  destroyed_ = true;
  channels.clear();
  // Channels stop before the sounds are disposed of, so none is still playing a sound as it goes.
  for (int ch = 1; ch <= pf::Audio::kChannels; ++ch) audio_.stop(ch);
  for (auto& [name, snd] : sounds) audio_.dispose(snd);
  sounds.clear();
}

}  // namespace duster
