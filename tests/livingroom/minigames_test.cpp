// The living room's three mini-games, played as a child plays them.
#include <gtest/gtest.h>

#include "game/end_game_popup.h"
#include "game/win_lose_popups.h"
#include "platform/audio/audio.h"
#include "tests/livingroom/livingroom_fixture.h"

namespace duster {
namespace {

class LivingRoomGames : public LivingRoomTest {
 public:
  RoomScene& wrapper() { return *dynamic_cast<RoomScene*>(rt->scenes().scene("game_livingroom")); }
  pf::Point place_of(FireplaceMinigame& f, int n) {
    const auto at = lr().log_offset(n);
    return {f.fire_centre.x + at.x, f.fire_centre.y + at.y};
  }
  std::shared_ptr<Object> log(FireplaceMinigame& f, int n) { return item_as<Object>(f, "log_" + std::to_string(n)); }
  // Finger moves that keep the match's test point on `p`.
  void match_to(FireplaceMinigame& f, pf::Point p) {
    auto& st = lr().drag_state(*f.match);
    rt->input().touch("moved", p.x + 11 - st.x_start, p.y + 19 - st.y_start);
    h.frames(1);
  }
  // Grabs the match and waits until it sits under the finger.
  void grab_match(FireplaceMinigame& f) {
    rt->input().touch("began", f.match->x, f.match->y - 30);
    h.frames(12);
  }
  FireplaceMinigame& logs_in(std::vector<int> order = {2, 5, 1, 4, 3}) {
    finish_towel();
    auto& f = open_lr<FireplaceMinigame>(1);
    for (int n : order) {
      drag_to(*log(f, n), place_of(f, n));
      h.advance(300);
    }
    h.advance(250 + 500 + 600);  // the box comes in, the match fades in
    return f;
  }
  // Strikes the match along the strip, lets the flame grow and carries it
  // to the logs.
  void strike_and_light(FireplaceMinigame& f) {
    const auto& b = f.box_centre;
    grab_match(f);
    match_to(f, {b.x + 3, b.y + 39});
    for (int k = 1; k <= 8; ++k) match_to(f, {b.x + 3 + 22 * k / 8.0, b.y + 39 - 39 * k / 8.0});
    ASSERT_TRUE(f.burning);
    h.advance(1200);
    ASSERT_TRUE(f.lighted);
    match_to(f, f.light_point);
  }
};

// --- Fireplace ---

TEST_F(LivingRoomGames, ALogTakesOnlyItsOwnPlaceAndGoesBackWhereItWasTaken) {
  enter_livingroom({1, 2});
  finish_towel();
  auto& f = open_lr<FireplaceMinigame>(1);
  // Log 4's place lies 95 from log 5's: the places of nearer logs overlap
  // within half a log.
  auto l1 = log(f, 4);
  const double home_x = l1->x, home_y = l1->y;
  drag_to(*l1, place_of(f, 5));
  h.advance(450);
  EXPECT_FALSE(lr().drag_state(*l1).done);
  EXPECT_NEAR(l1->x, home_x, 0.01);
  EXPECT_NEAR(l1->y, home_y, 0.01);
  EXPECT_DOUBLE_EQ(l1->xScale, 0.75);
  EXPECT_EQ(f.count, 0);
  // Its own place, give or take less than half the log, takes it.
  drag_to(*l1, {place_of(f, 4).x + 37, place_of(f, 4).y - 39});
  EXPECT_TRUE(lr().drag_state(*l1).done);
  EXPECT_EQ(f.count, 1);
  EXPECT_DOUBLE_EQ(lui().bottom_progress_bar->progress, 0.2);
  h.advance(300);
  EXPECT_DOUBLE_EQ(item(f, "final_log_4")->alpha, 1);
  EXPECT_NEAR(item(f, "final_log_4")->x, place_of(f, 4).x, 1e-9);
}

TEST_F(LivingRoomGames, TwoLastLogsPlacedQuicklyBringOneMatchAndOneSlide) {
  enter_livingroom({1, 2});
  finish_towel();
  auto& f = open_lr<FireplaceMinigame>(1);
  for (int n : {1, 2, 3}) {
    drag_to(*log(f, n), place_of(f, n));
    h.advance(300);
  }
  // The fifth log lands before the fourth one's glide has ended: both
  // glides end with five logs in.
  drag_to(*log(f, 4), place_of(f, 4));
  drag_to(*log(f, 5), place_of(f, 5));
  h.advance(300);
  EXPECT_EQ(f.count, 5);
  EXPECT_TRUE(f.logs_done);
  h.advance(250 + 500 + 600);
  int matches = 0;
  for (const auto& child : f.layers["front"]->children())
    if (auto o = std::dynamic_pointer_cast<Object>(child); o && o->items.count(Key{std::string("match_out.png")})) ++matches;
  EXPECT_EQ(matches, 1);
  EXPECT_NEAR(f.menu->x, 102 + 0.4 * (lr().m.screen.width - 480), 1e-9);
  EXPECT_NEAR(f.menu->alpha, 0.75, 1e-9);
  EXPECT_NEAR(f.box->x, f.box_centre.x, 1e-9);
  EXPECT_DOUBLE_EQ(lui().bottom_progress_bar->progress, 0);
}

TEST_F(LivingRoomGames, TheStrikeNeedsOneRunInsideTheStripAndTheFlameBeforeTheLogs) {
  enter_livingroom({1, 2});
  auto& f = logs_in();
  ASSERT_TRUE(f.match);
  const auto& b = f.box_centre;
  grab_match(f);
  // In, 20 along the strip, out (the run ends), in again: 20 more do not strike.
  match_to(f, {b.x + 3, b.y + 39});
  EXPECT_TRUE(f.started);
  match_to(f, {b.x + 13, b.y + 21});
  match_to(f, {b.x + 40, b.y + 40});
  EXPECT_FALSE(f.started);
  match_to(f, {b.x + 13, b.y + 21});
  match_to(f, {b.x + 23, b.y + 4});
  EXPECT_FALSE(f.burning);
  match_to(f, {b.x + 27, b.y - 3});
  EXPECT_TRUE(f.burning);
  // Carried to the logs before the flame is up: nothing.
  match_to(f, f.light_point);
  EXPECT_FALSE(lr().drag_state(*f.match).done);
  h.advance(1100);
  EXPECT_TRUE(f.lighted);
  match_to(f, {f.light_point.x + 30, f.light_point.y + 30});
  EXPECT_TRUE(lr().drag_state(*f.match).done);
}

TEST_F(LivingRoomGames, TheMatchStaysOnTheScreenAndStaysWhereItIsLetGo) {
  enter_livingroom({1, 2});
  auto& f = logs_in();
  const auto& e = lr().m.screen;
  grab_match(f);
  rt->input().touch("moved", e.left - 200, e.bottom + 200);
  h.frames(1);
  EXPECT_DOUBLE_EQ(f.match->x, e.left + 20);
  EXPECT_DOUBLE_EQ(f.match->y, e.bottom - 10);
  rt->input().touch("moved", 200, 150);
  rt->input().touch("ended", 200, 150);
  h.advance(600);
  EXPECT_NEAR(f.match->x, 200, 1e-9);
  EXPECT_NEAR(f.match->y, 150, 1e-9);
}

TEST_F(LivingRoomGames, TheLitFireEndsTheFireplaceAndItsLoopGoesToHalfAtTheOk) {
  auto& r = enter_livingroom({1, 2});
  auto& f = logs_in();
  strike_and_light(f);
  rt->input().touch("ended", 100, 100);
  h.advance(600);  // the glide to the logs, then the fire
  EXPECT_TRUE(lui().touch_blocked());
  ASSERT_TRUE(loop_playing());
  EXPECT_DOUBLE_EQ(loop_volume(), 1);
  EXPECT_FALSE(r.fire->isVisible);
  h.advance(1500);
  EXPECT_TRUE(r.fire->isVisible);
  EXPECT_EQ(r.num_finished_minigames.value_or(0), 1);
  press_ok();
  EXPECT_NEAR(loop_volume(), 0.5, 1e-9);
}

TEST_F(LivingRoomGames, TheFireplaceEndingItselfClosesAnOpenExitConfirmation) {
  enter_livingroom({1, 2});
  auto& f = logs_in();
  strike_and_light(f);
  // The back key while the match glides to the logs opens the confirmation.
  wrapper().onBackButtonPressed();
  h.advance(100);
  ASSERT_TRUE(item_as<ExitPopup>(lui(), "dialog"));
  h.advance(500 + 1500 + 600);
  EXPECT_TRUE(item_as<EndGamePopup>(lui(), "dialog"));
  int popups = 0;
  for (const auto& child : lui().layers["popups"]->children())
    if (std::dynamic_pointer_cast<Popup>(child)) ++popups;
  EXPECT_EQ(popups, 1);
}

// --- Clock ---

TEST_F(LivingRoomGames, AWheelTakesOnlyItsOwnSilhouetteAndTheColoursAreFiveTints) {
  auto& r = enter_livingroom({2, 3});
  finish_towel();
  r.next_clock_layout = 3;
  auto& c = open_lr<ClockMinigame>(2);
  EXPECT_EQ(c.layout, 3);
  std::set<int> colours;
  for (const auto& w : c.wheels) colours.insert(w->data.value("color", 0));
  EXPECT_EQ(colours.size(), 5u);
  auto w1 = item_as<Object>(c, "wheel_1");
  const double home_y = w1->y;
  // Wheels 1 and 2 are of one size, yet 1 does not take 2's place; nor its
  // own from a little more than half its side away.
  for (pf::Point to : {c.silhouette(2), pf::Point{c.silhouette(1).x + 43, c.silhouette(1).y}}) {
    to.y += c.y;
    drag_to(*w1, to);
    h.advance(450);
    EXPECT_FALSE(r.drag_state(*w1).done);
    EXPECT_NEAR(w1->y, home_y, 0.01);
    EXPECT_DOUBLE_EQ(w1->xScale, 0.75);
  }
  pf::Point own = c.silhouette(1);
  own.x += 42, own.y += c.y;
  drag_to(*w1, own);
  EXPECT_TRUE(r.drag_state(*w1).done);
  EXPECT_EQ(c.count, 1);
}

TEST_F(LivingRoomGames, FiveWheelsRunTheClockAndEndItOnceAndAnUnfinishedClockIsKept) {
  auto& r = enter_livingroom({2, 3});
  finish_towel();
  auto& c = open_lr<ClockMinigame>(2);
  const int layout = c.layout;
  auto place = [&](int w) {
    pf::Point to = c.silhouette(w);
    to.y += c.y;
    drag_to(*item(c, "wheel_" + std::to_string(w)), to);
  };
  place(3);
  h.advance(300);
  // Left and opened again: the same layout and the placed wheel.
  tap(*item(lui(), "button_arrow"));
  h.advance(400);
  tap(*item_as<ExitPopup>(lui(), "dialog")->items.at(key("confirm_button")));
  h.advance(1000);
  auto& again = open_lr<ClockMinigame>(2);
  EXPECT_EQ(&again, &c);
  EXPECT_EQ(c.layout, layout);
  EXPECT_EQ(c.count, 1);
  // The last two in quick succession: the finale runs at both glides' ends.
  place(1);
  h.advance(300);
  place(2);
  h.advance(300);
  place(4);
  place(5);
  h.advance(300);
  EXPECT_TRUE(lui().touch_blocked());
  h.advance(1500);
  EXPECT_NEAR(c.minute_hand->rotation, 28, 1e-9);
  EXPECT_NEAR(c.hour_hand->rotation, 227, 1e-9);
  for (const auto& w : c.placed) EXPECT_NEAR(w->rotation, 5 * kWheelSizes[w->data.value("id", 1) - 1], 1e-9);
  h.advance(1000);
  EXPECT_EQ(r.num_finished_minigames.value_or(0), 1);
  h.advance(3000);
  EXPECT_EQ(r.num_finished_minigames.value_or(0), 1);
}

TEST_F(LivingRoomGames, TheClockEndingItselfClosesAnOpenExitConfirmation) {
  enter_livingroom({2, 3});
  finish_towel();
  auto& c = open_lr<ClockMinigame>(2);
  for (int w = 1; w <= 5; ++w) {
    pf::Point to = c.silhouette(w);
    to.y += c.y;
    drag_to(*item(c, "wheel_" + std::to_string(w)), to);
    if (w < 5) h.advance(300);
  }
  // The arrow tapped while the last wheel glides in: its press bounce ends
  // after the finale began, and the confirmation comes up over it.
  tap(*item(lui(), "button_arrow"));
  h.advance(400);
  ASSERT_TRUE(item_as<ExitPopup>(lui(), "dialog"));
  h.advance(2250 + 600);
  EXPECT_TRUE(item_as<EndGamePopup>(lui(), "dialog"));
  int popups = 0;
  for (const auto& child : lui().layers["popups"]->children())
    if (std::dynamic_pointer_cast<Popup>(child)) ++popups;
  EXPECT_EQ(popups, 1);
}

// --- Couch ---

TEST(CouchRules, StitchOrdersKeepTheTearsHoles) {
  EXPECT_EQ(stitch_order(3, 10), (std::vector<int>{1, 4, 5, 8, 9, 10, 7, 6, 3, 2}));
  EXPECT_EQ(stitch_order(5, 10).size(), 14u);
  EXPECT_EQ(stitch_order(5, 16).size(), 22u);
  EXPECT_EQ(stitch_order(1, 16).size(), 16u);
}

TEST(CouchRules, TheShiftBringsTheTearInwardsAndNeverTheWrongWay) {
  struct Case {
    double at, visible, want;
  } cases[] = {
      {377.5, 480, -116.25},  // 3:2: as far as the margin allows
      {300, 480, -60},        // within the margin: the whole way to the centre
      {100, 480, 116.25},     // left of the centre: to the right
      {377.5, 712.5, 0},      // no margin left
      {377.5, 800, 0},        // wider than the picture: stays, not pushed away
      {100, 800, 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(couch_shift(c.at, 240, 712.5, c.visible), c.want) << c.at << " " << c.visible;
}

TEST_F(LivingRoomGames, SewingTearBInOrderThreeClosesItAndEndsTheSofa) {
  auto& r = enter_livingroom({2, 3});
  finish_towel();
  r.next_tear = 2, r.next_order = 3;
  auto& s = open_lr<CouchMinigame>(3);
  ASSERT_EQ(s.holes, (std::vector<int>{1, 4, 5, 8, 9, 10, 7, 6, 3, 2}));
  auto& in = rt->input();
  const auto grip = s.needle->localToContent(60, -10);
  in.touch("began", grip.x, grip.y);
  h.frames(6);
  // Moves the needle so that its thread point lands `miss` from hole k.
  auto to_hole = [&](int k, double miss = 0) {
    const auto e = s.thread_point(), d = s.dot_screen(k);
    in.touch("moved", s.last_x + d.x - e.x + miss, s.last_y + d.y - e.y);
    h.frames(1);
  };
  to_hole(1);
  EXPECT_EQ(s.next, 2);
  EXPECT_TRUE(s.line);
  // Another hole does nothing; 5 from the next one is not close enough.
  to_hole(3);
  EXPECT_EQ(s.next, 2);
  to_hole(2, 5.01);
  EXPECT_EQ(s.next, 2);
  for (int k = 2; k <= static_cast<int>(s.dots.size()); ++k) {
    to_hole(k);
    h.frames(12);  // the tear's shrink moves the next hole
  }
  EXPECT_TRUE(s.needle_done);
  h.advance(200);
  EXPECT_NEAR(s.tear->yScale, 0.75 * s.start_scale_y, 1e-9);
  for (const auto& st : s.stitches) EXPECT_NEAR(st->alpha, 1, 1e-9);
  h.advance(800);
  EXPECT_EQ(r.num_finished_minigames.value_or(0), 1);
}

}  // namespace
}  // namespace duster
