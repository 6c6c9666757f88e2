/*
 * Plays animations on a small character parsed from JSON and checks the resulting bone poses,
 * drawn nodes and reported events. The fixture parses that text afresh for each test, and its
 * listener turns the animation state's notices into strings whose order the tests compare. Each
 * step advances the state's time, applies the pose to the skeleton, then recomputes world
 * transforms, after which bones and the drawing group are read. Lengths in the JSON are halved on
 * parsing, so expected positions and sizes are half of those written there. The last test covers
 * malformed, unknown and absent data.
 */
#include "platform/anim/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/animation_state.h"

namespace pf {
namespace {

// A small character: a body with an arm and a hat slot, two dress skins,
// and animations that exercise every timeline kind and keyed events.
const char* kCow = R"({
  "skeleton": { "name": "cow" },
  "bones": [
    { "name": "root" },
    { "name": "body", "parent": "root", "y": -100, "length": 80 },
    { "name": "arm", "parent": "body", "x": 40, "rotation": 0, "length": 60 }
  ],
  "slots": [
    { "name": "body", "bone": "body", "attachment": "body" },
    { "name": "arm", "bone": "arm", "attachment": "arm", "color": "ff000080" },
    { "name": "hat", "bone": "body" }
  ],
  "skins": {
    "default": {
      "body": { "body": { "width": 80, "height": 120 } },
      "arm": { "arm": { "x": 30, "width": 60, "height": 20 } }
    },
    "coat_red": { "arm": { "arm": { "image": "arm_red", "x": 30, "width": 60, "height": 20 } } },
    "coat_blue": {
      "arm": { "arm": { "image": "arm_blue", "x": 30, "width": 60, "height": 20 } },
      "hat": { "hat": { "image": "hat_blue", "y": -70, "width": 40, "height": 30 } }
    }
  },
  "events": { "moo": { "int": 1 }, "step": { "string": "free_channel" } },
  "animations": {
    "hello_1": {
      "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 90 } ] } },
      "events": [ { "time": 0.5, "name": "moo" }, { "time": 0.75, "name": "moo", "int": 7 } ]
    },
    "walk": {
      "duration": 1,
      "bones": { "body": { "translate": [ { "time": 0, "x": 0 }, { "time": 0.5, "x": 20 }, { "time": 1, "x": 0 } ] } },
      "events": [ { "time": 0.25, "name": "step" } ]
    },
    "idle_1": {
      "bones": {
        "arm": { "rotate": [ { "time": 0, "angle": 0, "curve": "stepped" }, { "time": 1, "angle": 40 } ] },
        "body": { "scale": [ { "time": 0, "x": 1, "y": 1, "curve": [0.5, 0, 0.5, 1] }, { "time": 1, "x": 2, "y": 0.5 } ] }
      }
    },
    "blink": {
      "slots": { "hat": { "attachment": [ { "time": 0.5, "name": "hat" }, { "time": 0.8, "name": null } ] } },
      "events": [ { "time": 1, "name": "moo" } ]
    }
  }
})";

// Members are destroyed in reverse order, so the log and the data outlive the skeleton and the
// state built from them.
struct SkeletonFixture : ::testing::Test {
  Log log;
  std::shared_ptr<SkeletonData> data;
  std::unique_ptr<Skeleton> skeleton;
  std::shared_ptr<AnimationStateData> mixes;
  std::unique_ptr<AnimationState> state;
  std::vector<std::string> heard;  // "type:animation[:event:int:string]"

  SkeletonFixture() {
    log.set_capture(true);
    // At 0.5 the arm's x of 40 becomes 20 and its image width of 60 becomes 30; angles and scale
    // keys stay as written.
    data = SkeletonData::parse(kCow, 0.5, log);
    // A fatal assertion cannot be used in a constructor, so a failed parse is recorded here and
    // construction goes on.
    EXPECT_TRUE(data);
    skeleton = std::make_unique<Skeleton>(data, log);
    mixes = std::make_shared<AnimationStateData>(data);
    state = std::make_unique<AnimationState>(mixes, log);
    state->add_listener([this](const AnimationEvent& e) {
      // Indexed by the event's type, so the order must match the enum's values.
      static const char* kinds[] = {"start", "end", "complete", "event"};
      std::string s = std::string(kinds[e.type]) + ":" + e.animation;
      // An event without a string leaves a trailing colon: moo at 0.5 s takes its declared int of
      // 1 and reads "event:hello_1:moo:1:".
      if (e.type == AnimationEvent::Event)
        s += ":" + e.event.name + ":" + std::to_string(e.event.intValue) + ":" + e.event.stringValue;
      heard.push_back(s);
    });
  }

