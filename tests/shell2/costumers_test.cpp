// Customers over many seeds: three on the street, rooms and houses apart,
// species and clothes varied, the served customer barred, requests that
// alternate their mini-games; and the bubble's sign.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/app.h"
#include "game/costumers.h"
#include "tests/shell2/game_fixture.h"

namespace duster {
namespace {

// The rules every list must keep.
void expect_street_rules(const std::vector<Costumer>& list, int seed) {
  // An ASSERT in here returns from this helper only, so after a fatal failure the calling test
  // still runs its next line. The trace adds the seed to each message, which is what a maintainer
  // needs to replay the failing street.
  SCOPED_TRACE("seed " + std::to_string(seed));
  ASSERT_EQ(list.size(), 3u);
  std::set<int> rooms, houses;
  // Holds pointers into the list, valid because the list is not changed while this function runs.
  std::map<std::string, std::vector<const Costumer*>> by_species;
  for (const auto& c : list) {
    rooms.insert(c.room_id);
    houses.insert(c.house_id);
    by_species[c.name].push_back(&c);
    EXPECT_GE(c.room_id, 1);
    EXPECT_LE(c.room_id, 7);
    EXPECT_GE(c.house_id, 1);
    EXPECT_LE(c.house_id, 7);
    ASSERT_EQ(c.skins.size(), 2u);
    EXPECT_EQ(c.skins[0].size(), 2u);
    // The fur skin starts with the first letter of the species, as "c1" does for "cow", and the
    // second skin is a pupil.
    EXPECT_EQ(c.skins[0][0], c.name[0]);
    EXPECT_EQ(c.skins[1].substr(0, 6), "pupil_");
    const auto& addons = costumer_addons(c.name);
    EXPECT_NE(std::find(addons.begin(), addons.end(), c.addon), addons.end());
    // Room 7, the bedroom, has a single mini-game. Every other room asks for two different ones
    // out of 1 to 3.
    if (c.room_id == 7) {
      EXPECT_EQ(c.minigames, std::vector<int>{1});
    } else {
      ASSERT_EQ(c.minigames.size(), 2u);
      EXPECT_NE(c.minigames[0], c.minigames[1]);
      for (int m : c.minigames) EXPECT_TRUE(m >= 1 && m <= 3);
    }
  }
  // A repeated room or house would collapse in its set and leave fewer than three entries.
  EXPECT_EQ(rooms.size(), 3u);
  EXPECT_EQ(houses.size(), 3u);
  for (const auto& [species, members] : by_species) {
    // Two of one species may share the street, but then fur, pupils and addon must all differ so
    // that a child can tell them apart.
    EXPECT_LE(members.size(), 2u) << species;
    if (members.size() == 2) {
      EXPECT_NE(members[0]->skins[0], members[1]->skins[0]);
      EXPECT_NE(members[0]->skins[1], members[1]->skins[1]);
      EXPECT_NE(members[0]->addon, members[1]->addon);
    }
  }
}

// True when neighbouring houses are at most 3 apart and the outermost at least 4. Houses 1, 4, 6
// pass with gaps of 3 and 2 and a span of 5. Houses 1, 2, 6 fail on the gap of 4, and 2, 3, 5 fail
// on the span of 3. The set sorts the houses first, and the list must not be empty.
bool spread(const std::vector<Costumer>& list) {
  std::set<int> h;
  for (const auto& c : list) h.insert(c.house_id);
  int prev = *h.begin();
  for (int x : h) {
    if (x - prev > 3) return false;
    prev = x;
  }
  return *h.rbegin() - *h.begin() >= 4;
}

TEST(Costumers, ManySeedsKeepTheStreetRulesThroughServedRooms) {
  int spread_breaks = 0;
  for (int seed = 1; seed <= 200; ++seed) {
    pf::test::Harness h(test::game_options(false, uint64_t(seed)));
    App app(h.rt());
    EXPECT_FALSE(update_costumers(app));  // first build: nobody is current
    expect_street_rules(*app.costumers, seed);
    // Counted instead of asserted, because a street may break this rule now and then.
    spread_breaks += !spread(*app.costumers);

    // Serve customers in turn, won and quit alternately.
    for (int visit = 0; visit < 6; ++visit) {
      // Runs 1, 2, 3, 1, 2, 3: current_costumer counts from 1, hence the minus one at each index
      // below.
      const int cur = visit % 3 + 1;
      app.current_costumer = cur;
      // A copy, since the list is rebuilt twice before the last comparison with it.
      const Costumer served = (*app.costumers)[size_t(cur) - 1];
      (visit % 2 ? app.room_quit : app.room_finished) = true;
      auto current = update_costumers(app);
      // Both flags go down before the second update, which must act as a plain rebuild and not as
      // another served visit.
      app.room_finished = app.room_quit = false;
      ASSERT_TRUE(current);
      EXPECT_EQ(current->room_id, served.room_id);
      EXPECT_EQ(*app.last_room, served.room_id);
      ASSERT_EQ(app.costumers->size(), 3u);
      EXPECT_TRUE((*app.costumers)[size_t(cur) - 1].done);  // still on the street

      // The next build drops it and adds one newcomer for another room.
      std::set<int> others;
      // Rooms of the customers who stay, which the newcomer must not ask for again.
      for (const auto& c : *app.costumers)
        if (!c.done) others.insert(c.room_id);
      update_costumers(app);
      expect_street_rules(*app.costumers, seed);
      // The newcomer is appended, so it is the last in the list.
      const auto& newcomer = app.costumers->back();
      EXPECT_NE(newcomer.room_id, served.room_id);
      EXPECT_FALSE(others.count(newcomer.room_id));
      EXPECT_NE(newcomer.house_id, served.house_id);
      for (const auto& c : *app.costumers) EXPECT_FALSE(c.done);
    }
  }
  // The spread rule gives up only after 50 failed tries.
  EXPECT_LE(spread_breaks, 2);
}

TEST(Costumers, ARoomAskedAgainLeadsWithTheMiniGameLeftOut) {
  for (int seed = 1; seed <= 60; ++seed) {
    pf::test::Harness h(test::game_options(false, uint64_t(seed)));
    App app(h.rt());
    // With 2 and 3 remembered for rooms 1 to 6, mini-game 1 is the one left out and has to lead
    // the next request.
    for (int r = 1; r <= 6; ++r) app.prev_minigames[r] = {2, 3};
    update_costumers(app);
    for (const auto& c : *app.costumers) {
      if (c.room_id == 7) {
        EXPECT_TRUE(app.prev_minigames[7].empty());
        continue;
      }
      EXPECT_EQ(c.minigames[0], 1) << "seed " << seed;
      // The new pair replaces the remembered one, for example {1, 2} after {2, 3}. Comparing sets
      // ignores the order.
      EXPECT_EQ(app.prev_minigames[c.room_id], (std::set<int>(c.minigames.begin(), c.minigames.end())));
    }
  }
}

TEST(Costumers, ASpeciesHeldTwiceIsNeverDrawnAgainInThatBuild) {
  for (int seed = 1; seed <= 40; ++seed) {
    pf::test::Harness h(test::game_options(false, uint64_t(seed)));
    App app(h.rt());
    // Two cows, one of them served and about to leave the street.
    app.costumers = std::vector<Costumer>{
        {"cow", {"c1", "pupil_1"}, "top_1", 1, {1, 2}, 1, true},
        {"cow", {"c2", "pupil_2"}, "top_2", 2, {1, 2}, 4, false},
        {"panda", {"p1", "pupil_1"}, "top_1", 3, {1, 2}, 6, false},
    };
    // The served cow leaves in this build but still counts, so cows are held twice and barred. The
    // panda is held once and may be drawn again, though only with a different look.
    update_costumers(app);
    ASSERT_EQ(app.costumers->size(), 3u);
    const auto& c = app.costumers->back();
    EXPECT_NE(c.name, "cow");
    EXPECT_NE(c.room_id, 1);  // the leaving customer's room is still held
    EXPECT_NE(c.house_id, 1);
    if (c.name == "panda") {
      EXPECT_NE(c.addon, "top_1");
      EXPECT_NE(c.skins[0], "p1");
      EXPECT_NE(c.skins[1], "pupil_1");
    }
  }
}

TEST(Costumers, ATripWithoutARoomMarksNobodyDone) {
  pf::test::Harness h(test::game_options());
  App app(h.rt());
  update_costumers(app);
  const auto before = *app.costumers;
  app.current_costumer = 2;
  // A current customer is set but neither room_finished nor room_quit is, so the call returns a
  // record without marking it done or noting a last room.
  EXPECT_TRUE(update_costumers(app));  // the record is named, not served
  ASSERT_EQ(app.costumers->size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE((*app.costumers)[i].done);
    EXPECT_EQ((*app.costumers)[i].room_id, before[i].room_id);
  }
  EXPECT_FALSE(app.last_room);
}

TEST(Costumers, TheBubbleShowsOneWantedSign) {
  pf::test::Harness h(test::game_options());
  App app(h.rt());
  auto bedroom = new_bubble(app, 80, -130, 7, {1});
  EXPECT_EQ(bedroom->room, "bedroom");
  auto sign = std::dynamic_pointer_cast<pf::ImageNode>(bedroom->items.at(key("sign")));
  EXPECT_EQ(sign->path, "images/ui/bubbles/sign_bedroom.png");
  EXPECT_EQ(bedroom->x, 80);
  EXPECT_EQ(bedroom->y, -130);
  std::set<std::string> seen;
  // Each bubble picks one of its mini-games, so repeated draws must show both signs. Comparing
  // whole sets also catches a sign that was not asked for.
  for (int i = 0; i < 30; ++i) {
    auto b = new_bubble(app, 0, 0, 5, {2, 3});
    seen.insert(std::dynamic_pointer_cast<pf::ImageNode>(b->items.at(key("sign")))->path);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"images/ui/bubbles/sign_dish.png", "images/ui/bubbles/sign_table.png"}));
  EXPECT_EQ(room_scene(6), "game_livingroom");
  // Id 0 is no room and gives an empty scene name.
  EXPECT_EQ(room_scene(0), "");
}

}  // namespace
}  // namespace duster
