// The audio service on the silent back end with the generated sound files.
#include <gtest/gtest.h>

#include "core/lib_object.h"
#include "core/sounds.h"
#include "platform/audio/audio.h"
#include "tests/core/core_fixture.h"

namespace duster {
namespace {

// The fixture builds the service under test on a booted app. The reference from make() belongs to
// app->sounds, so a second make() replaces that service and an earlier reference must not be used
// again.
class SoundsTest : public CoreTest {
 protected:
  Sounds& make(pf::Json session) {
    boot();
    // The session goes in before the service is built, so the switches are there from its first
    // moment.
    app->session = std::move(session);
    app->sounds = std::make_shared<Sounds>(*app);
    return *app->sounds;
  }
  pf::Audio& audio() { return rt->audio(); }
};

TEST_F(SoundsTest, DefinitionsFilesAndVolumes) {
  auto& s = make({{"sound", true}, {"music", true}});
  EXPECT_EQ(s.sounds_def.size(), 231u);
  EXPECT_EQ(s.sounds_def.at("doorbell_05").filename, "sfx/doorbell_02.ogg");
  EXPECT_EQ(s.sounds_def.at("f_walk_2").filename, "sfx/step_2.ogg");
  EXPECT_EQ(s.sounds_def.at("bathroom_wash_loop").volume, 0.5);
  EXPECT_EQ(s.sounds.size(), 232u);  // every definition and the button sound

  auto loop = s.play_sound("bathroom_wash_loop", std::nullopt, -1);
  // Channels 1 and 2 are kept back from free-channel playback, so an effect lands on 3 or above.
  ASSERT_TRUE(loop && *loop >= 3);
  EXPECT_DOUBLE_EQ(audio().volume(*loop), 0.5);
  // A volume given by the caller replaces the definition's 0.5 and does not scale it: the channel
  // plays at 0.8, not 0.4.
  auto louder = s.play_sound("bathroom_wash_loop", 0.8);
  EXPECT_DOUBLE_EQ(audio().volume(*louder), 0.8);
  auto button = s.play_sound("button_sound");
  ASSERT_TRUE(button && *button > 0);
  EXPECT_DOUBLE_EQ(audio().volume(*button), 1);
  EXPECT_FALSE(s.play_sound("sparkle"));      // no definition: nothing, nil
  EXPECT_EQ(s.play_sound("sparkle", std::nullopt, 0, 12), 12);  // ...or the channel given
}

TEST_F(SoundsTest, SwitchesAndStop) {
  {
    auto& silent = make({{"music", true}});  // no `sound`: effects stay silent
    EXPECT_FALSE(silent.play_sound("bubble_pop"));
    EXPECT_FALSE(silent.buttonSound());
  }
  auto& s = make({{"sound", true}});  // no `music`: the music plays
  const int music = s.bgMusic("bg_music", 0.5);
  EXPECT_TRUE(audio().is_playing(music));
  // Switching off pauses the channel and does not stop it, so the same channel number plays again
  // after the switch back on. The choice is also written to the session.
  s.toggleMusic(false);
  EXPECT_TRUE(audio().is_paused(music));
  EXPECT_EQ(app->session["music"], false);
  s.toggleMusic(true);
  EXPECT_TRUE(audio().is_playing(music));
  auto fx = s.play_sound("bubble_pop", std::nullopt, -1);
  // With the flag set the music is spared and only the effect stops; the later call without it
  // stops the music too.
  s.stop(1, true);
  EXPECT_FALSE(audio().is_playing(*fx));
  EXPECT_TRUE(audio().is_playing(music));
  s.stop(1);
  EXPECT_FALSE(audio().is_playing(music));
}

TEST_F(SoundsTest, MusicStartsPausedWhenSwitchedOff) {
  auto& s = make({{"sound", true}, {"music", false}});
  // The music still gets its channel while switched off, which leaves something for a later toggle
  // to resume.
  const int music = s.bgMusic();
  EXPECT_TRUE(audio().is_paused(music));
}

TEST_F(SoundsTest, DestroyedServicePlaysNothing) {
  auto& s = make({{"sound", true}, {"music", true}});
  const int music = s.bgMusic("bg_music", 0.5);
  auto fx = s.play_sound("bubble_pop", std::nullopt, -1);
  s.destroy();
  EXPECT_FALSE(audio().is_playing(music));
  EXPECT_FALSE(audio().is_playing(*fx));
  EXPECT_FALSE(s.get_sound_channel("bgMusic"));
  EXPECT_FALSE(s.play_sound("bubble_pop"));
  EXPECT_EQ(s.play_sound("bubble_pop", std::nullopt, 0, 12), 12);  // nothing plays on it
  EXPECT_FALSE(s.play_event_sound("f_hello", false));
  EXPECT_FALSE(s.buttonSound());
  // This method returns a plain int, so 0 stands for no channel where the others return an empty
  // optional.
  EXPECT_EQ(s.bgMusic(), 0);
  auto obj = new_object(*app);  // nor through an object's own sound
  EXPECT_FALSE(obj->play_sound("bubble_pop"));
  EXPECT_TRUE(s.sounds.empty());
  for (int ch = 1; ch <= pf::Audio::kChannels; ++ch) EXPECT_FALSE(audio().is_playing(ch)) << ch;
}

}  // namespace
}  // namespace duster
