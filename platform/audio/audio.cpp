/*
 * Keeps the state of the numbered channels and leaves the sounding itself to a back end, reached
 * through the device hooks. play fills a channel; stops, replaced plays, finished fade-outs,
 * disposals and natural ends pass through finish, which empties it and queues its callback. update
 * drives the rest: it takes the ends from the device, moves the fades, then runs the queued
 * callbacks. Changes of volume, ramp or master reach the device through apply_level.
 */
#include "platform/audio/audio.h"

#include <algorithm>

#include "platform/audio/sdl_mixer_audio.h"
#include "platform/audio/silent_audio.h"
#include "platform/core/log.h"
#include "platform/time/clock.h"

namespace pf {

namespace {
constexpr const char* kTag = "AUDIO";
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

// Linear between from and to: 0 to 1 over 200 ms gives 0.25 at 50 ms after the start. A zero
// length returns the target before the division by ms, and a start later than now holds the value
// at from.
double Audio::Ramp::value(double now) const {
  if (ms <= 0 || now >= start + ms) return to;
  return from + (to - from) * std::max(0.0, now - start) / ms;
}

Audio::Audio(Log& log, const Clock& clock, std::string resource_dir)
    : log_(log), clock_(clock), resource_dir_(std::move(resource_dir)), channels_(kChannels) {}

Audio::~Audio() = default;

bool Audio::valid(int channel, const char* op) const {
  if (channel >= 1 && channel <= kChannels) return true;
  log_.debug(kTag, std::string(op) + ": no channel " + std::to_string(channel));
  return false;
}

template <class F>
void Audio::each(int channel, const char* op, F&& fn) {
  // Channel 0 is handled before valid(), which would reject it. Idle channels are visited too, so
  // each fn checks for a sound itself.
  if (channel == 0) {
    for (int c = 1; c <= kChannels; ++c) fn(c);
  } else if (valid(channel, op)) {
    fn(channel);
  }
}

SoundPtr Audio::load(const std::string& path) {
  if (path.empty()) {
    log_.debug(kTag, "load: no file name");
    return nullptr;
  }
  // With the resource folder "data", "sfx/a.ogg" becomes "data/sfx/a.ogg", while "/tmp/a.ogg"
  // stays as it is.
  const std::string full = path.front() == '/' || resource_dir_.empty() ? path : resource_dir_ + "/" + path;
  SoundPtr s = decode(full);
  if (!s) log_.debug(kTag, "load: cannot decode " + full);
  return s;
}

void Audio::dispose(const SoundPtr& sound) {
  if (!sound || sound->disposed_) return;
  // The channels must be halted before release() frees the data they are playing from.
  for (int c = 1; c <= kChannels; ++c)
    if (at(c).sound == sound) finish(c, false);
  sound->disposed_ = true;
  sound->release();
}

int Audio::play(const SoundPtr& sound, PlayOptions o) {
  if (!sound || sound->disposed()) {
    log_.debug(kTag, "play: no sound");
    return 0;
  }
  int c = o.channel;
  if (c == 0) {
    c = find_free_channel();
    if (c == 0) {
      log_.debug(kTag, "play: no free channel for " + sound->path());
      return 0;
    }
  } else if (!valid(c, "play")) {
    return 0;
  }
  // The old play ends here, with its callback queued as not completed, even if the device then
  // refuses the new one.
  if (at(c).sound) finish(c, false);
  Channel& ch = at(c);
  ch.ramp = o.fade_in_ms > 0 ? 0 : 1;
  ch.fade_in_out = {o.fade_in_ms > 0, 0, 1, clock_.now_ms(), o.fade_in_ms};
  ch.stop_at_end = false;
  ch.paused = false;
  // The level is sent before the start, so a fade-in begins at silence and not at the level the
  // last play left on the device.
  apply_level(c);
  if (!device_start(c, *sound, std::max(-1, o.loops))) {
    log_.debug(kTag, "play: the device refused " + sound->path());
    return 0;
  }
  // The channel takes the sound and the callback after a successful start, so a refused play
  // leaves it idle and its callback never runs.
  ch.sound = sound;
  ch.on_complete = std::move(o.on_complete);
  return c;
}

// Does nothing on an idle channel, so a play is ended and reported once. A play that ended by
// itself needs no halt. An unfinished fade_to jumps to its target, which the next play on the
// channel then uses.
void Audio::finish(int c, bool completed) {
  Channel& ch = at(c);
  if (!ch.sound) return;
  if (!completed) device_halt(c);
  if (ch.fade_volume.active) ch.volume = ch.fade_volume.to;
  ch.fade_volume.active = false;
  ch.fade_in_out.active = false;
  ch.stop_at_end = false;
  ch.paused = false;
  ch.sound.reset();
  if (ch.on_complete) completions_.push_back({std::move(ch.on_complete), c, completed});
  ch.on_complete = nullptr;
}

void Audio::stop(int channel) {
  each(channel, "stop", [this](int c) { finish(c, false); });
}

void Audio::pause(int channel) {
  each(channel, "pause", [this](int c) {
    Channel& ch = at(c);
    if (!ch.sound || ch.paused) return;
    ch.paused = true;
    ch.paused_at = clock_.now_ms();
    device_pause(c);
  });
}

void Audio::resume(int channel) {
  each(channel, "resume", [this](int c) {
    Channel& ch = at(c);
    if (!ch.sound || !ch.paused) return;
    // The fade starts move on by the time spent paused. A fade begun at 1000, paused at 1300 and
    // resumed at 1800 gets the start 1500, so it is still 300 ms in.
    const double held = clock_.now_ms() - ch.paused_at;
    ch.fade_in_out.start += held;
    ch.fade_volume.start += held;
    ch.paused = false;
    device_resume(c);
  });
}

void Audio::fade_out(int channel, double ms) {
  each(channel, "fade_out", [this, ms](int c) {
    Channel& ch = at(c);
    if (!ch.sound) return;
    if (ms <= 0) return finish(c, false);
    // Starts from the present ramp, so cutting into a fade-in at 0.4 falls from 0.4 without a jump
    // to full level.
    ch.fade_in_out = {true, ch.ramp, 0, clock_.now_ms(), ms};
    ch.stop_at_end = true;
  });
}

void Audio::fade_to(int channel, double volume, double ms) {
  if (!valid(channel, "fade_to")) return;
  Channel& ch = at(channel);
  if (!ch.sound || ms <= 0) return set_volume(channel, volume);
  ch.fade_volume = {true, ch.volume, clamp01(volume), clock_.now_ms(), ms};
}

void Audio::set_volume(int channel, double volume) {
  if (!valid(channel, "set_volume")) return;
  Channel& ch = at(channel);
  ch.fade_volume.active = false;
  ch.volume = clamp01(volume);
  apply_level(channel);
}

double Audio::volume(int channel) const { return channel >= 1 && channel <= kChannels ? at(channel).volume : 0; }

double Audio::level(int channel) const {
  if (channel < 1 || channel > kChannels) return 0;
  const Channel& ch = at(channel);
  return ch.volume * ch.ramp;
}

void Audio::set_master_volume(double volume) {
  master_ = clamp01(volume);
  for (int c = 1; c <= kChannels; ++c) apply_level(c);
}

// For example volume 0.5, ramp 0.5 and master 0.8 give the device 0.2.
void Audio::apply_level(int c) { device_level(c, level(c) * master_); }

bool Audio::is_playing(int channel) const {
  return channel >= 1 && channel <= kChannels && at(channel).sound && !at(channel).paused;
}

bool Audio::is_paused(int channel) const {
  return channel >= 1 && channel <= kChannels && at(channel).sound && at(channel).paused;
}

SoundPtr Audio::channel_sound(int channel) const {
  return channel >= 1 && channel <= kChannels ? at(channel).sound : nullptr;
}

void Audio::reserve_channels(int n) { reserved_ = std::clamp(n, 0, kChannels); }

int Audio::find_free_channel() const {
  // With 4 reserved the search starts at 5; with 32 reserved the loop does not run and the result
  // is 0. A paused channel still holds its sound and is not free.
  for (int c = reserved_ + 1; c <= kChannels; ++c)
    if (!at(c).sound) return c;
  return 0;
}

void Audio::set_pitch(int channel, double pitch) {
  if (valid(channel, "set_pitch")) at(channel).pitch = pitch;
}

double Audio::pitch(int channel) const { return channel >= 1 && channel <= kChannels ? at(channel).pitch : 1; }

void Audio::advance_fades(int c, double now) {
  Channel& ch = at(c);
  if (!ch.sound || ch.paused) return;
  if (ch.fade_volume.active) {
    ch.volume = ch.fade_volume.value(now);
    // value() has already returned the exact target when done() holds, so the volume lands on it
    // before the fade is switched off.
    ch.fade_volume.active = !ch.fade_volume.done(now);
  }
  if (ch.fade_in_out.active) {
    ch.ramp = ch.fade_in_out.value(now);
    if (ch.fade_in_out.done(now)) {
      ch.fade_in_out.active = false;
      if (ch.stop_at_end) return finish(c, false);
    }
  }
  apply_level(c);
}

void Audio::update() {
  // device_ended appends, so last frame's channels must be cleared first.
  ended_.clear();
  device_ended(ended_);
  // Natural ends come before the fades: a sound that plays out in the frame its fade-out expires
  // is reported as completed.
  for (int c : ended_)
    if (at(c).sound) finish(c, true);
  const double now = clock_.now_ms();
  for (int c = 1; c <= kChannels; ++c)
    if (at(c).fade_volume.active || at(c).fade_in_out.active) advance_fades(c, now);
  // Callbacks may play and stop: what they cause is delivered next frame.
  auto due = std::move(completions_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly before callbacks
  // add to it.
  completions_.clear();
  for (auto& done : due) {
    try {
      done.fn(done.channel, done.completed);
    } catch (...) {
      if (!sink_) throw;
      // With a sink set, the loop goes on to the remaining callbacks after one throws.
      sink_(std::current_exception());
    }
  }
}

std::unique_ptr<Audio> make_audio(bool device, Log& log, const Clock& clock, std::string resource_dir) {
  if (device) {
    // The folder is copied here because the silent fallback below still needs it.
    if (auto mixer = SdlMixerAudio::open(log, clock, resource_dir)) return mixer;
    log.debug(kTag, "no audio device: playing silently");
  }
  return std::make_unique<SilentAudio>(log, clock, std::move(resource_dir));
}

}  // namespace pf
