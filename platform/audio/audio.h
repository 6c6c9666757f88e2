#pragma once
// Sound on 32 numbered channels (1..32).
//
// A channel plays one sound at a time and keeps its own volume across plays.
// The lowest channels can be reserved: the free-channel search never returns
// them, but a caller may still play on them by number.
//
// What is heard on a channel is   volume x ramp x master volume:
// - volume (0..1) is the channel's own level: set_volume sets it at once,
//   fade_to moves it over time;
// - ramp (0..1) belongs to the current play: a fade-in raises it from 0 to 1,
//   fade_out lowers it to 0 and then stops the channel.
// So setting a volume while a fade-in or fade-out runs keeps that fade going
// (a fade-in now rises to the new level, a fade-out still ends in silence and
// a stop at its time), while a running fade_to is cancelled: the level that
// was set explicitly wins at once.
//
// Pausing a channel freezes its sound, its fades and (silent back end) its
// remaining time; resuming continues all three.
//
// Ends are reported on the event loop: a play's completion callback runs in
// update(), which the runtime calls once a frame before any game callback of
// that frame, never from inside play/stop. A sound that plays out calls back
// with completed = true; stop, fade_out, dispose, or a new play on the same
// channel call back with completed = false.
//
// Back ends: SilentAudio (no device; the same channel state and timing on
// the virtual clock) and SdlMixerAudio (SDL_mixer). make_audio picks one.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pf {

class Log;
class Clock;

// A loaded sound. Handles are shared; dispose() frees the decoded data while
// handles may still exist (they then play nothing).
class Sound {
 public:
  virtual ~Sound() = default;
  const std::string& path() const { return path_; }
  // Length of one pass in ms (loops not counted).
  double duration_ms() const { return duration_ms_; }
  bool disposed() const { return disposed_; }

 protected:
  Sound(std::string path, double duration_ms) : path_(std::move(path)), duration_ms_(duration_ms) {}
  // Frees the back end's data (called once, by dispose).
  virtual void release() {}

 private:
  friend class Audio;
  std::string path_;
  double duration_ms_;
  bool disposed_ = false;
};
using SoundPtr = std::shared_ptr<Sound>;

struct PlayOptions {
  int channel = 0;  // 1..32; 0 picks a free channel
  int loops = 0;    // -1 forever, 0 once, n: n extra passes
  double fade_in_ms = 0;
  // Called once when the play ends: completed is false when it was stopped.
  std::function<void(int channel, bool completed)> on_complete;
};

class Audio {
 public:
  static constexpr int kChannels = 32;

  virtual ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // "silent" or "sdl_mixer".
  virtual const char* backend_name() const = 0;

  // Loads a sound file (a relative path is taken from the resource folder).
  // Null, with a debug line, when the file is missing or does not decode.
  SoundPtr load(const std::string& path);
  // Stops every channel playing the sound and frees its data; later plays of
  // it do nothing. Disposing twice does nothing.
  void dispose(const SoundPtr& sound);

  // Plays a sound; returns the channel used, or 0 when nothing played (no
  // free channel, a bad channel number, or a null or disposed sound). A sound
  // already on that channel is stopped first.
  int play(const SoundPtr& sound, PlayOptions options = {});
  // Stops a channel (0: every channel). Does nothing on an idle channel.
  void stop(int channel = 0);
  // Pauses or resumes a channel (0: every channel).
  void pause(int channel = 0);
  void resume(int channel = 0);
  // Lowers the channel (0: every busy channel) to silence over `ms`, then
  // stops it.
  void fade_out(int channel, double ms);
  // Moves the channel's volume to `volume` over `ms` while it plays; on an
  // idle channel the volume is set at once. The fade ends with its play,
  // leaving the volume at its target.
  void fade_to(int channel, double volume, double ms);

