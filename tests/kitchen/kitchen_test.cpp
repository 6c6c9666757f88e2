// The kitchen's room view and its buzz, played through the room scene.
#include "platform/audio/audio.h"
#include "tests/kitchen/kitchen_fixture.h"

namespace duster {
namespace {

// Enters the kitchen through its room scene with a chosen wish list and checks what the room
// builds from it, then follows the fly's looping sound. The sound tests send minigame_event
// messages straight onto the bus, or leave the room, and compare the room's optional channel with
// what the audio layer reports. Each wait outlasts the fade before it.
TEST_F(KitchenTest, RoomViewFollowsTheWish) {
  struct Case {
    std::vector<int> wished;
    bool coat;
  };
  for (const Case& c : std::vector<Case>{{{1, 2}, true}, {{2, 3}, false}}) {
    SCOPED_TRACE(c.wished[0]);
    auto& k = enter_kitchen(c.wished);
    auto coat = item_as<pf::ImageNode>(k, "stain_1_5");
    ASSERT_TRUE(coat);  // always made
    EXPECT_EQ(coat->isVisible, c.coat);
    EXPECT_NE(std::find(table_colors().begin(), table_colors().end(), k.table_color), table_colors().end());
    EXPECT_EQ(item_as<pf::ImageNode>(k, "table_over")->path, "images/kitchen/main_kitchen/table_" + k.table_color + ".png");
    const auto& e = k.module.screen;
    // The larger value wins: with the right edge 240 from the centre, 181 beats 135.5; from 285.5
    // on, the table keeps 104.5 from that edge.
    EXPECT_DOUBLE_EQ(k.table->x, std::max(e.cx + 181, e.right - 104.5));
    // Between 2 and 4 of the fridge's four dirt rows when it is wished.
    int fridge_dirt = 0;
    // A row that was not made comes back null and counts as 0.
    for (int j = 1; j <= 4; ++j) fridge_dirt += item(k, "stain_1_" + std::to_string(j)) ? 1 : 0;
    if (c.coat) {
      EXPECT_GE(fridge_dirt, 2);
      EXPECT_LE(fridge_dirt, 4);
    } else {
      EXPECT_EQ(fridge_dirt, 0);
    }
    reset_app();
  }
}

TEST_F(KitchenTest, TheBuzzFollowsTheMiniGameEvents) {
  auto& k = enter_kitchen(std::vector<int>{1, 2});
  auto& bus = rt->bus();
  // No channel before the fly's first flight: the events change nothing.
  bus.dispatch({{"name", "minigame_event"}, {"phase", "open"}, {"id", 1}, {"time", 1000}});
  EXPECT_FALSE(k.insect_channel);
  open<FridgeMinigame>(1);
  EXPECT_FALSE(k.insect_channel);
  h.advance(7100);  // the first flight began
  ASSERT_TRUE(k.insect_channel);
  // Copied because "close" empties the optional, while the sound is still checked by number
  // afterwards.
  const int ch = *k.insect_channel;
  auto& audio = rt->audio();
  EXPECT_TRUE(audio.is_playing(ch));
  EXPECT_DOUBLE_EQ(audio.volume(ch), 1);
  bus.dispatch({{"name", "minigame_event"}, {"phase", "hide"}, {"id", 1}, {"time", 500}});
  h.advance(600);
  // Hiding only mutes: the channel keeps playing, so reopening row 1 can fade the same one back
  // up.
  EXPECT_TRUE(audio.is_playing(ch));
  EXPECT_NEAR(audio.volume(ch), 0, 1e-9);
  bus.dispatch({{"name", "minigame_event"}, {"phase", "open"}, {"id", 2}, {"time", 1000}});
  h.advance(1100);
  EXPECT_NEAR(audio.volume(ch), 0, 1e-9);  // the sink never makes it audible
  bus.dispatch({{"name", "minigame_event"}, {"phase", "open"}, {"id", 1}, {"time", 1000}});
  h.advance(1100);
  EXPECT_NEAR(audio.volume(ch), 1, 1e-9);
  bus.dispatch({{"name", "minigame_event"}, {"phase", "close"}, {"id", 1}, {"time", 1000}});
  // The room lets go of the channel during the dispatch, before the 1000 ms have passed.
  EXPECT_FALSE(k.insect_channel);
  h.advance(1100);
  EXPECT_FALSE(audio.is_playing(ch));
}

TEST_F(KitchenTest, LeavingTheRoomStopsTheBuzz) {
  auto& k = enter_kitchen(std::vector<int>{1, 3});
  open<FridgeMinigame>(1);
  h.advance(7100);
  ASSERT_TRUE(k.insect_channel);
  const int ch = *k.insect_channel;
  rt->scenes().go_to("game_town");
  h.advance(400);
  EXPECT_FALSE(rt->audio().is_playing(ch));
  // A listener left behind would still be called after its room was gone.
  EXPECT_EQ(rt->bus().listener_count("minigame_event"), 0u);
}

}  // namespace
}  // namespace duster
