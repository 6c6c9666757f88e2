// The bedroom as a child plays it: three tools in order, each done when at
// least 90 % of its dirt is wiped at the release; seven decorate buttons
// cycling their variants; the confirm button or the back key ending the room
// with its coin, the end popup's OK opening the win popup; leaving early
// giving the lose popup.
#include <filesystem>
#include <set>

#include "platform/display/look.h"
#include "tests/bedroom/bedroom_fixture.h"

namespace duster {
namespace {

TEST_F(BedroomTest, ReleaseBelowNinetyPercentKeepsTheTool) {
  struct Case {
    double share;
    bool done;
  };
  for (const auto& c : {Case{0.89, false}, Case{0.90, true}}) {
    SCOPED_TRACE(c.share);
    auto& r = enter_bedroom();
    const auto e = screen_edges(*app);
    auto duster = tool("mistletoe");
    ASSERT_DOUBLE_EQ(duster->x, e.right - 55);
    EXPECT_EQ(r.curr_tool, 1);
    wiped(1, c.share);
    grab_and_release("mistletoe");
    h.advance(600);
    EXPECT_EQ(duster->done, c.done);
    if (c.done) {
      EXPECT_EQ(r.curr_tool, 2);
      EXPECT_DOUBLE_EQ(duster->x, e.left - 70);
      EXPECT_DOUBLE_EQ(tool("towel")->x, e.right - 55);
      EXPECT_TRUE(doodle(1)->destroyed());  // the rest faded away
      // A finished tool takes no touches: they reach the next dirt layer.
      h.tap(duster->x + 5, duster->y - 30);
      EXPECT_FALSE(tool("towel")->isFocus);
    } else {
      EXPECT_EQ(r.curr_tool, 1);
      EXPECT_DOUBLE_EQ(duster->x, e.right - 55);  // back where it was taken
      EXPECT_DOUBLE_EQ(tool("towel")->x, e.right + 55);
      EXPECT_FALSE(doodle(1)->destroyed());
    }
    reset_app();
  }
}

TEST_F(BedroomTest, ScrubbingCleansEachLayerInTurnAndBringsTheButtons) {
  auto& r = enter_bedroom();
  EXPECT_DOUBLE_EQ(r.layers["buttons"]->alpha, 0);
  // A plain tap with the duster already wipes one brush circle.
  const int before = doodle(1)->cleared_cells;
  const auto e = screen_edges(*app);
  auto& webs = doodle(1)->drawn_images.front();
  auto duster = tool("mistletoe");
  auto& in = rt->input();
  in.touch("began", duster->x, duster->y);
  in.touch("moved", webs.x - duster->doodle_x, webs.y - duster->doodle_y);
  h.frames(1);
  in.touch("ended", webs.x - duster->doodle_x, webs.y - duster->doodle_y);
  h.advance(600);
  EXPECT_GT(doodle(1)->cleared_cells, before);
  EXPECT_FALSE(duster->done);

  int k = 1;
  for (const char* name : {"mistletoe", "towel", "roller"}) {
    SCOPED_TRACE(name);
    // Every layer is on screen until its own tool has wiped it.
    for (int j = k; j <= 3; ++j) EXPECT_FALSE(doodle(j)->destroyed()) << j;
    scrub(name);
    EXPECT_GE(doodle(k)->progress, 1);
    h.advance(600);
    EXPECT_TRUE(tool(name)->done);
    EXPECT_DOUBLE_EQ(tool(name)->x, e.left - 70);
    ++k;
  }
  EXPECT_DOUBLE_EQ(r.layers["buttons"]->alpha, 1);
  EXPECT_EQ(r.curr_tool, 3);  // the roller ends the stage itself
  EXPECT_TRUE(r.doodle_not_finished);
  EXPECT_FALSE(r.check_finished());
  EXPECT_FALSE(item(bui(), "dialog"));  // no end popup from the tool sequence
}

TEST_F(BedroomTest, DirtCountsPerKind) {
  struct Kind {
    int k, lo, hi;
  };
  std::vector<std::set<int>> seen(4);
  for (int visit = 0; visit < 6; ++visit) {
    enter_bedroom();
    for (const auto& kind : {Kind{1, 2, 5}, Kind{2, 2, 4}, Kind{3, 4, 7}}) {
      std::map<std::string, int> copies;
      for (const auto& img : doodle(kind.k)->drawn_images) ++copies[img.image];
      const int n = static_cast<int>(copies.size());
      EXPECT_GE(n, kind.lo) << kind.k;
      EXPECT_LE(n, kind.hi) << kind.k;
      seen[size_t(kind.k)].insert(n);
      // A web is drawn five times, a quarter point apart; stains and cracks once.
      for (const auto& [image, count] : copies) EXPECT_EQ(count, kind.k == 1 ? 5 : 1) << image;
      EXPECT_GT(doodle(kind.k)->dirt_cells, 0) << kind.k;
    }
    reset_app();
  }
  EXPECT_GT(seen[1].size(), 1u);  // the counts are drawn, not fixed
  EXPECT_GT(seen[3].size(), 1u);
}

TEST_F(BedroomTest, ButtonsCycleTheirVariants) {
  auto& r = enter_bedroom();
  clean_room();
  const auto e = screen_edges(*app);
  struct Case {
    int button;
    const char* id;
    const char* item;
    std::vector<std::string> shown;  // the fill after each of six taps
  };
  const std::string f = "images/bedroom/";
  for (const auto& c : std::vector<Case>{
           {7, "1_plan", "front_left",
            {f + "1_plan/1_plan_1_l.png", f + "1_plan/1_plan_2_l.png", f + "1_plan/1_plan_3_l.png",
             f + "1_plan/1_plan_4_l.png", f + "1_plan/1_plan_1_l.png", f + "1_plan/1_plan_2_l.png"}},
           {2, "bed", "bed",
            {f + "bed_1.png", f + "bed_2.png", f + "bed_3.png", f + "bed_4.png", f + "bed_5.png", f + "bed_1.png"}}}) {
    SCOPED_TRACE(c.id);
    const int progress = r.progress;
    for (size_t n = 0; n < c.shown.size(); ++n) {
      tap(*button(c.button));
      h.advance(350);  // the bounce
      EXPECT_EQ(fill_path(c.item), c.shown[n]) << n;
    }
    EXPECT_EQ(r.progress, progress + 1);  // six taps count once
  }
  // The front plan's pieces at variant 2: both centred, at the screen's edges.
  auto left = std::dynamic_pointer_cast<pf::RectNode>(item(r, "front_left"));
  auto right = std::dynamic_pointer_cast<pf::RectNode>(item(r, "front_right"));
  EXPECT_DOUBLE_EQ(left->width(), 153);
  EXPECT_DOUBLE_EQ(left->x, std::min((e.left - 45) / 2, e.left) + 153 / 2.0);
  EXPECT_DOUBLE_EQ(right->x, std::max((e.right + 525) / 2, e.right) - 159 / 2.0);
  EXPECT_DOUBLE_EQ(right->y, e.cy);

  // The carpet: a small rug at variant 2, the whole floor otherwise.
  auto carpet = std::dynamic_pointer_cast<pf::RectNode>(item(r, "carpet"));
  for (int v = 1; v <= 3; ++v) {
    tap(*button(6));
    h.advance(350);
    SCOPED_TRACE(v);
    EXPECT_DOUBLE_EQ(carpet->width(), v == 2 ? 144 : 433);
    EXPECT_DOUBLE_EQ(carpet->height(), 63);
    EXPECT_DOUBLE_EQ(carpet->x, v == 2 ? e.cx - 73 : 308.5);
    EXPECT_DOUBLE_EQ(carpet->y, v == 2 ? e.cy + 150 : 308.5);
  }
  // The decor button shows exactly the set of its variant.
  for (int v = 1; v <= 3; ++v) {
    tap(*button(3));
    h.advance(350);
    std::set<std::string> shown;
    for (const auto& child : r.layers["decor"]->children())
      if (auto img = std::dynamic_pointer_cast<pf::ImageNode>(child)) shown.insert(img->path);
    std::set<std::string> want;
    for (const auto& d : decor_sets())
      if (d.set == v) want.insert(f + "decor/" + d.image + ".png");
    EXPECT_EQ(shown, want) << v;
    EXPECT_TRUE(item(r, "decor_" + std::to_string(want.size())));
    EXPECT_FALSE(item(r, "decor_" + std::to_string(want.size() + 1)));
  }
}

TEST_F(BedroomTest, TheSeventhButtonRevealsConfirm) {
  auto& r = enter_bedroom();
  clean_room();
  auto arrow = item(bui(), "button_arrow");
  // The grey placeholder: no sound, no bounce, no count.
  h.advance(500);
  const int playing = channels_playing();
  tap(*r.dont_confirm);
  h.frames(2);
  EXPECT_EQ(channels_playing(), playing);
  EXPECT_DOUBLE_EQ(r.dont_confirm->xScale, 1);
  EXPECT_EQ(r.progress, 0);

  for (int i = 1; i <= 6; ++i) {
    tap(*button(i));
    h.frames(1);
  }
  EXPECT_EQ(r.progress, 6);
  EXPECT_FALSE(r.confirm->isVisible);
  EXPECT_FALSE(r.check_finished());
  tap(*button(7));
  EXPECT_TRUE(r.confirm->isVisible);
  EXPECT_FALSE(r.doodle_not_finished);
  EXPECT_TRUE(r.check_finished());
  h.advance(600);
  EXPECT_DOUBLE_EQ(r.dont_confirm->alpha, 0);
  EXPECT_DOUBLE_EQ(arrow->alpha, 0);
  EXPECT_DOUBLE_EQ(arrow->xScale, -0.5);  // half size, still mirrored
  EXPECT_DOUBLE_EQ(arrow->yScale, 0.5);
  // The buttons go on cycling.
  tap(*button(1));
  h.advance(350);
  EXPECT_EQ(r.chosen_variants["wallpaint"], 2);
}

// The back key (through the back arrow) before the seventh button asks and
// confirming loses, even with the room clean; after it, it ends the room
// with its coin exactly as the confirm button does.
TEST_F(BedroomTest, LeavingBeforeAndAfterTheSeventhButton) {
  struct Case {
    const char* name;
    int buttons;   // distinct buttons tapped before leaving
    bool confirm;  // leave by the confirm button instead of the back key
  };
  for (const auto& c : {Case{"back while cleaning", -1, false}, Case{"back while decorating", 6, false},
                        Case{"back when ready", 7, false}, Case{"confirm button", 7, true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(h.documents() / kStatsFile);  // 10 coins again
    auto& r = enter_bedroom();
    if (c.buttons >= 0) clean_room();
    for (int i = 1; i <= c.buttons; ++i) {
      tap(*button(i));
      h.frames(1);
    }
    h.advance(300);  // the placeholder has faded off the confirm button
    const int coins_before = coins();
    const size_t finishes = events("analytics_event").size();
    if (c.confirm)
      tap(*r.confirm);
    else
      back();
    if (c.buttons < 7) {
      h.advance(400);
      auto exit = item_as<ExitPopup>(bui(), "dialog");
      ASSERT_TRUE(exit);
      tap(*item(*exit, "confirm_button"));
      h.advance(400);
      EXPECT_TRUE(item(bui(), "lose_popup"));
      EXPECT_TRUE(app->room_quit);
      EXPECT_FALSE(app->room_finished);
      h.advance(3200);
      EXPECT_EQ(rt->scenes().current_name(), "game_town");
      EXPECT_EQ(coins(), coins_before);
      reset_app();
      continue;
    }
    // Finishing: the buttons fade, touch and keys do nothing until the popup.
    EXPECT_TRUE(bui().touch_blocked());
    bool logged = false;
    const auto all = events("analytics_event");
    for (size_t i = finishes; i < all.size(); ++i) logged |= all[i].dump().find("bedroom") != std::string::npos;
    EXPECT_TRUE(logged);
    back();
    tap(*button(1));
    h.advance(700);
    EXPECT_EQ(r.chosen_variants["wallpaint"], 1);
    EXPECT_FALSE(item(bui(), "dialog"));
    h.advance(100);  // 750 ms: the end popup, its content a frame later
    for (int i = 1; i <= 9; ++i) EXPECT_DOUBLE_EQ(button(i)->alpha, 0) << i;
    auto popup = item_as<EndGamePopup>(bui(), "dialog");
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->id);
    EXPECT_EQ(bui().earned_coins, 1);
    h.advance(1200);  // the coin lands
    EXPECT_EQ(coins(), coins_before + 1);
    EXPECT_EQ(stored_coins(), coins_before + 1);
    // OK (here through the back key) opens the win popup at once: nothing
    // fades, no "close" event, no close callback.
    back();
    h.advance(350);
    EXPECT_FALSE(item(bui(), "dialog"));
    EXPECT_TRUE(item(bui(), "win_popup"));
    EXPECT_TRUE(events("minigame_event", "close").empty());
    EXPECT_TRUE(app->room_finished);
    EXPECT_EQ(coins(), coins_before + 1);
    h.advance(3400);
    EXPECT_EQ(rt->scenes().current_name(), "game_town");
    EXPECT_EQ(rt->scenes().scene("game_bedroom"), nullptr);
    reset_app();
  }
}

}  // namespace
}  // namespace duster
