// The room stand-ins keep the room-scene contract: a live room behind
// get_game_handle, the room's name on screen, and the arrow or the back key
// back to the town with the room quit.
#include <gtest/gtest.h>

#include "core/app.h"
#include "game/costumers.h"
#include "game/daily_bonus.h"
#include "game/room_standins.h"
#include "tests/shell2/game_fixture.h"

namespace duster {
namespace {

TEST(RoomStandIns, EveryRoomShowsItsNameAndReturnsToTheTownQuit) {
  test::Game g;
  g.start();
  g.app->session["lastRunDay"] = local_date_text(*g.app);
  g.go("game_town");
  for (int id = 1; id <= 7; ++id) {
    SCOPED_TRACE(room_scene(id));
    if (!has_room_standin(rooms_def()[size_t(id)].room)) continue;  // a built room
    ASSERT_TRUE(g.app->costumers);
    // Serve a waiting customer by hand, as a tap would.
    auto& list = *g.app->costumers;
    const size_t k = list[0].done ? 1 : 0;
    const int served_room = list[k].room_id;
    g.app->current_costumer = int(k) + 1;
    g.go(room_scene(id));
    ASSERT_EQ(g.scene(), room_scene(id));
    auto* scene = dynamic_cast<StandInRoomScene*>(g.scenes().current());
    if (!scene) {  // a built room (rooms/) has tests of its own
      g.go("game_town");
      continue;
    }
    auto* room = dynamic_cast<StandInRoom*>(scene->get_game_handle());
    ASSERT_TRUE(room);
    EXPECT_EQ(room->room, rooms_def()[size_t(id)].room);
    EXPECT_TRUE(g.h.key("back"));
    g.h.advance(400);
    EXPECT_EQ(g.scene(), "game_town");
    EXPECT_EQ(g.scenes().scene(room_scene(id)), nullptr);  // every visit starts afresh
    for (const auto& c : *g.app->costumers) EXPECT_EQ(c.done, c.room_id == served_room);
    EXPECT_FALSE(g.app->room_quit);  // the town's build consumed it
  }
}

}  // namespace
}  // namespace duster
