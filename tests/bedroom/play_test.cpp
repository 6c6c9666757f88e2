// The whole game, started as the binary starts it, with a child who serves
// the bedroom's customer: play, the daily bonus, the customer's bubble, then
// in the bedroom clean with the three tools, decorate, confirm, collect the
// coin, see the win popup and arrive back in the town with the customer
// served.
#include "game/lib_stats.h"
#include "tests/bedroom/bedroom_play.h"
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
  ASSERT_TRUE(bedroom_play::in_bedroom(g.h));
  const int coins = g.app->stats->data->coins;
  ASSERT_TRUE(bedroom_play::clean(g.h));
  ASSERT_TRUE(bedroom_play::decorate(g.h));
  ASSERT_TRUE(bedroom_play::confirm(g.h));
  EXPECT_EQ(g.app->stats->data->coins, coins + 1);
  ASSERT_TRUE(bedroom_play::ok(g.h));
  EXPECT_TRUE(g.app->room_finished);
  g.h.advance(3500);
  ASSERT_EQ(g.scene(), "game_town");
  EXPECT_TRUE((*g.app->costumers)[chosen].done);
  EXPECT_EQ(g.app->stats->data->coins, coins + 1);
  EXPECT_TRUE(g.h.errors().empty());
}

}  // namespace
}  // namespace duster
