// The room base played through the fixture room: stains and signs for the
// wished mini-games, the staggered reveal, opening, leaving and resuming a
// mini-game, the tool sequence, ending, closing and winning.
#include "platform/display/look.h"
#include "tests/shell3/room_fixture.h"

namespace duster {
namespace {

using RoomBase = RoomTest;

// Which areas exist, how the stain groups look, and what was made.
TEST_F(RoomBase, StainsAndSignsFollowTheWishedMiniGames) {
  struct Case {
    std::optional<std::vector<int>> wished;
    std::vector<int> active;
  };
  for (const auto& c : std::vector<Case>{{std::vector<int>{1, 2}, {1, 2}},
                                         {std::vector<int>{2, 3}, {2, 3}},
                                         {std::vector<int>{1, 3}, {1, 3}},
                                         {std::nullopt, {1, 2}}}) {
    SCOPED_TRACE(testing::Message() << "active " << c.active[0] << "," << c.active[1]);
    auto& r = enter(c.wished);
    const auto stains = fixture_stains();
    for (int i = 1; i <= 3; ++i) {
      const bool on = std::count(c.active.begin(), c.active.end(), i) > 0;
      const auto si = std::to_string(i);
      EXPECT_EQ(item(r, "touch_" + si) != nullptr, on) << i;
      EXPECT_EQ(item(r, "sign_" + si) != nullptr, on) << i;
      EXPECT_EQ(item(r, "explosion_" + si) != nullptr, on) << i;
      EXPECT_EQ(r.groups["stains_" + si]->alpha, on ? 0 : 1) << i;
      const int n = static_cast<int>(stains[i - 1].rows.size());
      int made = 0;
      for (int j = 1; j <= n; ++j) {
        auto s = item(r, "stain_" + si + "_" + std::to_string(j));
        if (!s) continue;
        ++made;
        EXPECT_EQ(s->isVisible, on);
        if (auto f = item(r, "stain_fixed_" + si + "_" + std::to_string(j))) {
          EXPECT_EQ(f->isVisible, !on);
        }
      }
      if (!on) {
        // Only the rows with a repaired look or `always` are made.
        int must = 0;
        for (const auto& row : stains[i - 1].rows) must += row.fixed || row.always;
        EXPECT_EQ(made, must) << i;
      } else {
        // ceil(n/2)..ceil(n/2 + 1) picks, capped at n, plus the fixed row when not picked.
        const int lo = (n + 1) / 2;
        EXPECT_GE(made, lo) << i;
        EXPECT_LE(made, std::min(n, lo + 2)) << i;
      }
    }
    EXPECT_TRUE(item(r, "stain_fixed_1_2") || std::count(c.active.begin(), c.active.end(), 1));
    reset_app();
  }
}

// The repaired look is the stain's own field, and the area's constructor
// the rectangle's: a room scene that swaps either is obeyed, and its own
// object stored under a stain's key is only hidden.
TEST_F(RoomBase, StainAndAreaCarryTheirFixedLookAndConstructor) {
  auto& r = enter(std::vector<int>{1, 2});
  auto stain = item_as<StainImage>(r, "stain_1_2");
  ASSERT_TRUE(stain);
  EXPECT_EQ(stain->fixed.lock(), item(r, "stain_fixed_1_2"));
  auto area = item_as<MinigameTouchArea>(r, "touch_2");
  ASSERT_TRUE(area);
  EXPECT_EQ(area->id, 2);
  EXPECT_EQ(area->name, "wipe");
  ASSERT_TRUE(area->scene);

  // The room scene's own look for the second stain, and an object of its own.
  auto other_fixed = rt->display().new_group(r.groups["stains_1"].get());
  other_fixed->isVisible = false;
  stain->fixed = other_fixed;
  auto own = rt->display().new_group(r.groups["stains_1"].get());
  r.items[Key{std::string("stain_1_9")}] = own;
  std::weak_ptr<Room> weak = std::static_pointer_cast<Room>(r.shared_from_this());
  area->scene = [this, weak] {
    ++counts.built["swapped"];
    return puzzle_minigame(*app, weak);
  };

  h.advance(1500);
  auto& game = open(2);
  EXPECT_EQ(counts.built["swapped"], 1);
  EXPECT_EQ(counts.built["wipe"], 0);
  EXPECT_EQ(game.id, 2);
  EXPECT_EQ(game.name, "wipe");

  r.end_minigame(1);
  EXPECT_FALSE(stain->isVisible);
  EXPECT_TRUE(other_fixed->isVisible);
  EXPECT_FALSE(item(r, "stain_fixed_1_2")->isVisible);
  EXPECT_FALSE(own->isVisible);
}

TEST_F(RoomBase, RevealIsStaggeredByTheOrderOfMaking) {
  auto& r = enter(std::vector<int>{2, 3});
  auto boom2 = item(r, "explosion_2"), boom3 = item(r, "explosion_3");
  auto sign2 = item(r, "sign_2"), sign3 = item(r, "sign_3");
  h.advance(240);
  EXPECT_EQ(boom2->alpha, 0);
  h.advance(120);  // 360: the first burst is in, the second not begun
  EXPECT_EQ(boom2->alpha, 1);
  EXPECT_EQ(boom3->alpha, 0);
  EXPECT_GT(r.groups["stains_2"]->alpha, 0);
  h.advance(640);  // 1000: first sign shown (at 1050), second still growing
  EXPECT_GT(sign2->alpha, 0);
  EXPECT_LT(sign3->alpha, 0.5);
  h.advance(400);  // 1400: both shown
  EXPECT_DOUBLE_EQ(sign2->alpha, 1);
  EXPECT_DOUBLE_EQ(sign3->alpha, 1);
  EXPECT_DOUBLE_EQ(sign3->xScale, 0.5);
  EXPECT_DOUBLE_EQ(r.groups["stains_3"]->alpha, 1);
  EXPECT_DOUBLE_EQ(boom3->alpha, 0);
}

TEST_F(RoomBase, OpenLeaveAndReopenBuildsTheMiniGameOnce) {
  auto& r = enter();
  // The area takes a tap before the reveal has shown its sign.
  auto& game = open(1);
  EXPECT_EQ(counts.built["dust"], 1);
  EXPECT_EQ(game.id, 1);
  EXPECT_EQ(game.name, "dust");
  EXPECT_DOUBLE_EQ(game.alpha, 1);
  EXPECT_DOUBLE_EQ(item(r, "white")->alpha, 1);
  EXPECT_FALSE(ui().touch_blocked());
  ASSERT_EQ(events("minigame_event", "open").size(), 1u);
  EXPECT_EQ(events("minigame_event", "open")[0]["time"], 1000);
  EXPECT_EQ(game.curr_tool, 1);

  // The arrow asks; the backdrop declines; the arrow again, then confirm.
  ui().onBackButtonPressed();
  h.advance(400);
  auto exit = item_as<ExitPopup>(ui(), "dialog");
  ASSERT_TRUE(exit);
  h.tap(5, 5);  // the backdrop, outside the frame
  EXPECT_FALSE(item(ui(), "dialog"));
  EXPECT_DOUBLE_EQ(game.alpha, 1);
  ui().onBackButtonPressed();
  h.advance(400);
  exit = item_as<ExitPopup>(ui(), "dialog");
  ASSERT_TRUE(exit);
  tap(*item(*exit, "confirm_button"));
  h.advance(300 + 600);
  EXPECT_FALSE(item(ui(), "dialog"));
  ASSERT_EQ(events("minigame_event", "hide").size(), 1u);
  EXPECT_DOUBLE_EQ(game.alpha, 0);
  EXPECT_DOUBLE_EQ(item(r, "white")->alpha, 0);

  // Reopening resumes: no constructor, "open" again, the tool in use kept.
  h.advance(1000);
  auto& again = open(1);
  EXPECT_EQ(&again, &game);
  EXPECT_EQ(counts.built["dust"], 1);
  EXPECT_EQ(events("minigame_event", "open").size(), 2u);
  EXPECT_EQ(again.curr_tool, 1);
}

TEST_F(RoomBase, AMiniGameEndingByItselfDeclinesTheExitConfirmationFirst) {
  auto& r = enter();
  auto& game = open(1);
  ui().onBackButtonPressed();
  h.advance(400);
  ASSERT_TRUE(item_as<ExitPopup>(ui(), "dialog"));
  r.close_exit_confirmation();
  r.end_minigame();
  EXPECT_FALSE(item(ui(), "dialog"));
  EXPECT_TRUE(events("minigame_event", "hide").empty());  // declined: the mini-game stays open
  EXPECT_DOUBLE_EQ(game.alpha, 1);
  h.advance(600);
  // The end popup is the dialog now, and the only popup; closing again
  // leaves it.
  ASSERT_TRUE(item_as<EndGamePopup>(ui(), "dialog"));
  r.close_exit_confirmation();
  EXPECT_TRUE(item_as<EndGamePopup>(ui(), "dialog"));
  EXPECT_EQ(ui().layers["popups"]->numChildren(), 1u);
}

TEST_F(RoomBase, ASignTapBouncesThenOpens) {
  auto& r = enter();
  h.advance(1500);
  auto sign = item(r, "sign_2");
  ASSERT_DOUBLE_EQ(sign->alpha, 1);
  tap(*sign);
  EXPECT_TRUE(ui().touch_blocked());  // from the touch-down
  h.advance(250);
  EXPECT_EQ(counts.built["wipe"], 0);
  h.advance(150);  // the 325 ms bounce is over
  EXPECT_EQ(counts.built["wipe"], 1);
  EXPECT_TRUE(ui().touch_blocked());
  h.advance(1050);
  EXPECT_FALSE(ui().touch_blocked());
  EXPECT_DOUBLE_EQ(sign->xScale, 0.5);
  auto game = std::dynamic_pointer_cast<MinigameScene>(r.scene.lock());
  ASSERT_TRUE(game);
  EXPECT_EQ(game->name, "wipe");
  // A hidden sign's area takes the tap and does nothing.
  game->alpha = 0;
  item(r, "white")->alpha = 0;
  sign->isVisible = false;
  tap(*item(r, "touch_2"));
  h.advance(100);
  EXPECT_FALSE(ui().touch_blocked());
  EXPECT_EQ(events("minigame_event", "open").size(), 1u);
}

TEST_F(RoomBase, ToolSequenceRunsEachToolOnceAndEndsTheMiniGame) {
  auto& r = enter();
  auto& game = open(1);
  const auto e = screen_edges(*app);
  auto duster = std::dynamic_pointer_cast<Tool>(game.groups["duster"]);
  auto sponge = std::dynamic_pointer_cast<Tool>(game.groups["sponge"]);
  EXPECT_DOUBLE_EQ(duster->x, e.right - 55);
  EXPECT_DOUBLE_EQ(sponge->x, e.right + 55);

  // Released short of its need: home in 500 ms with rotation 0, no rocking.
  auto& in = rt->input();
  in.touch("began", duster->x, duster->y);
  EXPECT_EQ(r.active_tool(), duster);
  in.touch("moved", duster->x - 100, duster->y + 50);
  EXPECT_DOUBLE_EQ(duster->x, e.right - 155);
  in.touch("ended", duster->x, duster->y);
  EXPECT_FALSE(r.active_tool());
  h.advance(520);
  EXPECT_DOUBLE_EQ(duster->x, e.right - 55);
  EXPECT_DOUBLE_EQ(duster->rotation, 0);
  h.advance(300);
  EXPECT_DOUBLE_EQ(duster->rotation, 0);

  wipe(game, "duster");
  EXPECT_GE(duster->progress, 1);
  EXPECT_TRUE(duster->done);
  EXPECT_EQ(game.curr_tool, 2);
  EXPECT_DOUBLE_EQ(ui().bottom_progress_bar->progress, 0);
  // Grabbed again while it slides out: no second advance.
  in.touch("began", duster->x, duster->y);
  in.touch("ended", duster->x, duster->y);
  EXPECT_EQ(game.curr_tool, 2);
  h.advance(520);
  EXPECT_DOUBLE_EQ(duster->x, e.left - 70);
  EXPECT_DOUBLE_EQ(sponge->x, e.right - 55);
  EXPECT_FALSE(game.done);

  wipe(game, "sponge");
  EXPECT_TRUE(game.done);
  EXPECT_EQ(game.curr_tool, 3);
  EXPECT_EQ(r.num_finished_minigames, 1);
  EXPECT_FALSE(item(r, "sign_1")->isVisible);
  EXPECT_FALSE(item(r, "touch_1")->isHitTestable);
  EXPECT_TRUE(ui().touch_blocked());
  for (int j = 1; j <= 4; ++j) {
    if (auto s = item(r, "stain_1_" + std::to_string(j))) {
      EXPECT_FALSE(s->isVisible);
    }
  }
  if (auto f = item(r, "stain_fixed_1_2")) {
    EXPECT_TRUE(f->isVisible);
  }
  h.advance(480);
  EXPECT_FALSE(item(ui(), "dialog"));
  h.advance(60);
  EXPECT_TRUE(item_as<EndGamePopup>(ui(), "dialog"));
}

TEST_F(RoomBase, BeganWithAnOffsetGlidesOnlyTheAskedAxis) {
  auto& r = enter();
  auto& game = open(1);
  auto duster = std::dynamic_pointer_cast<Tool>(game.groups["duster"]);
  pf::TouchEvent e;
  e.phase = "began";
  e.x = duster->x - 50, e.y = duster->y - 10;  // the tool is 50 right of, 10 below the finger
  e.target = duster.get();
  r.began(*duster, e, {.offset_x = OffsetAxis::no(), .offset_y = OffsetAxis::by(30)});
  const double x0 = duster->x;
  h.frames(10);  // 7 steps of 5 ms
  EXPECT_DOUBLE_EQ(duster->x, x0);
  EXPECT_NEAR(duster->y, e.y - 30, 1e-9);
}

TEST_F(RoomBase, ClosingTheLastMiniGameWinsOnceAndServesTheCustomer) {
  auto& r = enter(std::vector<int>{1, 3});
  h.advance(1500);
  play_minigame(3);
  EXPECT_EQ(coins(), 11);
  EXPECT_TRUE(item(r, "sign_1")->isVisible);
  EXPECT_FALSE(r.interface->win_in_progress);  // sparkles only
  play_minigame(1);
  EXPECT_EQ(coins(), 12);
  EXPECT_EQ(stored_coins(), 12);
  ASSERT_EQ(events("minigame_event", "close").size(), 2u);
  EXPECT_TRUE(ui().win_in_progress);
  // The arrow during the win step asks for another win: nothing more.
  r.on_room_exit();
  h.advance(1000);
  EXPECT_TRUE(item(ui(), "win_popup"));
  EXPECT_EQ(app->costumers_served, 1);
  EXPECT_TRUE(app->room_finished);
  EXPECT_TRUE(app->utils->showRateDialog);
  h.advance(3000);
  EXPECT_EQ(rt->scenes().current_name(), "game_town");
  EXPECT_EQ(app->costumers_served, 1);
}

TEST_F(RoomBase, CloseFadeBlocksTouchUntilTheMiniGameIsGone) {
  auto& r = enter();
  auto& game = open(1);
  for (const auto& t : std::vector<std::string>(game.tools)) {
    wipe(game, t);
    h.advance(600);
  }
  h.advance(1300);
  auto popup = item_as<EndGamePopup>(ui(), "dialog");
  tap(*popup->button);
  h.advance(350);
  EXPECT_FALSE(item(ui(), "dialog"));
  EXPECT_TRUE(ui().touch_blocked());
  // The room arrow cannot act during the fade.
  tap(*item(ui(), "button_arrow"));
  h.advance(400);
  EXPECT_FALSE(item(ui(), "dialog"));
  EXPECT_FALSE(item(ui(), "lose_popup"));
  h.advance(700);
  EXPECT_FALSE(ui().touch_blocked());
  EXPECT_TRUE(game.removed());
  EXPECT_EQ(r.num_finished_minigames, 1);
}

TEST_F(RoomBase, LeavingTheRoom) {
  struct Case {
    bool finish_one;
    const char* popup;
    double to_town;  // ms after the arrow
  };
  for (const auto& c : {Case{false, "lose_popup", 3100}, Case{true, "win_popup", 4000}}) {
    SCOPED_TRACE(c.popup);
    enter();
    h.advance(1500);
    if (c.finish_one) play_minigame(1);
    ui().onBackButtonPressed();  // the arrow at room level
    h.advance(c.finish_one ? 1050 : 50);
    ASSERT_TRUE(item(ui(), c.popup));
    EXPECT_EQ(app->room_finished, c.finish_one);
    EXPECT_EQ(app->room_quit, !c.finish_one);
    // The back key does nothing on these popups.
    ui().onBackButtonPressed();
    h.advance(c.to_town - (c.finish_one ? 1050 : 50) - 150);
    EXPECT_EQ(rt->scenes().current_name(), "game_fixture");
    h.advance(300);
    EXPECT_EQ(rt->scenes().current_name(), "game_town");
    EXPECT_EQ(app->costumers_served.value_or(0), c.finish_one ? 1 : 0);
    h.advance(400);
    reset_app();
  }
}

TEST_F(RoomBase, ThumbMaskUsesTheHdFileAtHalfScale) {
  auto& r = enter();
  auto img = rt->display().new_image(r.layers["back"].get(), "images/town/houses/house_1.png", 300, 264);
  r.set_thumb_mask(*img, "images/town/houses/house_1_m");
  ASSERT_TRUE(img->look && img->look->mask);
  double sx = 0;
  ASSERT_TRUE(img->get_property("maskScaleX", sx));
  EXPECT_DOUBLE_EQ(sx, 0.5);  // the harness draws at 2 pixels a point
  EXPECT_EQ(fields(*img).params["original_scale"], 0.5);
  r.set_thumb_mask(*img, "images/town/houses/no_such_mask");
  EXPECT_FALSE(img->look->mask);
}

TEST_F(RoomBase, CheckFinishedWaitsForTheRoomLevelEraser) {
  auto& r = enter();
  h.advance(1500);
  for (int i = 1; i <= 2; ++i) item(r, "sign_" + std::to_string(i))->isVisible = false;
  EXPECT_TRUE(r.check_finished());
  r.add_item(key("doodle"), r.new_doodle(15));
  EXPECT_FALSE(r.check_finished());
  r.destroy_item(key("doodle"));
  r.doodle_not_finished = true;
  EXPECT_FALSE(r.check_finished());
}

}  // namespace
}  // namespace duster
