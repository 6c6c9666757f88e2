#pragma once
// The silent back end: no device, the same channel state and timing on the
// virtual clock. A play of a sound of length D with L extra loops ends at
// start + D x (L + 1), plus the time it spent paused; -1 loops never ends.
// It measures WAV and Ogg (Vorbis, Opus) files from their headers; any other
// file, like a missing or truncated one, does not load.
#include <array>
#include <string>

#include "platform/audio/audio.h"

namespace pf {

class SilentAudio final : public Audio {
 public:
  SilentAudio(Log& log, const Clock& clock, std::string resource_dir);
  const char* backend_name() const override { return "silent"; }

 protected:
  SoundPtr decode(const std::string& full_path) override;
  bool device_start(int channel, Sound& sound, int loops) override;
  void device_halt(int channel) override;
  void device_pause(int channel) override;
  void device_resume(int channel) override;
  void device_level(int, double) override {}
  void device_ended(std::vector<int>& channels) override;

 private:
  struct Play {
    bool active = false;
    bool endless = false;
    double end_ms = 0;     // clock time of the end while not paused
    double paused_at = -1; // clock time of the pause, -1 when running
  };
  std::array<Play, kChannels> plays_{};
};

}  // namespace pf
