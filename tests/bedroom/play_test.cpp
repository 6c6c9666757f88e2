// The whole game, started as the binary starts it, with a child who serves
// the bedroom's customer: play, the daily bonus, the customer's bubble, then
// in the bedroom clean with the three tools, decorate, confirm, collect the
// coin, see the win popup and arrive back in the town with the customer
// served.
#include "game/lib_stats.h"
#include "tests/bedroom/bedroom_fixture.h"
#include "tests/shell2/game_fixture.h"

namespace duster {
namespace {

TEST(BedroomPlay, CleanDecorateConfirmCoinWinTown) {
  // A seed whose town has the bedroom's customer on screen.
  test::Game g(test::game_options(false, 7));
  g.start();
  g.tap(*g.menu()->items.at(key("button_start")));
  g.h.advance(1000);
  ASSERT_EQ(g.scene(), "game_town");
  g.close_daily_bonus();
  auto* town = g.town();
  size_t chosen = 3;
  for (size_t i = 0; i < town->customers.size() && chosen == 3; ++i) {
    const auto p = town->customers[i].bubble->localToContent(0, 0);
    if (town->customers[i].room == "bedroom" && p.x > 20 && p.x < 460) chosen = i;
  }
  ASSERT_LT(chosen, 3u) << "no bedroom customer on screen for this seed";
  g.h.advance(1000);
  g.tap(*town->customers[chosen].bubble);
  g.h.advance(3500);
  ASSERT_EQ(g.scene(), "game_bedroom");
  auto* scene = dynamic_cast<RoomScene*>(g.scenes().current());
  ASSERT_TRUE(scene);
  auto* room = dynamic_cast<BedroomRoom*>(scene->get_game_handle());
  ASSERT_TRUE(room);
  const int coins = g.app->stats->data->coins;

  // Clean: each tool in turn over the whole room.
  for (const char* name : {"mistletoe", "towel", "roller"}) {
    SCOPED_TRACE(name);
    auto tool = std::dynamic_pointer_cast<BedroomTool>(room->groups[name]);
    scrub_tool(g.h, room->module.screen, *tool);
    g.h.advance(600);
    EXPECT_TRUE(tool->done);
  }
  // Decorate: every button, some more than once; then confirm.
  for (int i : {1, 2, 2, 3, 4, 5, 6, 6, 7, 7, 7}) {
    g.tap(*room->items.at(Key{"button_" + std::to_string(i)}));
    g.h.advance(350);
  }
  ASSERT_TRUE(room->confirm->isVisible);
  g.h.advance(300);  // the grey placeholder fades off the confirm place
  g.tap(*room->confirm);
  g.h.advance(750 + 100 + 1200);  // the end popup, its coin landed
  EXPECT_EQ(g.app->stats->data->coins, coins + 1);
  auto popup = std::dynamic_pointer_cast<EndGamePopup>(room->interface->items.at(key("dialog")));
  ASSERT_TRUE(popup);
  g.tap(*popup->button);
  g.h.advance(400);
  EXPECT_TRUE(room->interface->items.count(key("win_popup")));
  EXPECT_TRUE(g.app->room_finished);
  g.h.advance(3500);
  ASSERT_EQ(g.scene(), "game_town");
  EXPECT_TRUE((*g.app->costumers)[chosen].done);
  EXPECT_EQ(g.app->stats->data->coins, coins + 1);
  EXPECT_TRUE(g.h.errors().empty());
}

}  // namespace
}  // namespace duster
