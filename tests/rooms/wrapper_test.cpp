// The room-scene wrapper: one live room per visit, built afresh each time,
// handed out through get_game_handle, torn down on hide; the back key
// against every kind of popup.
#include <algorithm>

#include "game/win_lose_popups.h"
#include "tests/rooms/wrapper_fixture.h"

namespace duster {
namespace {

// The log_name is tested first, so log_params is read only from screen_view events; value() with a
// default lets events without the key pass as no match.
bool screen_logged(WrapperTest& t, const std::string& name) {
  for (const auto& e : t.events("analytics_event"))
    if (e.value("log_name", "") == "screen_view" && e["log_params"].value("screen_name", "") == name) return true;
  return false;
}

TEST_F(WrapperTest, AVisitBuildsOneLiveRoomAndTheNextVisitBuildsAnother) {
  Room& first = *enter_wrapped();
  auto& w = wrapper();
  ASSERT_EQ(w.live_games.size(), 1u);
  EXPECT_EQ(w.live_games.begin()->first, "game_fixture");
  EXPECT_EQ(w.get_game_handle(), &first);
  EXPECT_EQ(first.parent(), w.view().get());
  EXPECT_EQ(first.room_name, "game_fixture");
  // The room's own lines: its prefix, the epoch seconds in parentheses, a colon.
  const auto& lines = rt->log().lines();
  // find compares whole lines, so prefix, seconds and message must all match to the letter.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GAME fixture(1767225600): new_game_fixture()"), lines.end());
  // The screen view is expected exactly when "showAds" is on, so the check holds under either
  // setting.
  EXPECT_EQ(screen_logged(*this, "game_fixture"), app->setting("showAds"));
  EXPECT_TRUE(app->Particles->has_emitter("end_E"));
  // A weak pointer, so that the test itself does not keep the room alive past its visit.
  std::weak_ptr<pf::Node> weak_first = first.shared_from_this();

  // Leaving: particles cleared, room destroyed (its hook first), scene gone.
  rt->scenes().go_to("game_town");
  EXPECT_EQ(destroys, 1);
  EXPECT_TRUE(h.logged("Destroy game fixture"));
  EXPECT_FALSE(app->Particles->has_emitter("end_E"));
  EXPECT_EQ(rt->scenes().scene("game_fixture"), nullptr);
  // Either the room is freed, or something still holds it but it has been removed. From here on
  // `first` may dangle and must not be used.
  EXPECT_TRUE(weak_first.expired() || weak_first.lock()->removed());

  // The second visit is a new room with its own draw of stains.
  rt->scenes().go_to("game_fixture");
  Room& second = wrapped();
  EXPECT_NE(static_cast<pf::Node*>(&second), weak_first.lock().get());
  // Counts the factory's calls over both visits: 2 means the second visit did not reuse the first
  // room.
  EXPECT_EQ(constructed, 2);
  EXPECT_EQ(wrapper().live_games.size(), 1u);
  EXPECT_TRUE(app->Particles->has_emitter("end_E"));
  EXPECT_FALSE(second.num_finished_minigames);
  EXPECT_FALSE(second.destroyed());
}

TEST_F(WrapperTest, WithoutARoomTheHandleIsEmptyAndTheBackKeyDoesNothing) {
  build = false;
  boot();
  register_scenes(*app);
  // The factory returns null, yet the scene must still be entered and found by its name.
  register_room(*app, {.room = "fixture", .prefix = "GAME FIXTURE", .construct = [](const RoomModule&) { return RoomPtr(); }});
  rt->scenes().go_to("game_fixture");
  auto* w = dynamic_cast<RoomScene*>(rt->scenes().scene("game_fixture"));
  ASSERT_TRUE(w);
  EXPECT_EQ(w->get_game_handle(), nullptr);
  EXPECT_TRUE(w->live_games.empty());
  w->onBackButtonPressed();
  EXPECT_EQ(rt->scenes().current_name(), "game_fixture");
}

// The back key reads the top popup of the room's interface.
TEST_F(WrapperTest, BackKeyAgainstEveryKindOfPopup) {
  // Each kind prepares one state of the interface, then the back key is pressed once. The checks
  // after it are shared and compare with c.kind, so every case also proves that the effects of the
  // other kinds stay away.
  enum Kind { None, Blocked, Exit, EndWaiting, EndOk, EndDisabled, Close, Arrow, Bare };
  struct Case {
    const char* name;
    Kind kind;
  };
  for (const auto& c : {Case{"no popup: the arrow leaves (lose)", None}, Case{"touch blocked: the arrow ignores it", Blocked},
                        Case{"exit confirmation: cancelled", Exit}, Case{"end popup waiting for its ad: nothing", EndWaiting},
                        Case{"end popup with OK: OK pressed", EndOk}, Case{"end popup, back disabled: nothing", EndDisabled},
                        Case{"popup with a close button: closed", Close}, Case{"popup with an arrow: its arrow", Arrow},
                        Case{"popup without a way out: nothing", Bare}}) {
    SCOPED_TRACE(c.name);
    auto ads = std::make_shared<TestAds>();
    enter_wrapped(std::vector<int>{1, 3});
    // Set after enter_wrapped, because that call boots the app.
    app->lib_ads = ads;
    h.advance(1500);
    auto& ui = wui();
    int arrows = 0, closes = 0;
    PopupPtr plain;
    if (c.kind == Exit) {
      open(1);
      wrapper().onBackButtonPressed();  // the arrow with a mini-game open asks first
      h.advance(400);
      ASSERT_TRUE(item_as<ExitPopup>(ui, "dialog"));
    } else if (c.kind == EndWaiting || c.kind == EndOk || c.kind == EndDisabled) {
      // Must be set before the mini-game is won, so that the end popup already finds the ad due.
      ads->due = c.kind == EndWaiting;
      auto& game = open(3);
      tap(*item(game, "piece"));
      h.advance(500 + 100 + 1500);
      auto popup = item_as<EndGamePopup>(ui, "dialog");
      ASSERT_TRUE(popup);
      if (c.kind == EndDisabled) popup->back_button_disabled = true;
    } else if (c.kind == Close || c.kind == Arrow || c.kind == Bare) {
      plain = std::make_shared<Popup>(*app);
      plain->on_close = [&] { ++closes; };
      plain->on_arrow = [&] { ++arrows; };
      // Both callbacks are set for all three plain kinds, but Bare gets no button: a callback
      // alone offers no way out.
      ui.present_popup(plain);
      if (c.kind == Close) ui.new_button({.name = "button_close", .owner = plain.get()});
      if (c.kind == Arrow) ui.new_button({.name = "button_arrow", .owner = plain.get()});
      h.advance(700);  // bounced in
    } else if (c.kind == Blocked) {
      ui.disable_touch();
    }
    // Confirms the starting state. Were touch still blocked in another case, a "nothing happens"
    // result would prove little.
    EXPECT_EQ(ui.touch_blocked(), c.kind == Blocked);
    // Compared as a difference, so that close events from the set-up do not count.
    const size_t closed_before = events("minigame_event", "close").size();
    // The Exit case has already pressed the back key once; without clearing, that earlier line
    // would satisfy the check below.
    rt->log().clear();
    wrapper().onBackButtonPressed();
    h.advance(1400);  // OK's press and the mini-game's fade out
    EXPECT_TRUE(h.logged("back button pressed game_fixture"));
    EXPECT_EQ(item(ui, "lose_popup") != nullptr, c.kind == None);
    EXPECT_EQ(app->room_quit, c.kind == None);
    if (c.kind == Exit) {
      EXPECT_FALSE(item(ui, "dialog"));
      EXPECT_EQ(room().scene.lock()->alpha, 1);  // still open
    }
    if (c.kind == EndWaiting || c.kind == EndDisabled) {
      EXPECT_TRUE(item_as<EndGamePopup>(ui, "dialog"));
    }
    EXPECT_EQ(events("minigame_event", "close").size() - closed_before, c.kind == EndOk ? 1u : 0u);
    EXPECT_EQ(closes, c.kind == Close ? 1 : 0);
    EXPECT_EQ(arrows, c.kind == Arrow ? 1 : 0);
    if (c.kind == Bare) {
      // The popup is still on top, so the key neither closed it nor reached the room's arrow
      // beneath.
      EXPECT_EQ(ui.top_popup(), plain);
    }
    reset_app();
  }
}

}  // namespace
}  // namespace duster
