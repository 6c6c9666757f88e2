// End to end, as a child plays: from the menu into the town, a tap on a
// customer, the fixture room in place of the customer's room, every wished
// mini-game played (dirt wiped, a puzzle solved), a coin in the counter and
// in "car_stats.db" for each, the win popup, and back in the town with the
// customer served.
#include "app/wiring.h"
#include "core/startup.h"
#include "game/costumers.h"
#include "game/game_town.h"
#include "game/menu.h"
#include "tests/shell3/room_fixture.h"

namespace duster {
namespace {

pf::test::HarnessOptions game_options() {
  pf::test::HarnessOptions o;
  o.seed = 1;
  o.resource_dir = DUSTER_RESOURCE_DIR;
  return o;
}

class ChildPlays : public RoomTest {
 public:
  ChildPlays() : RoomTest(game_options()) {}
  ~ChildPlays() override {
    startup.reset();
    reset_app();
  }
  GameTown* town() {
    auto* s = dynamic_cast<GameTownScene*>(rt->scenes().scene("game_town"));
    return s ? s->town().get() : nullptr;
  }
  void tap_at(const pf::Node& n) {
    const auto p = n.localToContent(0, 0);
    h.tap(p.x, p.y);
  }
  std::unique_ptr<Startup> startup;
};

TEST_F(ChildPlays, FromTheTownThroughARoomToTheWinAndBack) {
  app = std::make_unique<App>(*rt);
  startup = std::make_unique<Startup>(*app, game_startup_hooks(), StartupOptions{false});
  startup->launch();
  h.advance(700);
  ASSERT_EQ(rt->scenes().current_name(), "menu");
  // Every room of the table is the fixture room in this test.
  for (int id = 1; id <= 7; ++id) {
    const std::string name = duster::room_scene(id);
    rt->scenes().add(name, [this, name] { return std::make_shared<FixtureScene>(*app, counts, name); });
  }

  auto* menu = dynamic_cast<MenuScene*>(rt->scenes().scene("menu"));
  ASSERT_TRUE(menu);
  tap_at(*menu->menu()->items.at(key("button_start")));
  h.advance(1700);
  ASSERT_EQ(rt->scenes().current_name(), "game_town");
  if (town()->interface->top_popup()) {  // today's bonus
    h.tap(240, 170);
    h.advance(1000);
  }
  h.advance(500);

  auto* t = town();
  // The first customer on screen whose room has mini-games.
  size_t chosen = t->customers.size();
  for (size_t i = 0; i < t->customers.size() && chosen == t->customers.size(); ++i) {
    const auto p = t->customers[i].bubble->localToContent(0, 0);
    // The bedroom has no mini-game areas: its OK leads to the win at once.
    if (p.x > 20 && p.x < 460 && t->customers[i].room != "bedroom") chosen = i;
  }
  ASSERT_LT(chosen, t->customers.size());
  const auto wished = (*app->costumers)[chosen].minigames;
  room_scene = "game_" + t->customers[chosen].room;
  tap_at(*t->customers[chosen].bubble);
  h.advance(3500);
  ASSERT_EQ(rt->scenes().current_name(), room_scene);
  EXPECT_EQ(current_costumer(*app), &(*app->costumers)[chosen]);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(item(room(), "touch_" + std::to_string(i)) != nullptr,
              std::count(wished.begin(), wished.end(), i) > 0);

  h.advance(1500);  // the reveal
  int coins_before = coins();
  for (int id : wished) {
    SCOPED_TRACE(id);
    play_minigame(id);
    EXPECT_EQ(coins(), ++coins_before);
    EXPECT_EQ(stored_coins(), coins_before);
  }
  EXPECT_TRUE(ui().win_in_progress);
  h.advance(1100);
  ASSERT_TRUE(item(ui(), "win_popup"));
  EXPECT_EQ(app->costumers_served, 1);
  EXPECT_TRUE(app->room_finished);
  h.advance(3000 + 400);
  ASSERT_EQ(rt->scenes().current_name(), "game_town");
  t = town();
  EXPECT_TRUE((*app->costumers)[chosen].done);
  EXPECT_FALSE(t->customers[chosen].bubble);
  EXPECT_EQ(coins(), coins_before);
  EXPECT_TRUE(h.errors().empty());
}

}  // namespace
}  // namespace duster
