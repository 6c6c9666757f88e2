// End to end, as a child plays: start, tap play, meet three customers (and
// today's bonus), tap one, arrive in its room, come back, open the album
// and go home to the menu; with screenshots of the menu, the town, the
// daily bonus popup and the room.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app.h"
#include "game/daily_bonus.h"
#include "game/game_album.h"
#include "game/lib_stats.h"
#include "game/lib_room.h"
#include "rooms/room_scene.h"
#include "tests/shell2/game_fixture.h"

namespace duster {
namespace {

std::string shot(const std::string& name) {
  const auto dir = std::filesystem::path(DUSTER_BUILD_DIR_PATH) / "screenshots";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

TEST(ChildPlaysTheShell, FromTheMenuThroughTheTownIntoARoomAndHome) {
  test::Game g(test::game_options(true, 1));
  g.start();
  ASSERT_EQ(g.scene(), "menu");
  EXPECT_TRUE(g.h.screenshot(shot("menu.png")));

  // Play: the town, with today's bonus over it.
  g.tap(*g.menu()->items.at(key("button_start")));
  g.h.advance(1000);
  ASSERT_EQ(g.scene(), "game_town");
  auto* town = g.town();
  ASSERT_TRUE(town);
  EXPECT_EQ(town->customers.size(), 3u);
  g.h.advance(700);
  auto popup = std::dynamic_pointer_cast<DailyBonusPopup>(town->interface->top_popup());
  ASSERT_TRUE(popup);
  EXPECT_TRUE(g.h.screenshot(shot("daily_bonus.png")));
  const int coins = g.app->stats->data->coins;
  g.h.tap(240, 170);
  g.h.advance(1000);
  EXPECT_EQ(g.app->stats->data->coins, coins + 1);
  EXPECT_FALSE(town->interface->top_popup());
  g.h.advance(500);
  EXPECT_TRUE(g.h.screenshot(shot("town.png")));

  // Tap the first customer on screen whose room lets a child leave at once
  // (the bedroom asks first).
  size_t chosen = 3;
  for (size_t i = 0; i < 3 && chosen == 3; ++i) {
    const auto p = town->customers[i].bubble->localToContent(0, 0);
    if (p.x > 20 && p.x < 460 && town->customers[i].room != "bedroom") chosen = i;
  }
  ASSERT_LT(chosen, 3u) << "no customer on screen for this seed";
  const auto rec = (*g.app->costumers)[chosen];
  const std::string room = town->customers[chosen].room;
  g.tap(*town->customers[chosen].bubble);
  g.h.advance(3500);
  ASSERT_EQ(g.scene(), "game_" + room);
  EXPECT_EQ(g.app->current_costumer, int(chosen) + 1);
  auto* scene = dynamic_cast<RoomScene*>(g.scenes().current());
  ASSERT_TRUE(scene);
  auto* handle = dynamic_cast<Room*>(scene->get_game_handle());
  ASSERT_TRUE(handle);
  EXPECT_TRUE(g.h.screenshot(shot("room.png")));

  // The room's arrow leads back with nothing done: the lose popup, then the
  // town, where the customer has been and gone.
  g.tap(*handle->interface->items.at(key("button_arrow")));
  g.h.advance(500);
  EXPECT_TRUE(handle->interface->items.count(key("lose_popup")));
  EXPECT_FALSE(g.app->room_finished);
  g.h.advance(2500 + 1500);
  ASSERT_EQ(g.scene(), "game_town");
  town = g.town();
  EXPECT_FALSE(town->customers[chosen].bubble);
  EXPECT_TRUE((*g.app->costumers)[chosen].done);
  EXPECT_EQ(g.app->last_room, rec.room_id);
  EXPECT_FALSE(town->interface->top_popup());  // the bonus came once today

  // The album, and back to the town: the served customer has made way.
  g.tap(*town->interface->items.at(key("button_album")));
  g.h.advance(1000);
  ASSERT_EQ(g.scene(), "game_album");
  auto* album = dynamic_cast<GameAlbumScene*>(g.scenes().current());
  ASSERT_TRUE(album && album->album());
  g.h.key("back");
  g.h.advance(1000);
  ASSERT_EQ(g.scene(), "game_town");
  town = g.town();
  EXPECT_EQ(g.app->costumers->size(), 3u);
  for (const auto& c : *g.app->costumers) {
    EXPECT_FALSE(c.done);
    EXPECT_NE(c.room_id, rec.room_id);
  }
  for (const auto& c : town->customers) EXPECT_TRUE(c.bubble);

  // Home.
  g.tap(*town->interface->items.at(key("button_home")));
  g.h.advance(1000);
  EXPECT_EQ(g.scene(), "menu");
  EXPECT_FALSE(g.app->costumers);
  EXPECT_TRUE(g.h.errors().empty());
}

}  // namespace
}  // namespace duster
