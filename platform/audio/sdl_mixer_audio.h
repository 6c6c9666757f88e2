#pragma once
// The SDL_mixer back end: 32 mixer channels (ours 1..32 are the mixer's
// 0..31), sounds decoded whole into Mix_Chunks (music too: the game plays it
// on a channel like any effect). Levels and fades are ours, applied to the
// mixer's channel volume once a frame, so both back ends fade alike.
//
// The mixer reports a channel's end on its audio thread, through a per-play
// effect's done callback; the callback only queues (channel, generation)
// under a mutex, and update() takes the queue on the main thread. Each play
// and each halt moves the channel's generation on, so an end that belongs
// to an earlier play is dropped.
//
// SDL_mixer has one mixer per process: keep one of these open at a time.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/audio/audio.h"

namespace pf {

class SdlMixerAudio final : public Audio {
 public:
  // Opens the audio device (the driver SDL_AUDIODRIVER names); null, with a
  // debug line, when it does not open.
  static std::unique_ptr<SdlMixerAudio> open(Log& log, const Clock& clock, std::string resource_dir);
  ~SdlMixerAudio() override;
  const char* backend_name() const override { return "sdl_mixer"; }

 protected:
  SoundPtr decode(const std::string& full_path) override;
  bool device_start(int channel, Sound& sound, int loops) override;
  void device_halt(int channel) override;
  void device_pause(int channel) override;
  void device_resume(int channel) override;
  void device_level(int channel, double level) override;
  void device_ended(std::vector<int>& channels) override;

 private:
  SdlMixerAudio(Log& log, const Clock& clock, std::string resource_dir, int freq, int frame_bytes);
  struct Slot {
    SdlMixerAudio* owner = nullptr;
    int channel = 0;
    std::atomic<uint64_t> generation{0};
  };
  static void on_effect(int, void*, int, void*) {}
  // Audio thread (or inside a halt): the play on the slot's channel ended.
  static void on_done(int, void* slot);

  int freq_;
  int frame_bytes_;  // bytes per sample frame of the opened format
  std::array<Slot, kChannels> slots_;
  std::mutex mutex_;
  std::vector<std::pair<int, uint64_t>> ends_;  // guarded by mutex_
};

}  // namespace pf