  // update, apply and world transforms, as a character does each frame.
  void update(double seconds) {
    // The order matters: apply uses the time that update has just reached, and world transforms
    // are worked out from the bone values that apply wrote.
    state->update(seconds);
    state->apply(*skeleton);
    skeleton->update_world_transform();
  }
  // The result is dereferenced unchecked, so the name must be that of a bone in kCow.
  const Bone& bone(const char* name) { return *skeleton->find_bone(name); }
};

TEST_F(SkeletonFixture, ReadsAtScaleAndPosesAfterAnUpdate) {
  EXPECT_EQ(data->bones[1].y, -50);                                  // scaled
  // Skin attachments are looked up by slot index and name; index 1 is the arm slot.
  EXPECT_EQ(data->default_skin->attachment(1, "arm")->width, 30);  // scaled
  // The colour string is red, green, blue, alpha in hex, and 80 in hex is 128.
  EXPECT_EQ(data->slots[1].color.a, 128 / 255.f);

  auto group = skeleton->enable_drawing();
  ASSERT_EQ(group->numChildren(), 2u);  // body and arm; the hat slot is empty
  ASSERT_TRUE(state->set_animation(0, "hello_1", false));
  update(0.5);
  // The rotation runs from 0 to 90 over one second, so half a second gives 45.
  EXPECT_DOUBLE_EQ(bone("arm").rotation, 45);
  // arm origin: root (0,0) -> body (0,-50) -> arm (+20, 0)
  EXPECT_NEAR(bone("arm").world.tx, 20, 1e-9);
  EXPECT_NEAR(bone("arm").world.ty, -50, 1e-9);
  // The arm's image centre is 15 along the arm, which now points down-right.
  auto arm = std::static_pointer_cast<ImageNode>(group->child(1));
  // The attachment's x of 30 is 15 after scaling. Turned by 45 degrees it adds about 10.6 on each
  // axis, putting the centre near (30.6, -39.4), with y growing downwards.
  EXPECT_NEAR(arm->x, 20 + 15 * std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(arm->y, -50 + 15 * std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(arm->rotation, 45, 1e-9);
  EXPECT_EQ(arm->width(), 30);
  // The default skin's arm gives no image, so the attachment's own name serves as the path.
  EXPECT_EQ(arm->path, "arm");
  // The slot's colour tints the node: its red and green go to the fill, its alpha of 128/255 to
  // the node's alpha.
  EXPECT_FLOAT_EQ(arm->fill.r, 1);
  EXPECT_FLOAT_EQ(arm->fill.g, 0);
  EXPECT_NEAR(arm->alpha, 0.5, 0.01);
}

TEST_F(SkeletonFixture, CurvesSteppedAndBezier) {
  state->set_animation(0, "idle_1", false);
  update(0.5);
  EXPECT_EQ(bone("arm").rotation, 0);  // stepped: held until the next key
  // An ease-in-out bezier is symmetric: half way in time is half way in value.
  EXPECT_NEAR(bone("body").scaleX, 1.5, 1e-3);
  update(0.25);
  // At 0.75 s a straight line would give 1 + 0.75 = 1.75 for x and 1 - 0.375 = 0.625 for y. Being
  // ahead means a larger x but a smaller y, as y shrinks.
  EXPECT_GT(bone("body").scaleX, 1.75);  // past the middle it is ahead of linear
  EXPECT_LT(bone("body").scaleY, 0.625);
}

TEST_F(SkeletonFixture, MixedTransitionBlendsTheTwoPoses) {
  // A mix belongs to one direction: this covers walk to hello_1, and the switch back at the end of
  // the test gets the default.
  mixes->set_mix("walk", "hello_1", 0.5, log);
  state->set_animation(0, "walk", true);
  update(0.25);  // body x 5 (10 at the data's scale of 0.5)
  EXPECT_NEAR(bone("body").x, 5, 1e-9);
  state->set_animation(0, "hello_1", false);
  // The outgoing walk keeps advancing while it fades. At equal weights body x is (10 + 0) / 2 = 5
  // and the arm is (0 + 22.5) / 2 = 11.25.
  update(0.25);
  // Half way through the mix: walk is at 0.5 (x 10, arm 0), hello at 0.25
  // (x 0, arm 22.5).
  EXPECT_NEAR(bone("body").x, 5, 1e-9);
  EXPECT_NEAR(bone("arm").rotation, 11.25, 1e-9);
  update(0.25);  // mix over
  // hello_1 has no key for the body, so once walk has faded out the body is back at its setup x of
  // 0.
  EXPECT_NEAR(bone("body").x, 0, 1e-9);
  EXPECT_NEAR(bone("arm").rotation, 45, 1e-9);
  // Without a mix of its own the default (0) applies: an instant switch.
  state->set_animation(0, "walk", true);
  // Now the arm is the bone without a key: walk leaves it at its setup rotation instead of the 45
  // it had reached.
  update(0.25);
  EXPECT_NEAR(bone("body").x, 5, 1e-9);
  EXPECT_NEAR(bone("arm").rotation, 0, 1e-9);
}

TEST_F(SkeletonFixture, QueuedAnimationsStartAfterTheOneBeforeLessTheMix) {
  // An empty track starts an added animation at once.
  ASSERT_TRUE(state->add_animation(0, "hello_1", false));
  ASSERT_TRUE(state->current(0));
  EXPECT_EQ(state->current(0)->name(), "hello_1");
  mixes->set_mix("hello_1", "walk", 0.5, log);
  // With no delay given, walk starts at the end of hello_1 less the mix: 1 - 0.5 = 0.5 s.
  state->add_animation(0, "walk", true);
  EXPECT_EQ(state->queued(0), 1u);
  update(0.4);
  EXPECT_EQ(state->current(0)->name(), "hello_1");
  update(0.2);  // 0.6 s: walk took over at 1 - 0.5
  EXPECT_EQ(state->current(0)->name(), "walk");
  // The time past the handover is carried into the new entry: 0.6 - 0.5 = 0.1.
  EXPECT_NEAR(state->current(0)->time, 0.1, 1e-9);
  // hello_1 is replaced before its end, so it reports an end but no complete.
  std::vector<std::string> expected = {"start:hello_1", "event:hello_1:moo:1:", "end:hello_1", "start:walk"};
  EXPECT_EQ(heard, expected);
  // A looping animation goes on until replaced; complete each run.
  heard.clear();
  // Walk goes from 0.1 to 1.1, passing its step at 0.25 and its end at 1. The fading hello_1
  // passes its second moo at 0.75 meanwhile, and that stays silent.
  update(1.0);
  expected = {"event:walk:step:0:free_channel", "complete:walk"};
  EXPECT_EQ(heard, expected);
}

TEST_F(SkeletonFixture, QueueDelaysCountFromTheStartOfTheEntryBefore) {
  // Zero means the whole length less the mix, a positive delay counts from the start of the entry
  // before, and a negative one counts back from its end: 1 - 0.25 = 0.75.
  struct Case {
    const char* name;
    double delay;   // as given to add_animation
    double starts;  // when walk takes over
  } cases[] = {
      {"after the whole length", 0, 1.0},
      {"a positive delay", 0.3, 0.3},
      {"earlier by a negative one", -0.25, 0.75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty track, or the entries left from the case before would take part.
    state->clear_tracks();
    state->set_animation(0, "hello_1", false);
    state->add_animation(0, "walk", true, c.delay);
    double t = 0;
    while (state->current(0)->name() == "hello_1" && t < 2) update(0.05), t += 0.05;
    // The takeover is noticed at the end of a 0.05 s step, so it may be seen up to one step late.
    EXPECT_NEAR(t, c.starts, 0.05 + 1e-9);
  }
  // A positive delay on an empty track waits before the entry plays.
  state->clear_tracks();
  // Clearing the tracks does not pose the bones, so the arm is reset here for the check of 0 below
  // to mean anything.
  skeleton->set_to_setup_pose();
  state->add_animation(0, "hello_1", false, 0.5);
  update(0.4);
  EXPECT_EQ(bone("arm").rotation, 0);  // still waiting: the pose is untouched
  // 0.4 + 0.35 - 0.5 leaves 0.25 s of play, a quarter of the way to 90 degrees.
  update(0.35);
  EXPECT_NEAR(bone("arm").rotation, 22.5, 1e-9);  // 0.25 s in
}

TEST_F(SkeletonFixture, NonLoopingEndsAtTheFirstUpdateAfterItsEndAndKeepsItsPose) {
  state->set_animation(0, "hello_1", false);
  // Landing exactly on the end reports complete but keeps the entry current; the next update
  // removes it and reports its end.
  update(1.0);
  EXPECT_TRUE(state->current(0));
  EXPECT_EQ(heard.back(), "complete:hello_1");
  update(0.1);
  EXPECT_FALSE(state->current(0));
  EXPECT_EQ(heard.back(), "end:hello_1");
  update(0.1);
  EXPECT_NEAR(bone("arm").rotation, 90, 1e-9);  // last pose kept
}

TEST_F(SkeletonFixture, AListenerMaySetTheNextAnimation) {
  // This calls back into the state while it is still notifying its listeners. The replaced entry
  // must still report its end before walk reports its start.
  state->add_listener([this](const AnimationEvent& e) {
    if (e.type == AnimationEvent::Complete && e.animation == "hello_1") state->set_animation(0, "walk", true);
  });
  state->set_animation(0, "hello_1", false);
  update(1.0);
  ASSERT_TRUE(state->current(0));
  EXPECT_EQ(state->current(0)->name(), "walk");
  // The update passes both moos first, so the last three entries are the ones about the handover.
  std::vector<std::string> tail(heard.end() - 3, heard.end());
  std::vector<std::string> expected = {"complete:hello_1", "end:hello_1", "start:walk"};
  EXPECT_EQ(tail, expected);
  update(0.3);
  EXPECT_EQ(heard.back(), "event:walk:step:0:free_channel");
}

TEST_F(SkeletonFixture, KeyedEventsFireAtTheirTimesOnTheVirtualClock) {
  state->set_animation(0, "walk", true);
  std::vector<double> at;
  double clock = 0;
  state->add_listener([&](const AnimationEvent& e) {
    if (e.type == AnimationEvent::Event) at.push_back(clock);
  });
  for (int frame = 1; frame <= 150; ++frame) {  // 2.5 s
    // Set before the update, so that an event heard during it is stamped with the time this frame
    // reaches.
    clock = frame / 60.0;
    update(1 / 60.0);
  }
  // Fatal on a mismatch, since the loop below indexes three entries.
  ASSERT_EQ(at.size(), 3u);  // 0.25, 1.25, 2.25
  // An event is heard in the first frame that reaches its time, hence up to one frame late.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(at[i], 0.25 + i, 1 / 60.0 + 1e-9);

  // Several events passed in one update come in time order.
  heard.clear();
  state->set_animation(0, "hello_1", false);
  // 0.9 s passes the keys at 0.5 and 0.75 but not the end, so no complete follows. The second
  // key's own int of 7 overrides the declared 1.
  update(0.9);
  std::vector<std::string> expected = {"end:walk", "start:hello_1", "event:hello_1:moo:1:", "event:hello_1:moo:7:"};
  EXPECT_EQ(heard, expected);
}

TEST_F(SkeletonFixture, SlotAttachmentTimelinesShowAndHideImagesInDrawOrder) {
  auto group = skeleton->enable_drawing();
  // The hat image exists only in this skin; under the default one the timeline would find nothing
  // to show.
  skeleton->set_skin(data->find_skin("coat_blue"));
  state->set_animation(0, "blink", false);
  update(0.6);
  ASSERT_EQ(group->numChildren(), 3u);
  EXPECT_EQ(std::static_pointer_cast<ImageNode>(group->child(2))->path, "hat_blue");  // hat is drawn last
  // At 0.9 s the null key at 0.8 has emptied the slot again.
  update(0.3);
  EXPECT_EQ(group->numChildren(), 2u);
}

TEST_F(SkeletonFixture, CombinedSkinLaterSkinWinsAndDefaultIsTheFallback) {
  auto group = skeleton->enable_drawing();
  auto combined = std::make_shared<Skin>("combined");
  combined->add_skin(*data->find_skin("coat_red"));
  combined->add_skin(*data->find_skin("coat_blue"));
  // Both coats define the same arm entry, so the later one replaces it; the hat is the second
  // entry.
  EXPECT_EQ(combined->size(), 2u);
  EXPECT_EQ(combined->attachment(1, "arm")->image, "arm_blue");

  skeleton->set_skin(combined);
  skeleton->set_to_setup_pose();
  skeleton->update_world_transform();
  // The combined skin holds a hat, but the hat slot names no attachment in its setup pose, so it
  // stays empty until one is set.
  ASSERT_EQ(group->numChildren(), 2u);
  EXPECT_EQ(std::static_pointer_cast<ImageNode>(group->child(0))->path, "body");  // from the default skin
  EXPECT_EQ(std::static_pointer_cast<ImageNode>(group->child(1))->path, "arm_blue");

  EXPECT_TRUE(skeleton->set_attachment("hat", "hat"));
  skeleton->update_world_transform();
  EXPECT_EQ(group->numChildren(), 3u);
  // The slot exists, so the call succeeds even though the attachment is unknown. An unknown slot,
  // such as the tail in the next test, makes it return false.
  EXPECT_TRUE(skeleton->set_attachment("hat", "no_such"));  // empties the slot
  skeleton->update_world_transform();
  EXPECT_EQ(group->numChildren(), 2u);

  // A new empty combined skin shows the default dress again.
  skeleton->set_skin(std::make_shared<Skin>("combined"));
  skeleton->set_to_setup_pose();
  skeleton->update_world_transform();
  EXPECT_EQ(std::static_pointer_cast<ImageNode>(group->child(1))->path, "arm");
}

TEST_F(SkeletonFixture, BadInputGivesADebugLineAndNothingPlays) {
  struct Case {
    const char* name;
    const char* json;
  } broken[] = {
      {"not json", "{ bones: "},
      {"no bones", R"({"bones": []})"},
      {"unknown parent", R"({"bones": [{"name": "root"}, {"name": "a", "parent": "nope"}]})"},
      {"wrong type", R"({"bones": [{"name": "root"}], "slots": 5, "animations": {"a": {"bones": {"root": {"rotate": [{"time": "x"}]}}}}})"},
  };
  for (const auto& c : broken) {
    log.clear();
    auto d = SkeletonData::parse(c.json, 1, log);
    if (std::string(c.name) == "wrong type") {
      ASSERT_TRUE(d) << c.name;  // wrong-typed values fall back to defaults
      // The root's timeline survives although its key time is a string and the slots are a number.
      EXPECT_EQ(d->animations.at("a")->bones.size(), 1u);
    } else {
      EXPECT_FALSE(d) << c.name;
      EXPECT_TRUE(log.contains("SKELETON")) << c.name;
    }
  }
  log.clear();
  // References to an unknown bone cost only the slot that makes them; the rest still loads, with a
  // line in the log.
  auto lenient = SkeletonData::parse(
      R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "ghost"}],
          "skins": {"default": {"s": {"a": {"width": 1, "height": 1}}}},
          "animations": {"a": {"bones": {"ghost": {"rotate": [{"time": 0}]}}}}})",
      1, log);
  ASSERT_TRUE(lenient);
  EXPECT_TRUE(lenient->slots.empty());
  EXPECT_TRUE(log.contains("SKELETON"));
  EXPECT_FALSE(SkeletonData::read_file("/nonexistent/cow.json", 1, log));
  auto unscaled = SkeletonData::parse(kCow, -2, log);  // read at 1 instead
  ASSERT_TRUE(unscaled);
  EXPECT_EQ(unscaled->bones[1].y, -100);

  // Missing data: an empty skeleton that draws and plays nothing.
  Skeleton none(nullptr, log);
  // Even without data a group is returned, so callers can use the result unchecked.
  EXPECT_EQ(none.enable_drawing()->numChildren(), 0u);
  AnimationState silent(std::make_shared<AnimationStateData>(nullptr), log);
  EXPECT_FALSE(silent.set_animation(0, "idle_1", true));
  silent.update(1);
  silent.apply(none);
  none.update_world_transform();
  state->set_animation(0, "walk", true);
  state->update(0.1);
  // The animation's bones belong to the data it was parsed with, so apply compares the two and
  // logs a refusal.
  state->apply(none);  // another skeleton's data: left alone
  EXPECT_TRUE(log.contains("not applied"));
  state->clear_tracks();
  // Drops what the walk above reported, so the closing check sees just what follows the refused
  // calls.
  heard.clear();

  log.clear();
  EXPECT_FALSE(state->set_animation(0, "dance", true));
  EXPECT_FALSE(state->add_animation(0, "dance", true));
  // A refused animation leaves the track empty rather than holding a placeholder.
  EXPECT_FALSE(state->current(0));
  EXPECT_FALSE(skeleton->set_skin("plaid"));
  EXPECT_FALSE(skeleton->set_attachment("tail", "tail"));
  EXPECT_FALSE(mixes->set_mix("walk", "dance", 1, log));
  EXPECT_TRUE(log.contains("SKELETON"));
  update(1);
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace pf
