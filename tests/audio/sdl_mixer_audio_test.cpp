// The SDL_mixer back end on SDL's dummy driver: it opens, loads, plays and
// hands the mixer's channel ends to the main loop.
#include "platform/audio/sdl_mixer_audio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/audio/audio_fixture.h"

namespace pf::test {
namespace {

class SdlMixerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    log.set_capture(true);
    ends.clock = &clock;
    audio = SdlMixerAudio::open(log, clock, dir.path());
    ASSERT_NE(audio, nullptr) << (log.lines().empty() ? "" : log.lines().back());
  }
  void frame() {
    clock.advance(Clock::kFrameMs);
    audio->update();
  }

  Log log;
  Clock clock;
  SoundFolder dir;
  Ends ends;
  std::unique_ptr<SdlMixerAudio> audio;
};

TEST_F(SdlMixerAudioTest, LoadsPlaysAndStops) {
  EXPECT_STREQ(audio->backend_name(), "sdl_mixer");
  dir.write("tone.wav", wav_bytes(400, 22050));
  auto s = audio->load("tone.wav");
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->duration_ms(), 400, 1);

  audio->set_volume(5, 0.5);
  const int c = audio->play(s, {5, -1, 0, ends.fn()});
  ASSERT_EQ(c, 5);
  EXPECT_TRUE(audio->is_playing(5));
  EXPECT_EQ(Mix_Playing(4), 1);
  EXPECT_EQ(Mix_Volume(4, -1), MIX_MAX_VOLUME / 2);
  audio->pause(5);
  EXPECT_EQ(Mix_Paused(4), 1);
  audio->resume(5);
  audio->stop(5);
  EXPECT_EQ(Mix_Playing(4), 0);
  frame();
  ASSERT_EQ(ends.list.size(), 1u);
  EXPECT_FALSE(ends.list[0].completed);
}

TEST_F(SdlMixerAudioTest, MixerEndReachesTheLoopAsCompletion) {
  dir.write("tone.wav", wav_bytes(400, 22050));
  auto s = audio->load("tone.wav");
  ASSERT_NE(s, nullptr);
  const int c = audio->play(s, {0, -1, 0, ends.fn()});
  ASSERT_EQ(c, 1);
  // The mixer ending the channel by itself (as it does on its thread when
  // the sound runs out) is reported at the next frame, as played out.
  Mix_HaltChannel(c - 1);
  EXPECT_TRUE(ends.list.empty());
  frame();
  ASSERT_EQ(ends.list.size(), 1u);
  EXPECT_TRUE(ends.list[0].completed);
  EXPECT_FALSE(audio->is_playing(c));
  // A stale end of an earlier play never ends the next one.
  audio->play(s, {c, -1, 0, ends.fn()});
  audio->play(s, {c, -1, 0, ends.fn()});
  frame();
  EXPECT_TRUE(audio->is_playing(c));
  ASSERT_EQ(ends.list.size(), 2u);
  EXPECT_FALSE(ends.list[1].completed);
}

TEST_F(SdlMixerAudioTest, UndecodableFileIsNullWithAReason) {
  dir.write("broken.ogg", "OggS but nothing more");
  EXPECT_EQ(audio->load("broken.ogg"), nullptr);
  EXPECT_TRUE(log.contains("SDL_mixer: "));
  EXPECT_EQ(audio->load("absent.ogg"), nullptr);
}

TEST(MakeAudio, FallsBackToSilentWhenNoDeviceOpens) {
  Log log;
  log.set_capture(true);
  Clock clock;
  EXPECT_STREQ(make_audio(false, log, clock, "")->backend_name(), "silent");
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_STREQ(make_audio(true, log, clock, "")->backend_name(), "silent");
  EXPECT_TRUE(log.contains("no audio device"));
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_STREQ(make_audio(true, log, clock, "")->backend_name(), "sdl_mixer");
}

}  // namespace
}  // namespace pf::test
