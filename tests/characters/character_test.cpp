// The animated characters: aliases, queued animations, combined skins,
// voices on their channels, and their end with their owner.
#include <gtest/gtest.h>

#include <set>

#include "core/lib_character.h"
#include "core/sounds.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "tests/core/core_fixture.h"
#include "tests/support/harness.h"

namespace duster {
namespace {

// Boots the app with sound and music on and its own Sounds object before each test, because the
// voice tests look at real audio channels.
class CharacterTest : public CoreTest {
 protected:
  void SetUp() override {
    boot();
    app->session = {{"sound", true}, {"music", true}};
    app->sounds = std::make_shared<Sounds>(*app);
  }
  // The concrete name on track 0, such as idle_2, where the character's own animation field holds
  // the alias that was asked for. An empty track gives an empty string.
  std::string playing(Character& c) { return c.state->current(0) ? c.state->current(0)->name() : ""; }
};

TEST_F(CharacterTest, AliasesPickAmongTheirVariants) {
  auto fox = new_character(*app, "fox");
  std::set<std::string> seen;
  // Were both variants equally likely, 40 draws would leave one unseen with a chance of only 2 in
  // 2^40.
  for (int i = 0; i < 40; ++i) {
    fox->setAnimation("idle", true);
    EXPECT_EQ(fox->animation, "idle");
    seen.insert(playing(*fox));
  }
  EXPECT_EQ(seen, (std::set<std::string>{"idle_1", "idle_2"}));
  fox->setAnimation("walk2", true);
  EXPECT_EQ(playing(*fox), "walk2");
  fox->setAnimation("lose");
  // The alias is lose but its animations are named loose_1 and loose_2, so an alias cannot be
  // resolved by matching prefixes.
  EXPECT_TRUE(playing(*fox) == "loose_1" || playing(*fox) == "loose_2");
}

TEST_F(CharacterTest, HelloThenQueuedIdleAndAddOnAnEmptyTrack) {
  auto cow = new_character(*app, "cow", 0.5);
  cow->addAnimation("walk", true);  // empty track: starts at once
  EXPECT_EQ(playing(*cow), "walk");
  cow->setAnimation("hello");
  const std::string hello = playing(*cow);
  // Searching back from position 0 can match only at the start, so this tests the prefix and
  // leaves the variant open.
  EXPECT_EQ(hello.rfind("hello_", 0), 0u);
  cow->addAnimation("idle", true);
  EXPECT_EQ(playing(*cow), hello);
  const double len = cow->state->current(0)->animation->duration;
  // One step just past the end of hello, which does not loop, lets the queued idle take the track.
  cow->update(len + 0.05);
  EXPECT_EQ(playing(*cow).rfind("idle_", 0), 0u);
  EXPECT_EQ(cow->animation, "idle");
}

TEST_F(CharacterTest, LaterSkinWinsOnTheSameSlotAndName) {
  auto cow = new_character(*app, "cow", 0.5);
  cow->newSkin();
  cow->addSkin("c1");
  cow->addSkin("c2");
  cow->applySkin();
  cow->update(0);
  const auto& data = cow->skeleton->data();
  auto c2 = data.find_skin("c2");
  ASSERT_TRUE(c2);
  // Every slot that c2 dresses shows c2's attachment.
  int checked = 0;
  // Slots that show nothing, or whose attachment c2 does not have under the same name, are
  // skipped.
  for (size_t i = 0; i < cow->skeleton->slots().size(); ++i) {
    const auto& slot = cow->skeleton->slots()[i];
    if (!slot.attachment) continue;
    if (auto* a = c2->attachment(int(i), slot.attachment->name)) {
      EXPECT_EQ(slot.attachment->image, a->image);
      ++checked;
    }
  }
  // Without this the loop could pass having compared nothing.
  EXPECT_GT(checked, 0);
}

TEST_F(CharacterTest, VoicesSpeakOnTheirChannel) {
  auto& audio = rt->audio();
  auto fox = new_character(*app, "fox", 1, true);  // no channel set: 32
  fox->setAnimation("hello");
  // Half a second at 60 frames a second, time for the voice to start.
  frames(30);
  EXPECT_EQ(audio.channel_sound(32) != nullptr || audio.is_playing(32), true);
  auto panda = new_character(*app, "panda", 0.5, true);
  // Set before the animation so that the voice of hello starts on 29 and not on the default 32.
  panda->f().sound_channel = 29;
  panda->setAnimation("hello");
  frames(30);
  EXPECT_TRUE(audio.channel_sound(29));
}

TEST_F(CharacterTest, DestroyRemovesTheFrameHandlerAndStopsTheVoice) {
  auto owner = new_object(*app);
  auto fox = new_character(*app, "fox", 1, true);
  fox->f().sound_channel = 30;
  owner->add_item("fox", fox);
  fox->setAnimation("hello");
  frames(30);
  // The silence expected after the destroy proves something only if the voice was on its channel
  // before it.
  ASSERT_TRUE(rt->audio().channel_sound(30));
  owner->destroy();
  frames(1);
  EXPECT_FALSE(rt->audio().is_playing(30));
  // No longer advancing: the state stands still.
  const double t = fox->state->current(0) ? fox->state->current(0)->time : -1;
  // The local pointer keeps the character readable after its owner has gone. A frame handler still
  // attached would move the track time on during these ten frames; -1 stands for an empty track.
  frames(10);
  EXPECT_EQ(fox->state->current(0) ? fox->state->current(0)->time : -1, t);
}

TEST_F(CharacterTest, FirstSelfStepIsOneFrameNotTheTimeSinceLaunch) {
  frames(600);  // ten seconds after launch
  auto fox = new_character(*app, "fox", 1, true);
  fox->setAnimation("walk2", true);
  frames(1);
  // One frame is about 0.017 s, well under the limit, while a first step counted from launch would
  // be ten seconds long.
  EXPECT_LT(fox->state->current(0)->time, 0.05);
}

}  // namespace
}  // namespace duster

