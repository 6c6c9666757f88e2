// The garden's room view and its two ambient loops, through the room scene.
#include "tests/garden/garden_fixture.h"

namespace duster {
namespace {

// Only the loose stains count: a stain_fixed_ name never matches, and numbers missing from the row
// add nothing.
int count_stains(const Object& r, int row) {
  int n = 0;
  for (int j = 1; j <= 10; ++j) n += r.items.count(Key{"stain_" + std::to_string(row) + "_" + std::to_string(j)});
  return n;
}

TEST_F(GardenTest, StainsAndColourFollowTheWish) {
  for (const auto& wished : std::vector<std::vector<int>>{{2, 3}, {1, 3}, {1, 2}}) {
    SCOPED_TRACE(std::to_string(wished[0]) + "," + std::to_string(wished[1]));
    auto& r = enter_garden(wished);
    // Each pair is in ascending order, so 1 can only stand first and 3 only second, while 2 may be
    // either. {1, 2} gives bees and hedge but no dog.
    const bool bees = wished[0] == 1, hedge = wished[0] == 2 || wished[1] == 2, dog = wished[1] == 3;
    auto messy = item(r, "stain_2_7"), tidy = item(r, "stain_fixed_2_7");
    ASSERT_TRUE(messy && tidy);  // the flowers are always made
    EXPECT_EQ(messy->isVisible, hedge);
    EXPECT_EQ(tidy->isVisible, !hedge);
    if (hedge) {
      EXPECT_GE(count_stains(r, 2), 4);
      EXPECT_LE(count_stains(r, 2), 6);
      EXPECT_EQ(messy->parent(), r.groups["stains_2"].get());
      EXPECT_EQ(r.groups["stains_2"]->parent(), r.layers["back"].get());
      // The houses take the touches where the hedge's wide area overlaps them.
      EXPECT_EQ(r.layers["front"]->child(0), item(r, "touch_2"));
    } else {
      // The one left is stain_2_7 itself, found above and hidden.
      EXPECT_EQ(count_stains(r, 2), 1);
    }
    if (dog) {
      EXPECT_GE(count_stains(r, 3), 2);
      EXPECT_LE(count_stains(r, 3), 3);
    }
    EXPECT_EQ(item(r, "beehouse_color")->alpha, bees ? 0 : 1);
    reset_app();
  }
}

// Walks one room through house 3, house 1, the hedgerow and house 3 again, so each step starts
// from the loops the last one left silent.
TEST_F(GardenTest, LoopsFollowOpenHideAndClose) {
  auto& r = enter_garden(std::vector<int>{1, 3});
  open_game<DogHouseMinigame>(3);
  ASSERT_TRUE(r.dog_loop);
  EXPECT_TRUE(channel_playing(*app, r.dog_loop));
  EXPECT_DOUBLE_EQ(volume(r.dog_loop), 1);
  leave_minigame();
  EXPECT_DOUBLE_EQ(volume(r.dog_loop), 0);  // silent, still playing
  EXPECT_TRUE(channel_playing(*app, r.dog_loop));

  tap(*item(r, "touch_1"));
  h.advance(1100);
  ASSERT_TRUE(r.bee_loop);
  EXPECT_DOUBLE_EQ(volume(r.bee_loop), 1);
  EXPECT_DOUBLE_EQ(volume(r.dog_loop), 0);  // only its own loop comes back
  leave_minigame();
  EXPECT_DOUBLE_EQ(volume(r.bee_loop), 0);

  rt->bus().dispatch({{"name", "minigame_event"}, {"phase", "open"}, {"id", 2}, {"time", 1000}});
  // Runs past the event's time of 1000, so a volume change spread over it would show by now.
  h.advance(1100);
  EXPECT_DOUBLE_EQ(volume(r.bee_loop), 0);  // the hedgerow leaves both alone
  EXPECT_DOUBLE_EQ(volume(r.dog_loop), 0);

  tap(*item(r, "touch_3"));
  h.advance(1100);
  EXPECT_DOUBLE_EQ(volume(r.dog_loop), 1);
  EXPECT_DOUBLE_EQ(volume(r.bee_loop), 0);

  // The channel numbers are copied first, because the close empties both handles and the audio
  // must still be asked about them.
  const int dog = *r.dog_loop, bee = *r.bee_loop;
  rt->bus().dispatch({{"name", "minigame_event"}, {"phase", "close"}, {"id", 3}, {"time", 1000}});
  // The handles are empty as soon as the dispatch returns; the channels are checked only after the
  // wait.
  EXPECT_FALSE(r.dog_loop);
  EXPECT_FALSE(r.bee_loop);
  h.advance(1100);
  EXPECT_FALSE(rt->audio().is_playing(dog));
  EXPECT_FALSE(rt->audio().is_playing(bee));
}

TEST_F(GardenTest, LeavingTheRoomStopsTheLoopsAndItsListener) {
  auto& r = enter_garden(std::vector<int>{1, 3});
  // Counted with the room already entered, so its own listener is included and leaving must bring
  // the count down by exactly one.
  const size_t before = rt->bus().listener_count("minigame_event");
  open_game<DogHouseMinigame>(3);
  const int dog = *r.dog_loop;
  rt->scenes().go_to("game_town");
  h.advance(400);
  EXPECT_FALSE(rt->audio().is_playing(dog));
  EXPECT_EQ(rt->bus().listener_count("minigame_event"), before - 1);
}

TEST_F(GardenTest, WithTheSoundOffNoLoopStarts) {
  auto& r = enter_garden(std::vector<int>{1, 3});
  // Switched off after entering but before the first opening, so the setting has to be respected
  // at the moment a loop would start.
  app->sounds->sound_on = false;
  open_game<DogHouseMinigame>(3);
  EXPECT_FALSE(r.dog_loop);
  // Leaving with no loop started must raise no error either, which the last check covers.
  leave_minigame();
  tap(*item(r, "touch_1"));
  h.advance(1100);
  EXPECT_FALSE(r.bee_loop);
  EXPECT_TRUE(h.errors().empty());
}

}  // namespace
}  // namespace duster