  // The channel's own volume, 0..1 (clamped). See the header comment for
  // its meeting with running fades.
  void set_volume(int channel, double volume);
  double volume(int channel) const;
  // volume x ramp: the channel's level before the master volume.
  double level(int channel) const;
  // Master volume over every channel, 0..1.
  void set_master_volume(double volume);
  double master_volume() const { return master_; }

  // Playing and not paused.
  bool is_playing(int channel) const;
  bool is_paused(int channel) const;
  // The sound a channel holds (playing or paused), or null.
  SoundPtr channel_sound(int channel) const;

  // Keeps channels 1..n out of the free-channel search.
  void reserve_channels(int n);
  int reserved_channels() const { return reserved_; }
  // The lowest channel above the reserved ones that holds no sound, or 0.
  int find_free_channel() const;

  // Pitch of a channel (1 = normal). It is stored and reported but does not
  // change playback: SDL_mixer has no cheap way to resample one channel, and
  // the game only ever resets it to 1.
  void set_pitch(int channel, double pitch);
  double pitch(int channel) const;

  // Once a frame: collects the ends the back end saw, moves the fades along
  // the clock and runs the completion callbacks that are due.
  void update();

  // Exceptions escaping a completion callback go here (the runtime's error
  // handler); without a sink they propagate.
  void set_error_sink(std::function<void(std::exception_ptr)> sink) { sink_ = std::move(sink); }

 protected:
  Audio(Log& log, const Clock& clock, std::string resource_dir);

  // Back-end hooks; channels are 1..32 and valid when called.
  // Decodes a file; null when it cannot. `full_path` is resolved already.
  virtual SoundPtr decode(const std::string& full_path) = 0;
  // Starts `sound` on an idle channel; false when the device refused.
  virtual bool device_start(int channel, Sound& sound, int loops) = 0;
  // Silences a channel for good; no end is reported for it afterwards.
  virtual void device_halt(int channel) = 0;
  virtual void device_pause(int channel) = 0;
  virtual void device_resume(int channel) = 0;
  // What is heard on the channel, 0..1 (volume x ramp x master).
  virtual void device_level(int channel, double level) = 0;
  // Appends the channels whose current play ended by itself since the last
  // call.
  virtual void device_ended(std::vector<int>& channels) = 0;

  Log& log_;
  const Clock& clock_;

 private:
  struct Ramp {
    bool active = false;
    double from = 0, to = 0, start = 0, ms = 0;
    double value(double now) const;
    bool done(double now) const { return now >= start + ms; }
  };
  struct Channel {
    SoundPtr sound;
    std::function<void(int, bool)> on_complete;
    bool paused = false;
    double paused_at = 0;
    double volume = 1;
    double ramp = 1;
    double pitch = 1;
    Ramp fade_in_out;  // drives `ramp`
    bool stop_at_end = false;  // the ramp is a fade-out
    Ramp fade_volume;  // drives `volume`
  };
  struct Completion {
    std::function<void(int, bool)> fn;
    int channel;
    bool completed;
  };

  bool valid(int channel, const char* op) const;
  Channel& at(int channel) { return channels_[channel - 1]; }
  const Channel& at(int channel) const { return channels_[channel - 1]; }
  // Calls fn for one channel, or for every channel when `channel` is 0.
  template <class F>
  void each(int channel, const char* op, F&& fn);
  // Ends the channel's play and queues its completion.
  void finish(int channel, bool completed);
  void apply_level(int channel);
  void advance_fades(int channel, double now);

  std::string resource_dir_;
  std::vector<Channel> channels_;
  std::vector<Completion> completions_;
  std::vector<int> ended_;
  double master_ = 1;
  int reserved_ = 0;
  std::function<void(std::exception_ptr)> sink_;
};

// Opens SDL_mixer when `device` is true (the driver that SDL_AUDIODRIVER
// names), falling back to the silent back end with a debug line when no
// device opens; `device` false gives the silent back end.
std::unique_ptr<Audio> make_audio(bool device, Log& log, const Clock& clock, std::string resource_dir);

}  // namespace pf
