/*
 * Keeps one Play record per channel, numbered from 1, and compares its end time with the clock
 * when asked, so nothing runs between calls. device_start fixes the end time, device_resume moves
 * it, and device_ended hands over the finished channels.
 */
#include "platform/audio/silent_audio.h"

#include <fstream>
#include <iterator>

#include "platform/audio/sound_probe.h"
#include "platform/time/clock.h"

namespace pf {

namespace {
class SilentSound final : public Sound {
 public:
  SilentSound(std::string path, double ms) : Sound(std::move(path), ms) {}
};
}  // namespace

SilentAudio::SilentAudio(Log& log, const Clock& clock, std::string resource_dir)
    : Audio(log, clock, std::move(resource_dir)) {}

SoundPtr SilentAudio::decode(const std::string& full_path) {
  std::ifstream in(full_path, std::ios::binary);
  if (!in) return nullptr;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto ms = probe_sound_duration_ms(bytes);
  if (!ms) return nullptr;
  return std::make_shared<SilentSound>(full_path, *ms);
}

bool SilentAudio::device_start(int channel, Sound& sound, int loops) {
  Play& p = plays_[channel - 1];
  p.active = true;
  p.endless = loops < 0;
  p.end_ms = clock_.now_ms() + sound.duration_ms() * (loops + 1);
  p.paused_at = -1;
  return true;
}

void SilentAudio::device_halt(int channel) { plays_[channel - 1] = Play{}; }

void SilentAudio::device_pause(int channel) { plays_[channel - 1].paused_at = clock_.now_ms(); }

void SilentAudio::device_resume(int channel) {
  Play& p = plays_[channel - 1];
  // Without this return, a channel that is not paused would have its end moved by the whole clock
  // time plus 1.
  if (p.paused_at < 0) return;
  // A play due to end at 1000, paused at 400 and resumed at 700, now ends at 1300.
  p.end_ms += clock_.now_ms() - p.paused_at;
  p.paused_at = -1;
}

void SilentAudio::device_ended(std::vector<int>& channels) {
  // Frame times are sums of 1000/60: allow for rounding at the end time.
  constexpr double kEps = 1e-6;
  const double now = clock_.now_ms();
  for (int c = 1; c <= kChannels; ++c) {
    Play& p = plays_[c - 1];
    // The reset below clears active, so an ended play is reported once.
    if (!p.active || p.endless || p.paused_at >= 0 || now + kEps < p.end_ms) continue;
    p = Play{};
    channels.push_back(c);
  }
}

}  // namespace pf
