/*
 * Plays sounds through a SilentAudio on a simulated clock and checks how channels are chosen, how
 * loops, fades and pauses use time, and how each play's end is reported. Each simulated frame
 * advances the clock and then calls audio.update(), so no test waits in real time. Most plays
 * carry ends.fn(), and the reports gather in ends.list with the channel, the time and whether the
 * sound played out. A stop frees its channel at once, but its report comes with a later update, so
 * tests run a frame before reading the list. The last test needs no audio object: it measures
 * durations from bytes built in memory.
 */
#include "platform/audio/silent_audio.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/audio/sound_probe.h"
#include "tests/audio/audio_fixture.h"

namespace pf::test {
namespace {

class SilentAudioTest : public ::testing::Test {
 protected:
  SilentAudioTest() : audio(log, clock, dir.path()) {
    log.set_capture(true);
    ends.clock = &clock;
  }
  // Writes a wav of the given length and loads it by its name within the folder. Calls that keep
  // the default name overwrite the same file, so a test with two different sounds names them
  // apart.
  SoundPtr sound(double ms, const std::string& name = "s.wav") {
    dir.write(name, wav_bytes(ms));
    return audio.load(name);
  }
  void frame() {
    // The clock moves first, so that update() sees the new time and ends whatever has fallen due
    // in this frame.
    clock.advance(Clock::kFrameMs);
    audio.update();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Runs whole frames until the time is reached, so it may overshoot by less than a frame. The
  // 1e-9 absorbs rounding in the summed frame times: without it, 50 ms could take four frames
  // instead of three.
  void run_ms(double ms) {
    const double end = clock.now_ms() + ms;
    while (clock.now_ms() + 1e-9 < end) frame();
  }
  // Channel 0 asks for the first free channel. Loops count the passes after the first, and -1
  // repeats without end.
  PlayOptions opts(int channel = 0, int loops = 0, double fade_in = 0) {
    return PlayOptions{channel, loops, fade_in, ends.fn()};
  }

  // Members are built in the order declared, and audio's constructor takes log, clock and
  // dir.path(), so these three must stay above it.
  Log log;
  Clock clock;
  SoundFolder dir;
  SilentAudio audio;
  Ends ends;
};

TEST_F(SilentAudioTest, LoadsKnownFormatsAndRefusesTheRest) {
  EXPECT_DOUBLE_EQ(sound(250)->duration_ms(), 250);
  EXPECT_EQ(audio.load("missing.ogg"), nullptr);
  EXPECT_TRUE(log.contains("cannot decode"));
  dir.write("text.ogg", "not a sound at all");
  EXPECT_EQ(audio.load("text.ogg"), nullptr);
  // An absolute path is taken as it stands.
  EXPECT_NE(audio.load(dir.path() + "/s.wav"), nullptr);
}

TEST_F(SilentAudioTest, LoopsEndAtDurationTimesPasses) {
  auto s = sound(100);
  // Two loops after the first pass make three passes, 3 x 100 = 300 ms. The 17th frame ends near
  // 283 ms, the 18th at 300.
  const int c = audio.play(s, opts(0, 2));
  ASSERT_EQ(c, 1);
  frames(17);  // 283 ms
  EXPECT_TRUE(audio.is_playing(c));
  EXPECT_TRUE(ends.list.empty());
  frames(1);  // 300 ms
  ASSERT_EQ(ends.list.size(), 1u);
  EXPECT_EQ(ends.list[0].channel, c);
  EXPECT_TRUE(ends.list[0].completed);
  EXPECT_GE(ends.list[0].at_ms, 300);
  EXPECT_LT(ends.list[0].at_ms, 300 + Clock::kFrameMs);
  EXPECT_FALSE(audio.is_playing(c));
}

TEST_F(SilentAudioTest, EndlessLoopRunsUntilStopped) {
  auto s = sound(50);
  const int c = audio.play(s, opts(5, -1));
  ASSERT_EQ(c, 5);
  run_ms(10000);
  EXPECT_TRUE(audio.is_playing(5));
  audio.stop(5);
  // Stopping frees the channel at once; the callback waits for the loop.
  EXPECT_FALSE(audio.is_playing(5));
  EXPECT_EQ(audio.channel_sound(5), nullptr);
  EXPECT_TRUE(ends.list.empty());
  frame();
  ASSERT_EQ(ends.list.size(), 1u);
  EXPECT_FALSE(ends.list[0].completed);
  // Another second of frames shows that the stop is reported once and not again.
  run_ms(1000);
  EXPECT_EQ(ends.list.size(), 1u);
}

TEST_F(SilentAudioTest, NewPlayOnBusyChannelStopsTheOldOne) {
  auto a = sound(1000, "a.wav");
  auto b = sound(100, "b.wav");
  audio.play(a, opts(30));
  audio.play(b, opts(30));
  EXPECT_EQ(audio.channel_sound(30), b);
  // The stop of a is reported before b reaches its 100 ms, which fixes the order of the two
  // entries.
  run_ms(150);
  ASSERT_EQ(ends.list.size(), 2u);
  EXPECT_FALSE(ends.list[0].completed);  // a, stopped
  EXPECT_TRUE(ends.list[1].completed);   // b, played out
  EXPECT_FALSE(audio.is_playing(30));
}

TEST_F(SilentAudioTest, FreeChannelSearchKeepsReservedOutAndAnswersZeroWhenFull) {
  audio.reserve_channels(2);
  auto s = sound(1000);
  EXPECT_EQ(audio.find_free_channel(), 3);
  // With 1 and 2 reserved, the search hands out 3 to 32 in rising order. These 30 plays fill the
  // rest, and 0 then means that no channel was found.
  for (int want = 3; want <= 32; ++want) EXPECT_EQ(audio.play(s, opts()), want);
  EXPECT_EQ(audio.find_free_channel(), 0);
  EXPECT_EQ(audio.play(s, opts()), 0);
  EXPECT_TRUE(log.contains("no free channel"));
  // Reserved channels still play when named.
  EXPECT_EQ(audio.play(s, opts(1)), 1);
  // A paused channel holds its sound and stays taken.
  audio.pause(7);
  audio.stop(8);
  EXPECT_EQ(audio.find_free_channel(), 8);
  EXPECT_TRUE(audio.is_paused(7));
  EXPECT_FALSE(audio.is_playing(7));
  // 33 lies past the last channel. Like a null sound, it is refused with 0 and no exception.
  EXPECT_EQ(audio.play(s, opts(33)), 0);
  EXPECT_EQ(audio.play(nullptr, opts()), 0);
}

TEST_F(SilentAudioTest, FadeInRisesToTheChannelVolumeEvenWhenItChanges) {
  auto s = sound(10000);
  audio.set_volume(3, 0.5);
  audio.play(s, opts(3, 0, 3000));
  EXPECT_DOUBLE_EQ(audio.level(3), 0);
  run_ms(1500);
  // Half of the 3000 ms ramp times the channel volume: 0.5 x 0.5 = 0.25.
  EXPECT_NEAR(audio.level(3), 0.25, 0.01);
  // Setting the volume during a fade-in keeps the fade: it now rises to 1.
  audio.set_volume(3, 1);
  EXPECT_NEAR(audio.level(3), 0.5, 0.01);
  // 1500 + 1600 ms passes the end of the 3000 ms ramp, so the level is exactly the volume.
  run_ms(1600);
  EXPECT_DOUBLE_EQ(audio.level(3), 1);
  EXPECT_DOUBLE_EQ(audio.volume(3), 1);
}

TEST_F(SilentAudioTest, FadeOutEndsInAStopEvenWhenTheVolumeIsSet) {
  auto s = sound(10000);
  audio.play(s, opts(4));
  audio.fade_out(4, 1000);
  run_ms(500);
  EXPECT_NEAR(audio.level(4), 0.5, 0.02);
  audio.set_volume(4, 0.8);
  // The level is the ramp times the volume, here 0.5 x 0.8 = 0.4. The new volume rescales the
  // fade-out but does not cancel it.
  EXPECT_NEAR(audio.level(4), 0.4, 0.02);
  EXPECT_TRUE(audio.is_playing(4));
  run_ms(520);
  EXPECT_FALSE(audio.is_playing(4));
  ASSERT_EQ(ends.list.size(), 1u);
  EXPECT_FALSE(ends.list[0].completed);
  // The channel keeps its volume for the next play, at full ramp.
  audio.play(s, opts(4));
  EXPECT_DOUBLE_EQ(audio.level(4), 0.8);
}

TEST_F(SilentAudioTest, FadeToMovesTheVolumeAndAnExplicitVolumeCancelsIt) {
  auto s = sound(10000);
  audio.play(s, opts(6));
  audio.fade_to(6, 0.2, 800);
  run_ms(400);
  // Unlike fade_out, fade_to moves the volume itself: halfway from 1 to 0.2 is 0.6.
  EXPECT_NEAR(audio.volume(6), 0.6, 0.02);
  audio.set_volume(6, 0.9);
  // Long enough for the cancelled fade to have reached 0.2, had it still been running.
  run_ms(800);
  EXPECT_DOUBLE_EQ(audio.volume(6), 0.9);
  // A play that ends leaves a running fade at its target.
  audio.fade_to(6, 0.3, 5000);
  audio.stop(6);
  EXPECT_DOUBLE_EQ(audio.volume(6), 0.3);
  // On an idle channel the level is set at once.
  audio.fade_to(9, 0.4, 1000);
  EXPECT_DOUBLE_EQ(audio.volume(9), 0.4);
}

TEST_F(SilentAudioTest, PauseFreezesTimeAndFades) {
  auto s = sound(100);
  audio.play(s, opts(3, 0, 100));
  run_ms(50);
  const double level = audio.level(3);
  audio.pause(3);
  run_ms(1000);
  EXPECT_DOUBLE_EQ(audio.level(3), level);
  EXPECT_TRUE(ends.list.empty());
  audio.resume(3);
  // Only unpaused time counts. 50 ms were played before the pause; two frames bring that to about
  // 83 ms, and the next three pass the sound's 100 ms.
  run_ms(33);
  EXPECT_TRUE(audio.is_playing(3));
  run_ms(34);
  ASSERT_EQ(ends.list.size(), 1u);
  EXPECT_TRUE(ends.list[0].completed);
}

TEST_F(SilentAudioTest, StopAllPauseAllAndMaster) {
  auto s = sound(1000);
  audio.play(s, opts(1));
  audio.play(s, opts(2));
  // Channel 0 means all channels for pause and resume, as stop() does without an argument.
  audio.pause(0);
  EXPECT_TRUE(audio.is_paused(1) && audio.is_paused(2));
  audio.resume(0);
  EXPECT_TRUE(audio.is_playing(1) && audio.is_playing(2));
  audio.set_master_volume(1.5);
  EXPECT_DOUBLE_EQ(audio.master_volume(), 1);
  audio.stop();
  frame();
  EXPECT_EQ(ends.list.size(), 2u);
}

TEST_F(SilentAudioTest, DisposeStopsAndLaterPlaysDoNothing) {
  auto s = sound(1000);
  audio.play(s, opts(12));
  audio.dispose(s);
  // Disposing twice is allowed and adds no second report: the list below holds one entry.
  audio.dispose(s);
  EXPECT_TRUE(s->disposed());
  EXPECT_FALSE(audio.is_playing(12));
  EXPECT_EQ(audio.play(s, opts()), 0);
  frame();
  ASSERT_EQ(ends.list.size(), 1u);
  EXPECT_FALSE(ends.list[0].completed);
}

TEST_F(SilentAudioTest, PitchIsKeptAndCallbackErrorsReachTheSink) {
  audio.set_pitch(10, 1.5);
  EXPECT_DOUBLE_EQ(audio.pitch(10), 1.5);
  EXPECT_DOUBLE_EQ(audio.pitch(11), 1);
  int caught = 0;
  // An exception thrown by a callback is handed to the sink instead of leaving update(). The count
  // stays at 1 over the later frames, so the callback is not run again.
  audio.set_error_sink([&](std::exception_ptr) { ++caught; });
  PlayOptions o;
  o.on_complete = [](int, bool) { throw std::runtime_error("boom"); };
  audio.play(sound(10), o);
  run_ms(50);
  EXPECT_EQ(caught, 1);
}

// Minimal Ogg pages: the first holds the codec's identification header, the
// last a granule position that gives the length.
std::string ogg_page(uint64_t granule, const std::string& packet) {
  std::string p = "OggS";
  p.push_back(0);
  p.push_back(0);
  // The granule position is written low byte first, as Ogg stores it.
  for (int i = 0; i < 8; ++i) p.push_back(static_cast<char>(granule >> (8 * i)));
  p.append(12, '\0');  // serial, sequence, crc
  // One segment, whose length is the next byte. The packet must stay under 255 bytes, since a
  // length of 255 says that it continues in another segment.
  p.push_back(1);
  p.push_back(static_cast<char>(packet.size()));
  return p + packet;
}

TEST(SoundProbe, MeasuresHeaders) {
  // Lengths are passed wherever a literal holds a zero byte, because the constructor would
  // otherwise stop at the first one.
  std::string vorbis_id = std::string("\x01vorbis", 7) + std::string(4, '\0') + std::string("\x02", 1);
  vorbis_id += std::string("\x44\xac\x00\x00", 4) + std::string(16, '\0');  // 44100 Hz
  // The bytes 38 01 are the pre-skip, low byte first: 0x0138 = 312 samples.
  std::string opus_id = std::string("OpusHead") + "\x01\x02" + std::string("\x38\x01", 2) + std::string(9, '\0');
  const std::string wav = wav_bytes(500);
  // Length is the last usable granule over the rate: 88200 / 44100 = 2 s for Vorbis. Opus counts
  // at 48000 Hz and drops the pre-skip, (48312 - 312) / 48000 = 1 s. A granule of UINT64_MAX marks
  // a page on which no packet ends, so the page before it decides. The cut wav keeps 4000 data
  // bytes, half of its 500 ms.
  struct Case {
    const char* what;
    std::string bytes;
    double ms;  // < 0: not measurable
  } cases[] = {
      {"wav", wav, 500},
      {"truncated wav plays what it holds", wav.substr(0, 44 + 4000), 250},
      {"wav without data", wav.substr(0, 36), -1},
      {"vorbis", ogg_page(0, vorbis_id) + ogg_page(88200, std::string(30, 'x')), 2000},
      {"vorbis, last page open", ogg_page(0, vorbis_id) + ogg_page(44100, "y") + ogg_page(UINT64_MAX, "z"), 1000},
      {"opus with pre-skip", ogg_page(0, opus_id) + ogg_page(48000 + 312, std::string(30, 'x')), 1000},
      {"ogg of another codec", ogg_page(0, std::string(30, 'q')), -1},
      {"empty", "", -1},
      {"text", "hello, world", -1},
  };
  for (const auto& c : cases) {
    const auto ms = probe_sound_duration_ms(c.bytes);
    if (c.ms < 0) {
      EXPECT_FALSE(ms.has_value()) << c.what;
    } else {
      ASSERT_TRUE(ms.has_value()) << c.what;
      EXPECT_NEAR(*ms, c.ms, 1e-6) << c.what;
    }
  }
}

}  // namespace
}  // namespace pf::test
