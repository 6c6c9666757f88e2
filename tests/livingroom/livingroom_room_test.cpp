// The living room: its towel stage before the signs, and the fire loop
// that follows the mini-game events.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "tests/livingroom/livingroom_fixture.h"

namespace duster {
namespace {

using LivingRoomStage = LivingRoomTest;

bool visible(const pf::NodePtr& n) { return n && n->isVisible; }

TEST_F(LivingRoomStage, EveryMadeStainButTheRipsIsInTheCanvasAndTheSignsWaitForTheTowel) {
  auto& r = enter_livingroom({1, 3});
  h.advance(1600);
  auto d = dirt();
  ASSERT_TRUE(d);
  // The clock's stains are made (always) and wiped although the clock is
  // not wished; the chosen stains are hidden in their groups.
  std::vector<std::string> drawn;
  for (const auto& img : d->drawn_images) drawn.push_back(img.image);
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "clock_dirt"), drawn.end());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "clock_web_1"), drawn.end());
  EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "sopha_ripes"), drawn.end());
  EXPECT_FALSE(visible(item(r, "stain_2_1")));
  // A chosen rip stays in its group at half opacity.
  if (auto rips = item(r, "stain_3_1")) {
    EXPECT_TRUE(rips->isVisible);
    EXPECT_DOUBLE_EQ(rips->alpha, 0.5);
  }
  EXPECT_FALSE(item(r, "touch_2"));
  EXPECT_FALSE(visible(item(r, "sign_1")));
  EXPECT_FALSE(visible(item(r, "sign_3")));
  // A tap on the fireplace opens nothing while the stage runs.
  tap(*item(r, "touch_1"));
  h.advance(1100);
  EXPECT_EQ(r.scene.lock().get(), static_cast<Stage*>(&r));
  EXPECT_FALSE(item(r, "scene_fireplace"));
}

TEST_F(LivingRoomStage, AReleaseJustShortOfTheEndGlidesBackAndTheNextReleaseEndsTheStage) {
  auto& r = enter_livingroom({1, 3});
  h.advance(1600);
  const double home_x = r.towel->x, home_y = r.towel->y;
  auto d = dirt();
  towel_wipe(0.8);
  ASSERT_LT(d->progress, 1);
  h.advance(600);
  EXPECT_NEAR(r.towel->x, home_x, 0.01);
  EXPECT_NEAR(r.towel->y, home_y, 0.01);
  EXPECT_TRUE(item(r, "doodle"));
  EXPECT_FALSE(visible(item(r, "sign_1")));
  // Wiping on and letting go at progress 1 ends it; the signs pop one after
  // another, 250 ms times their id after the release.
  towel_wipe();
  EXPECT_GE(d->progress, 1);
  EXPECT_TRUE(r.towel->done);
  EXPECT_FALSE(item(r, "doodle"));
  auto sign1 = item(r, "sign_1"), sign3 = item(r, "sign_3");
  h.advance(500);
  EXPECT_NEAR(sign1->alpha, 1, 1e-9);
  EXPECT_LT(sign3->alpha, 0.01);
  h.advance(520);
  EXPECT_NEAR(sign3->alpha, 1, 1e-9);
  EXPECT_FALSE(r.check_finished());  // the signs are up: the mini-games wait
  // The towel is gone off the left edge and takes no more touches.
  EXPECT_LT(r.towel->x, r.m.screen.left);
}

TEST_F(LivingRoomStage, TheFireBurnsAtHalfVolumeAndFollowsTheMiniGameEvents) {
  auto& r = enter_livingroom({2, 3});
  EXPECT_TRUE(r.fire->isVisible);
  ASSERT_TRUE(loop_playing());
  EXPECT_DOUBLE_EQ(loop_volume(), 0.5);
  finish_towel();
  // Opening the clock fades the loop out over 1000 ms.
  tap(*item(r, "touch_2"));
  h.advance(500);
  EXPECT_GT(loop_volume(), 0.05);
  EXPECT_LT(loop_volume(), 0.45);
  h.advance(600);
  EXPECT_NEAR(loop_volume(), 0, 1e-9);
  EXPECT_TRUE(loop_playing());
  // Confirming the exit brings it back to 0.5 over 500 ms.
  tap(*item(lui(), "button_arrow"));
  h.advance(400);
  auto popup = item_as<ExitPopup>(lui(), "dialog");
  ASSERT_TRUE(popup);
  tap(*popup->items.at(key("confirm_button")));
  h.advance(400 + 600);
  EXPECT_NEAR(loop_volume(), 0.5, 1e-9);
}

TEST_F(LivingRoomStage, AWishedFireplaceIsColdAndSilentAndLeavingItChangesNothing) {
  auto& r = enter_livingroom({1, 2});
  EXPECT_FALSE(r.fire->isVisible);
  EXPECT_EQ(r.fire_loop, 0);
  finish_towel();
  open_lr<FireplaceMinigame>(1);
  tap(*item(lui(), "button_arrow"));
  h.advance(400);
  auto popup = item_as<ExitPopup>(lui(), "dialog");
  ASSERT_TRUE(popup);
  tap(*popup->items.at(key("confirm_button")));
  h.advance(1000);
  EXPECT_EQ(r.fire_loop, 0);
  EXPECT_FALSE(r.fire->isVisible);
}

TEST_F(LivingRoomStage, WithTheSoundOffNoLoopIsKeptAndNoVolumeChanges) {
  auto& r = enter_livingroom({2, 3}, /*sound=*/false);
  EXPECT_EQ(r.fire_loop, 0);
  for (int ch = 1; ch <= 32; ++ch) EXPECT_FALSE(rt->audio().is_playing(ch)) << ch;
  finish_towel();
  open_lr<ClockMinigame>(2);
  for (int ch = 1; ch <= 32; ++ch) EXPECT_DOUBLE_EQ(rt->audio().volume(ch), 1) << ch;
}

TEST_F(LivingRoomStage, LeavingTheRoomStopsTheLoop) {
  auto& r = enter_livingroom({2, 3});
  const int ch = r.fire_loop;
  ASSERT_GT(ch, 0);
  rt->scenes().go_to("game_town");
  h.advance(400);
  EXPECT_FALSE(rt->audio().is_playing(ch));
}

}  // namespace
}  // namespace duster
