// The end-of-mini-game popup (its timing with and without an interstitial,
// one coin in every case), the exit confirmation, and the win popup without
// a customer list.
#include <filesystem>

#include "core/lib_character.h"
#include "core/parental_gate.h"
#include "tests/shell3/room_fixture.h"

namespace duster {
namespace {

class PopupsTest : public RoomTest {
 public:
  // Enters the room, solves the puzzle and waits until the end popup has
  // its content; returns it.
  std::shared_ptr<EndGamePopup> finish_puzzle(bool overlay = false) {
    enter(std::vector<int>{1, 3});
    app->lib_ads = ads;
    h.advance(1500);
    auto& game = open(3);
    tap(*item(game, "piece"));
    if (overlay) overlay_claim = app->KEY_EVENT_BLOCKED.claim("overlay");
    h.advance(480);
    EXPECT_FALSE(item(ui(), "dialog"));
    for (int i = 0; i < 10; ++i) {
      h.frames(1);
      auto p = item_as<EndGamePopup>(ui(), "dialog");
      if (p && p->button) return p;
    }
    ADD_FAILURE() << "no end popup";
    return nullptr;
  }
  std::shared_ptr<TestAds> ads = std::make_shared<TestAds>();
  KeyClaim overlay_claim;
};

TEST_F(PopupsTest, EndPopupTimingPaysOneCoin) {
  struct Case {
    const char* name;
    bool ad_due;
    std::optional<double> close_at;  // ms after the build: the ad's close
    bool overlay;                    // KEY_EVENT_BLOCKED through every release
    double coin_flies_at;            // ms after the build (or the OK press)
  };
  for (const auto& c : {Case{"no ad", false, std::nullopt, false, 0},
                        Case{"ad closes at 3 s", true, 3000, false, 3000},
                        Case{"fallback, late close", true, 8000, false, 6000},
                        Case{"ad never closes", true, std::nullopt, false, 6000},
                        Case{"overlay owns every release", false, std::nullopt, true, -1}}) {
    SCOPED_TRACE(c.name);
    ads->due = c.ad_due;
    ads->shown.clear();
    std::filesystem::remove(h.documents() / kStatsFile);  // 10 coins again
    const size_t closes = events("minigame_event", "close").size();
    auto popup = finish_puzzle(c.overlay);
    ASSERT_TRUE(popup);
    EXPECT_FALSE(ui().touch_blocked());
    double t = 0;
    auto until = [&](double ms) {
      h.advance(ms - t);
      t = ms;
    };
    if (c.overlay) {
      // The popup was released at its build, behind the overlay: no coin.
      EXPECT_FALSE(popup->coin_sent);
      EXPECT_TRUE(popup->button->isVisible);
      overlay_claim.release();
      until(1500);
      EXPECT_EQ(coins(), 10);
      // OK pays first; deaf while the coin flies; then it acts.
      tap(*popup->button);
      until(1600);
      EXPECT_EQ(coins(), 10);
      ui().onBackButtonPressed();
      until(2700);
      EXPECT_EQ(coins(), 11);
      until(3100);
      EXPECT_FALSE(item(ui(), "dialog"));
      h.advance(1200);
      EXPECT_EQ(coins(), 11);
      EXPECT_EQ(stored_coins(), 11);
      reset_app();
      continue;
    }
    EXPECT_EQ(popup->button->isVisible, !c.ad_due);
    EXPECT_EQ(popup->back_button_disabled, c.ad_due);
    // The back key while OK is hidden or the coin flies does nothing.
    until(100);
    ui().onBackButtonPressed();
    until(300);
    EXPECT_TRUE(item(ui(), "dialog"));
    if (c.ad_due) {
      until(1100);
      EXPECT_EQ(ads->shown, std::vector<std::string>{"minigame_finished"});
    }
    if (c.close_at && *c.close_at < 6000) {
      until(*c.close_at);
      raise_interstitial_close(*app);
    }
    until(c.coin_flies_at + 900);
    EXPECT_EQ(coins(), 10);
    until(c.coin_flies_at + 1200);
    EXPECT_EQ(coins(), 11);
    EXPECT_EQ(stored_coins(), 11);
    EXPECT_TRUE(popup->button->isVisible);
    EXPECT_FALSE(popup->back_button_disabled);
    if (c.close_at && *c.close_at >= 6000) {
      until(*c.close_at);
      popup->button->set_scale(1);
      raise_interstitial_close(*app);
      h.frames(2);
      EXPECT_LT(popup->button->xScale, 1);  // popped in again
    }
    until(9000);
    EXPECT_EQ(coins(), 11);
    EXPECT_EQ(ads->shown.size(), c.ad_due ? 1u : 0u);
    // OK (twice): the popup goes, the mini-game fades out; still one coin.
    tap(*popup->button);
    tap(*popup->button);
    h.advance(1500);
    EXPECT_FALSE(item(ui(), "dialog"));
    EXPECT_EQ(events("minigame_event", "close").size(), closes + 1);
    EXPECT_EQ(coins(), 11);
    EXPECT_EQ(stored_coins(), 11);
    reset_app();
  }
}

// The in-house ad view over the end popup; its action opens a gate, whose
// success closes the view (the ad's close comes while the gate still holds
// the keys). Once both are gone the keys are free and OK pays the coin.
TEST_F(PopupsTest, GateOverAClosingAdViewLeavesTheKeysFreeAndTheCoinPaid) {
  ads->due = true;
  auto popup = finish_puzzle();
  ASSERT_TRUE(popup);
  h.advance(1100);
  ASSERT_EQ(ads->shown, std::vector<std::string>{"minigame_finished"});
  KeyClaim view = app->KEY_EVENT_BLOCKED.claim("ad_view");
  app->tovira_settings["parental_gate"] = true;
  ParentalGate gate(*app);
  gate.show_dialog({[&] {
    view.release();
    raise_interstitial_close(*app);
  }});
  auto d = gate.open_dialog();
  ASSERT_TRUE(d);
  for (char c : std::to_string(d->n)) d->press_key(std::string(1, c));
  d->press_continue();
  h.advance(1100);
  EXPECT_FALSE(gate.open_dialog());
  EXPECT_FALSE(app->KEY_EVENT_BLOCKED);
  EXPECT_FALSE(popup->coin_sent);  // released under the gate
  EXPECT_TRUE(popup->button->isVisible);
  tap(*popup->button);
  h.advance(1200);
  EXPECT_EQ(coins(), 11);
  h.advance(1500);
  EXPECT_FALSE(item(ui(), "dialog"));
  EXPECT_EQ(coins(), 11);
}

TEST_F(PopupsTest, CoinsFrameShowsEarnedCoinsAndThePlainEndPopupClosesTheGame) {
  enter(std::vector<int>{1, 3});
  h.advance(1500);
  open(1);
  // The frame's figure is the interface's earned_coins, 1 when unset.
  for (auto [earned, shown] : {std::pair{0, "1"}, std::pair{1, "1"}, std::pair{3, "3"}}) {
    SCOPED_TRACE(earned);
    ui().earned_coins = earned;
    new_end_game_popup(ui(), 1);
    h.frames(1);
    auto popup = item_as<EndGamePopup>(ui(), "dialog");
    ASSERT_TRUE(popup);
    auto frame = item_as<Object>(*popup, "coins_frame");
    ASSERT_TRUE(frame);
    std::vector<std::string> texts;
    for (const auto& c : frame->children())
      if (auto t = std::dynamic_pointer_cast<pf::TextNode>(c)) texts.push_back(t->text());
    EXPECT_EQ(texts, (std::vector<std::string>{shown, "+"}));
    h.advance(1300);  // the one coin lands
  }
  close_popup(ui());
  h.advance(300);
  const int before = coins();

  ui().earned_coins = 0;
  new_end_popup(ui(), 1);
  EXPECT_EQ(ui().earned_coins, 1);
  h.advance(900);  // the backdrop (250 ms), then the arrow pops in (600 ms)
  auto plain = item_as<Popup>(ui(), "dialog");
  ASSERT_TRUE(plain);
  auto arrow = item(*plain, "button_arrow");
  ASSERT_TRUE(arrow);
  EXPECT_NEAR(arrow->xScale, 1, 1e-6);
  EXPECT_DOUBLE_EQ(item(ui(), "button_arrow")->alpha, 0);  // the toolbar's arrow stepped aside
  const size_t closes = events("minigame_event", "close").size();
  ui().onBackButtonPressed();  // the back key takes the arrow
  h.advance(1200);
  EXPECT_FALSE(item(ui(), "dialog"));
  EXPECT_EQ(events("minigame_event", "close").size(), closes + 1);
  EXPECT_EQ(room().layers["scenes"]->numChildren(), 1u);  // the mini-game is gone, the backdrop stays
  h.advance(300);
  EXPECT_DOUBLE_EQ(item(ui(), "button_arrow")->alpha, 1);
  EXPECT_EQ(coins(), before);  // it sends no coin
}

TEST_F(PopupsTest, OkActsOnlyWhenReleasedOnIt) {
  auto popup = finish_puzzle();
  ASSERT_TRUE(popup);
  h.advance(1200);
  const auto c = centre(*popup->button);
  auto& in = rt->input();
  // Pressed, slid off, released: nothing.
  in.touch("began", c.x, c.y);
  in.touch("moved", c.x + 100, c.y);
  in.touch("ended", c.x + 100, c.y);
  h.advance(400);
  EXPECT_TRUE(item(ui(), "dialog"));
  // Slid back on before the release: OK acts.
  in.touch("began", c.x, c.y);
  in.touch("moved", c.x + 100, c.y);
  in.touch("moved", c.x + 5, c.y);
  in.touch("ended", c.x + 5, c.y);
  h.advance(400);
  EXPECT_FALSE(item(ui(), "dialog"));
}

TEST_F(PopupsTest, ExitConfirmationAnswers) {
  enum Action { Backdrop, Frame, BackKey, SlideOff, Cancel, Confirm };
  struct Case {
    const char* name;
    Action action;
    std::vector<bool> answers;
    bool asks_for_ad;
  };
  for (const auto& c : {Case{"backdrop", Backdrop, {false}, false}, Case{"frame", Frame, {}, false},
                        Case{"back key", BackKey, {false}, false}, Case{"slide off", SlideOff, {}, false},
                        Case{"cancel", Cancel, {false}, false}, Case{"confirm", Confirm, {true}, true}}) {
    SCOPED_TRACE(c.name);
    enter();
    app->lib_ads = ads;
    ads->shown.clear();
    std::vector<bool> answers;
    auto ask = [&] {
      new_want_to_exit_popup(ui(), [&](bool yes) {
        answers.push_back(yes);
        close_popup(ui());
      });
    };
    ask();
    ask();  // the second replaces the first
    ASSERT_EQ(ui().layers["popups"]->numChildren(), 1u);
    auto popup = item_as<ExitPopup>(ui(), "dialog");
    ASSERT_TRUE(popup);
    auto& in = rt->input();
    switch (c.action) {
      case Backdrop: h.tap(3, 3); break;
      case Frame: tap(*item(*popup, "frame_front")); break;
      case BackKey: ui().onBackButtonPressed(); break;
      case SlideOff: {
        const auto p = centre(*item(*popup, "confirm_button"));
        in.touch("began", p.x, p.y);
        in.touch("moved", p.x, p.y + 80);
        in.touch("ended", p.x, p.y + 80);
        break;
      }
      case Cancel: tap(*item(*popup, "cancel_button")); break;
      case Confirm: tap(*item(*popup, "confirm_button")); break;
    }
    if (c.action == Cancel || c.action == Confirm) {
      // During the press bounce neither touches nor the back key answer.
      ui().onBackButtonPressed();
      tap(*item(*popup, "cancel_button"));
      EXPECT_TRUE(answers.empty());
    }
    h.advance(400);
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(item(ui(), "dialog") != nullptr, c.answers.empty());
    EXPECT_EQ(ads->shown, c.asks_for_ad ? std::vector<std::string>{"minigame_exit"} : std::vector<std::string>{});
    close_popup(ui());
    close_popup(ui());  // with no dialog: nothing
    reset_app();
  }
}

TEST_F(PopupsTest, WithoutCustomersTheFoxCelebratesAloneAndTheTownFollows) {
  enter(std::nullopt);
  h.advance(1500);
  play_minigame(1);
  ui().onBackButtonPressed();
  h.advance(1100);
  auto win = item(ui(), "win_popup");
  ASSERT_TRUE(win);
  auto popup = std::dynamic_pointer_cast<Object>(win);
  EXPECT_FALSE(item(*popup, "costumer"));
  auto fox = item_as<Character>(*popup, "fox");
  ASSERT_TRUE(fox);
  EXPECT_EQ(fox->species(), "fox");
  EXPECT_EQ(app->costumers_served, 1);
  h.advance(3000);
  EXPECT_EQ(rt->scenes().current_name(), "game_town");
}

}  // namespace
}  // namespace duster