namespace duster {
namespace {

// The five species standing on their shadows, drawn off-screen: every one
// shows coloured pixels above its shadow.
TEST(CharacterPicture, FiveSpeciesStandOnTheirShadows) {
  pf::test::Harness h({.offscreen = true});
  App app(h.rt());
  app.make_utils();
  // The background goes in before the characters, so it is drawn behind them.
  auto ground = h.rt().display().new_rect(nullptr, 480, 320);
  ground->x = 240;
  ground->y = 160;
  ground->fill = pf::Color{0.78f, 0.92f, 0.72f, 1};
  std::vector<CharacterPtr> cast;
  const char* species[] = {"fox", "cow", "dog", "elephant", "panda"};
  for (int i = 0; i < 5; ++i) {
    auto c = new_character(app, species[i], i == 0 ? 0.8 : 0.6);
    // The five stand 92 points apart, from 55 to 423, which keeps them within the 480 of the
    // ground.
    c->x = 55 + i * 92;
    c->y = 270;
    h.rt().display().stage()->insert(c);
    // The dog and the fox keep the look they are created with; the others get a combined skin, and
    // the zero step poses them without moving time on.
    if (std::string(species[i]) != "dog" && std::string(species[i]) != "fox") {
      c->newSkin();
      c->addSkin("c2");
      c->addSkin("pupil_2");
      c->applySkin();
      c->update(0);
    }
    cast.push_back(c);
  }
  h.frames(2);
  const std::string file = (h.documents() / "characters.png").string();
  ASSERT_TRUE(h.screenshot(file));
  // A second copy is written only when the environment names a directory; the test does not depend
  // on it.
  if (const char* out = std::getenv("DUSTER_BUILD_DIR")) h.screenshot(std::string(out) + "/characters.png");
  for (auto& c : cast) {
    const auto b = c->contentBounds();
    EXPECT_GT(b.height(), 40) << c->species();  // more than a shadow
    // y grows downwards and the characters stand at 270, so their top must be more than 20 points
    // above that.
    EXPECT_LT(b.yMin, 250) << c->species();
  }
}

}  // namespace
}  // namespace duster
