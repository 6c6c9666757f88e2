// End to end through the app's wiring, as a child plays: the town, the
// attic's customer, the duster, each wished mini-game to its coin, the win
// popup and back in the town with the customer served; a second visit that
// is left after one mini-game, still won. Screenshots of each mini-game
// mid-play go to <build>/screenshots/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/app.h"
#include "game/costumers.h"
#include "game/daily_bonus.h"
#include "game/end_game_popup.h"
#include "game/win_lose_popups.h"
#include "game/game_town.h"
#include "game/lib_stats.h"
#include "platform/input/input.h"
#include "rooms/attic/attic.h"
#include "tests/shell2/game_fixture.h"

namespace duster {
namespace {

// Screenshots need off-screen drawing, which costs more than the whole play
// on the null renderer: DUSTER_ATTIC_SHOTS=1 in the environment turns them on.
const bool kShots = std::getenv("DUSTER_ATTIC_SHOTS") != nullptr;

std::string shot(const std::string& name) {
  const auto dir = std::filesystem::path(DUSTER_BUILD_DIR_PATH) / "screenshots";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

struct Child {
  test::Game& g;
  pf::Input& in() { return g.h.rt().input(); }
  Attic* attic() {
    auto* s = dynamic_cast<GameScene*>(g.scenes().current());
    return s ? dynamic_cast<Attic*>(s->get_game_handle()) : nullptr;
  }
  pf::Point at(const pf::Node& n, double dx = 0, double dy = 0) { return n.localToContent(dx, dy); }
  // A finger along the dirt cells of `d`, holding `tool` by `grab`; the
  // tool's working point is `work` from its reference point.
  void wipe(Doodle& d, DragState& st, pf::Node& tool, pf::Point grab, pf::Point work) {
    in().touch("began", grab.x, grab.y);
    g.h.frames(1);
    const double ox = st.x_start + work.x, oy = st.y_start + work.y;
    int n = 0;
    for (int row = -40; row <= 70; ++row)
      for (int col = -60; col <= 110; ++col)
        if (d.cell(col, row).value_or(0) == 1) {
          in().touch("moved", col * 5 - ox, row * 5 - oy);
          if (++n % 6 == 0) g.h.frames(1);
        }
    g.h.frames(1);
    in().touch("ended", st.last_x, st.last_y);
  }
  void ok_end_popup(Attic& a) {
    std::shared_ptr<EndGamePopup> p;
    for (int i = 0; i < 600 && !(p && p->button && p->button->isVisible && !p->blocked && p->coin_sent); ++i) {
      g.h.frames(1);
      auto it = a.interface->items.find(key("dialog"));
      p = it == a.interface->items.end() ? nullptr : std::dynamic_pointer_cast<EndGamePopup>(it->second);
    }
    ASSERT_TRUE(p);
    g.h.advance(1300);  // the coin lands
    g.tap(*p->button);
    g.h.advance(1500);
  }
  MinigameScene& open(Attic& a, int id) {
    g.tap(*a.items.at(Key{"sign_" + std::to_string(id)}));
    g.h.advance(1500);
    return *std::dynamic_pointer_cast<MinigameScene>(a.scene.lock());
  }
  void trumpet(Attic& a) {
    auto& game = dynamic_cast<Trumpet&>(open(a, 1));
    for (int k = 1; k <= 15; ++k) {
      const auto v = game.items.at(Key{"handle_" + std::to_string(game.note_color(k))});
      const auto p = at(*v);
      g.h.tap(p.x, p.y);
      g.h.advance(k == 6 ? 300 : 500);
      if (k == 6) {
        g.h.tap(at(*game.bubble(3)).x, at(*game.bubble(3)).y - 30);
        EXPECT_TRUE(!kShots || g.h.screenshot(shot("attic_trumpet.png")));
        g.h.advance(200);
      }
    }
    ok_end_popup(a);
  }
  void telescope(Attic& a) {
    auto& game = dynamic_cast<Telescope&>(open(a, 2));
    auto& t = *game.towel;
    wipe(*game.lens, t, t, at(t), {0, 0});
    g.h.advance(2000);
    for (int i = 1; i <= game.n; ++i) {
      const auto p = at(*game.star(i));
      g.h.tap(p.x, p.y);
      g.h.frames(2);
      if (i == game.n / 2 + 1) {
        EXPECT_TRUE(!kShots || g.h.screenshot(shot("attic_telescope.png")));
      }
    }
    ok_end_popup(a);
  }
  void chest(Attic& a) {
    auto& game = dynamic_cast<Chest&>(open(a, 3));
    auto k = game.items.at(Key{"key_" + std::to_string(game.key_id)});
    const auto hole = at(*game.groups["keyhole"]);
    const auto p = at(*k);
    in().touch("began", p.x, p.y);
    g.h.advance(600);
    for (int s = 1; s <= 20; ++s) {
      in().touch("moved", p.x + (hole.x - p.x) * s / 20, p.y + (hole.y + 60 - p.y) * s / 20);
      g.h.frames(1);
    }
    in().touch("ended", hole.x, hole.y + 60);
    g.h.advance(3500);
    ASSERT_TRUE(game.searching);
    const auto toy = game.localToContent(game.toy_places[game.wanted - 1].x, game.toy_places[game.wanted - 1].y);
    in().touch("began", 240, 160);
    for (int s = 1; s <= 60; ++s) {
      in().touch("moved", 240 + (toy.x - 240) * s / 60, 160 + (toy.y - 160) * s / 60);
      g.h.frames(1);
      if (s == 30) {
        EXPECT_TRUE(!kShots || g.h.screenshot(shot("attic_chest.png")));
      }
    }
    g.h.advance(1500);
    in().touch("ended", toy.x, toy.y);
    g.h.advance(700);
    EXPECT_TRUE(game.found);
    ok_end_popup(a);
  }
};

TEST(ChildPlaysTheAttic, TownDusterMiniGamesWinAndBack) {
  test::Game g(test::game_options(kShots, 11));
  g.start();
  g.app->session["lastRunDay"] = local_date_text(*g.app);  // no daily bonus today
  g.go("game_town");
  Child c{g};
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE(visit);
    // The first waiting customer is the attic's (one customer a room): the
    // trumpet and the telescope, then the chest and the trumpet.
    ASSERT_TRUE(g.app->costumers);
    bool set = false;
    int other = 2;
    for (auto& k : *g.app->costumers) {
      if (k.done) continue;
      k.room_id = set ? other++ : 1;
      if (!set) k.minigames = visit == 1 ? std::vector<int>{1, 2} : std::vector<int>{3, 1};
      set = true;
    }
    g.go("game_album");
    g.go("game_town");
    auto* town = g.town();
    size_t who = 0;
    while (who < town->customers.size() && (!town->customers[who].bubble || town->customers[who].room != "attic")) ++who;
    ASSERT_LT(who, town->customers.size());
    g.tap(*town->customers[who].bubble);
    g.h.advance(3500);
    const auto served = (*g.app->costumers)[size_t(g.app->current_costumer - 1)];
    ASSERT_EQ(g.scene(), "game_attic");
    Attic* a = c.attic();
    ASSERT_TRUE(a);
    g.h.advance(1500);
    auto& duster = *a->mistletoe;
    auto webs = std::dynamic_pointer_cast<Doodle>(a->items.at(key("doodle")));
    if (visit == 1) {
      EXPECT_TRUE(!kShots || g.h.screenshot(shot("attic_duster.png")));
    }
    c.wipe(*webs, duster, duster, c.at(duster, 10, -30), {25, -60});
    g.h.advance(1500);
    EXPECT_FALSE(a->items.count(key("doodle")));
    const int coins = g.app->stats->data->coins;
    // The mini-games the child sees signs for.
    std::vector<int> wished;
    for (int i = 1; i <= 3; ++i)
      if (a->items.count(Key{"sign_" + std::to_string(i)})) wished.push_back(i);
    ASSERT_EQ(wished.size(), 2u);
    auto play = [&](int id) {
      if (id == 1) c.trumpet(*a);
      if (id == 2) c.telescope(*a);
      if (id == 3) c.chest(*a);
    };
    if (visit == 1) {
      EXPECT_TRUE(!kShots || g.h.screenshot(shot("attic_signs.png")));
      play(wished[0]);
      EXPECT_EQ(g.app->stats->data->coins, coins + 1);
      play(wished[1]);
      EXPECT_EQ(g.app->stats->data->coins, coins + 2);
      // The last sign closed: the win popup, then the town.
      g.h.advance(1200);
      EXPECT_TRUE(a->interface->items.count(key("win_popup")));
      EXPECT_TRUE(!kShots || g.h.screenshot(shot("attic_win.png")));
    } else {
      play(wished[0]);
      EXPECT_EQ(g.app->stats->data->coins, coins + 1);
      // Leaving with the other mini-game unplayed still wins.
      g.tap(*a->interface->items.at(key("button_arrow")));
      g.h.advance(1500);
      EXPECT_TRUE(a->interface->items.count(key("win_popup")));
    }
    g.h.advance(4000);
    ASSERT_EQ(g.scene(), "game_town");
    EXPECT_EQ(g.app->last_room, 1);
    // The customer served (the one served before has made way).
    int done = 0;
    for (const auto& k : *g.app->costumers)
      if (k.done) done += k.house_id == served.house_id && k.minigames == served.minigames ? 1 : 100;
    EXPECT_EQ(done, 1);
  }
  EXPECT_TRUE(g.h.errors().empty());
}

}  // namespace
}  // namespace duster
