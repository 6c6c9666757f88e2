/*
 * Runs the channels on SDL_mixer, where channel c is mixer channel c - 1. open prepares the
 * library and the device, decode turns files into chunks, and device_start attaches an effect
 * whose done callback queues the end of the play. device_ended later takes that queue and passes
 * on the ends whose generation still matches the channel's slot.
 */
#include "platform/audio/sdl_mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

#include "platform/core/log.h"

namespace pf {

namespace {
constexpr const char* kTag = "AUDIO";

class MixSound final : public Sound {
 public:
  MixSound(std::string path, double ms, Mix_Chunk* chunk) : Sound(std::move(path), ms), chunk(chunk) {}
  ~MixSound() override { release(); }
  // Runs from dispose and again from the destructor; clearing the pointer keeps the chunk from
  // being freed twice.
  void release() override {
    if (chunk) Mix_FreeChunk(chunk);
    chunk = nullptr;
  }
  Mix_Chunk* chunk;
};
}  // namespace

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::open(Log& log, const Clock& clock, std::string resource_dir) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log.debug(kTag, std::string("SDL audio: ") + SDL_GetError());
    return nullptr;
  }
  // A missing Ogg decoder is logged but does not fail the open, since other formats can still
  // load.
  if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) log.debug(kTag, std::string("no Ogg decoder: ") + Mix_GetError());
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log.debug(kTag, std::string("cannot open the audio device: ") + Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // The mixer marks a paused channel with the tick count, so a pause at
  // tick 0 (right after SDL starts its clock) would not hold.
  while (SDL_GetTicks64() == 0) SDL_Delay(1);
  int freq = 0, channels = 0;
  Uint16 format = 0;
  // Durations are computed from the format the mixer reports, not from the one requested. 16-bit
  // stereo gives 16 / 8 * 2 = 4 bytes a frame.
  Mix_QuerySpec(&freq, &format, &channels);
  Mix_AllocateChannels(kChannels);
  const int frame_bytes = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
  log.debug(kTag, std::string("SDL_mixer on ") + SDL_GetCurrentAudioDriver() + ", " + std::to_string(freq) + " Hz");
  return std::unique_ptr<SdlMixerAudio>(new SdlMixerAudio(log, clock, std::move(resource_dir), freq, frame_bytes));
}

SdlMixerAudio::SdlMixerAudio(Log& log, const Clock& clock, std::string resource_dir, int freq, int frame_bytes)
    : Audio(log, clock, std::move(resource_dir)), freq_(freq), frame_bytes_(frame_bytes) {
  for (int c = 1; c <= kChannels; ++c) {
    slots_[c - 1].owner = this;
    slots_[c - 1].channel = c;
  }
}

SdlMixerAudio::~SdlMixerAudio() {
  // Halting runs the done callbacks while this object still exists.
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SoundPtr SdlMixerAudio::decode(const std::string& full_path) {
  Mix_Chunk* chunk = Mix_LoadWAV(full_path.c_str());
  if (!chunk) {
    log_.debug(kTag, std::string("SDL_mixer: ") + Mix_GetError());
    return nullptr;
  }
  // The loaded chunk is already in the output format, so 176400 bytes at 4 bytes a frame and 44100
  // Hz make 1000 ms.
  const double ms = freq_ > 0 && frame_bytes_ > 0 ? 1000.0 * chunk->alen / frame_bytes_ / freq_ : 0;
  return std::make_shared<MixSound>(full_path, ms, chunk);
}

void SdlMixerAudio::on_done(int, void* p) {
  auto* slot = static_cast<Slot*>(p);
  std::lock_guard lock(slot->owner->mutex_);
  slot->owner->ends_.emplace_back(slot->channel, slot->generation.load());
}

bool SdlMixerAudio::device_start(int channel, Sound& sound, int loops) {
  // The cast relies on the sound coming from this back end's decode.
  auto* chunk = static_cast<MixSound&>(sound).chunk;
  const int mc = channel - 1;
  Slot& slot = slots_[mc];
  slot.generation.fetch_add(1);
  // The channel is idle, so the mixer thread leaves its effects alone until
  // the play starts; the done callback then belongs to this play.
  if (Mix_RegisterEffect(mc, on_effect, on_done, &slot) == 0 || Mix_PlayChannel(mc, chunk, loops) < 0) {
    log_.debug(kTag, std::string("SDL_mixer: ") + Mix_GetError());
    Mix_UnregisterAllEffects(mc);
    // Unregistering the effect can call on_done too; moving the generation on afterwards makes
    // that end stale.
    slot.generation.fetch_add(1);
    return false;
  }
  return true;
}

void SdlMixerAudio::device_halt(int channel) {
  Mix_HaltChannel(channel - 1);
  // Must follow the halt, which queues an end with the current generation. If that is 7, the slot
  // moves to 8 and device_ended drops the queued 7; in the reverse order the halt would be
  // reported as a natural end.
  slots_[channel - 1].generation.fetch_add(1);
}

void SdlMixerAudio::device_pause(int channel) { Mix_Pause(channel - 1); }

void SdlMixerAudio::device_resume(int channel) { Mix_Resume(channel - 1); }

void SdlMixerAudio::device_level(int channel, double level) {
  // Rounds to the mixer's integer scale, whose maximum is 128: level 0.5 becomes 64.
  Mix_Volume(channel - 1, static_cast<int>(std::lround(level * MIX_MAX_VOLUME)));
}

void SdlMixerAudio::device_ended(std::vector<int>& channels) {
  std::vector<std::pair<int, uint64_t>> ends;
  {
    std::lock_guard lock(mutex_);
    // Swapping keeps the lock short for the audio thread. It is released before update halts a
    // channel, because on_done takes the same mutex.
    ends.swap(ends_);
  }
  for (auto [c, gen] : ends)
    if (slots_[c - 1].generation.load() == gen) channels.push_back(c);
}

}  // namespace pf
