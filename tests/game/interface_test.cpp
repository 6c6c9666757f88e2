// The interface frame: blocker and guards of its buttons, stacked popups
// with the dark background, the toolbars and the room arrow.
#include "game/neighbours.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/widget/button.h"
#include "shell_fixture.h"

namespace duster {
namespace {

using pf::Json;

class InterfaceTest : public ShellTest {
 public:
  // Bare scenes stand in as targets, so a test can check where a button leads without building the
  // real menu, album or town.
  InterfaceTest() {
    boot();
    // Scenes the buttons lead to.
    for (const char* s : {"menu", "game_album", "game_town"}) rt->scenes().add<BareScene>(s);
  }
  // The popup has only its frame and starts to bounce in at once. Its buttons drop releases until
  // that ends, so tests that want to use them first advance 700 ms.
  PopupPtr framed() {
    auto p = std::make_shared<Popup>(*app);
    iface->build_popup_frame(p);
    return p;
  }
  double bg_alpha() { return iface->layers["popups_bg"]->alpha; }
  size_t popups() { return iface->layers["popups"]->numChildren(); }
  pf::NodePtr button(Object& o, const char* name) { return item(o, name); }
};

TEST_F(InterfaceTest, OneEnableUndoesManyDisablesAndADestroyedInterfaceIgnoresBoth) {
  open();
  // The block is a plain on or off state, not a count: three disables are undone by one enable.
  for (int i = 0; i < 3; ++i) iface->disable_touch();
  EXPECT_TRUE(iface->touch_blocked());
  iface->enable_touch();
  EXPECT_FALSE(iface->touch_blocked());
  // The interface is destroyed while blocked. Afterwards it must report no block, and a further
  // disable must not bring one back.
  iface->disable_touch();
  iface->destroy();
  iface->enable_touch();
  iface->disable_touch();
  EXPECT_FALSE(iface->touch_blocked());
}

TEST_F(InterfaceTest, TheBlockerSwallowsTouchesOnlyWhileBlocking) {
  open();
  iface->town_ui();
  auto album = button(*iface, "button_album");
  iface->disable_touch();
  tap(*album);
  // The wait is longer than the bounce before a button's action, so a tap that slipped through
  // would have changed the scene by now.
  h.advance(500);
  EXPECT_EQ(rt->scenes().current_name(), "test_scene");
  iface->enable_touch();
  tap(*album);
  // Sound and analytics come with the release itself, while the scene change follows between 250
  // and 450 ms later. The block in between keeps a second tap from starting another action.
  EXPECT_TRUE(playing("button_sound"));
  EXPECT_EQ(touched(), std::vector<std::string>{"test_scene:button_album"});
  EXPECT_TRUE(iface->touch_blocked()) << "blocked between the release and the action";
  h.advance(250);
  EXPECT_EQ(rt->scenes().current_name(), "test_scene") << "the action waits for the bounce";
  h.advance(200);
  EXPECT_EQ(rt->scenes().current_name(), "game_album");
}

TEST_F(InterfaceTest, DroppedReleasesGiveNoSoundNoAnalyticsNoAction) {
  // Each setup runs right after the popup is framed. The first one does nothing, so the tap lands
  // while the popup is still bouncing in; the others wait for that to end before they set their
  // own guard.
  struct Case {
    const char* what;
    std::function<void(InterfaceTest&, const PopupPtr&)> setup;
  } cases[] = {
      {"while the popup bounces in", [](InterfaceTest&, const PopupPtr&) {}},
      {"while the popup is dismissed",
       [](InterfaceTest& t, const PopupPtr& p) {
         t.h.advance(700);
         t.iface->dismiss_popup(p);
       }},
      {"while the win is in progress",
       [](InterfaceTest& t, const PopupPtr&) {
         t.h.advance(700);
         t.iface->win_in_progress = true;
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    auto p = framed();
    int closed = 0;
    p->on_close = [&] { ++closed; };
    c.setup(*this, p);
    h.advance(20);  // past the show and hide sounds
    // Analytics calls add up over the cases, so the count is compared with the one taken just
    // before the tap instead of with 0.
    const auto sent = touched().size();
    tap(*button(*p, "button_close"));
    EXPECT_FALSE(playing("button_sound"));
    iface->release_button(*p, "button_close");  // the back key's way
    h.advance(800);
    EXPECT_EQ(touched().size(), sent);
    EXPECT_EQ(closed, 0);
    // Each case gets its own interface, so a guard such as win_in_progress does not carry over to
    // the next.
    iface->destroy();
  }
}

TEST_F(InterfaceTest, AGuardSetDuringTheBounceStopsTheAction) {
  open();
  auto p = framed();
  int closed = 0;
  p->on_close = [&] { ++closed; };
  h.advance(700);
  tap(*button(*p, "button_close"));
  EXPECT_EQ(touched().size(), 1u);
  // The release was accepted and already counted in analytics, so the guard has to be looked at a
  // second time when the bounce ends. Without that second check the popup would close in the
  // middle of a win.
  iface->win_in_progress = true;
  h.advance(500);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(popups(), 1u);
  EXPECT_TRUE(iface->touch_blocked()) << "the flow that set the guard lifts the block";
}

TEST_F(InterfaceTest, TwoStackedPopupsKeepTheDarkBackgroundAndTheCounterUntilBothAreGone) {
  InterfaceParams params;
  // With this setting the counter is seen only while a popup is open, so its alpha tells whether
  // the interface still counts one as open.
  params.hide_coin_counter = true;
  open(params);
  EXPECT_EQ(iface->coin_counter->alpha, 0);
  const auto items_before = iface->items.size();
  auto first = framed();
  h.advance(700);
  auto second = framed();
  h.advance(700);
  EXPECT_EQ(bg_alpha(), 1);
  EXPECT_EQ(iface->coin_counter->alpha, 1);
  EXPECT_EQ(iface->top_popup(), second);
  EXPECT_EQ(iface->items.size(), items_before + 2);

  int closed = 0;
  second->on_close = [&] { ++closed; };
  tap(*button(*second, "button_close"));
  h.advance(700);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(second->destroyed());
  EXPECT_EQ(popups(), 1u);
  // One popup is still open, so closing the upper one must not fade the background or hide the
  // counter.
  EXPECT_EQ(bg_alpha(), 1);
  EXPECT_EQ(iface->coin_counter->alpha, 1);
  EXPECT_EQ(iface->items.size(), items_before + 1) << "a dismissed popup leaves the interface's items";

  iface->dismiss_popup(first);
  // The repeated call comes while the first dismissal is still running. The item count below must
  // return to its starting value, neither higher nor lower.
  iface->dismiss_popup(first);  // at most once
  h.advance(600);
  EXPECT_EQ(popups(), 0u);
  EXPECT_EQ(bg_alpha(), 0);
  EXPECT_EQ(iface->coin_counter->alpha, 0);
  EXPECT_EQ(iface->items.size(), items_before);
  EXPECT_FALSE(iface->touch_blocked());
  iface->destroy();
  EXPECT_TRUE(h.errors().empty());
}

TEST_F(InterfaceTest, ThePopupBackgroundSwallowsTouchesOnlyWhileShown) {
  open();
  iface->town_ui();
  auto p = framed();
  h.advance(700);
  tap(*button(*iface, "button_album"));
  h.advance(500);
  EXPECT_EQ(rt->scenes().current_name(), "test_scene");
  // The album button lies under the background and must not even report a touch; after the
  // dismissal the same tap works.
  EXPECT_TRUE(touched().empty());
  iface->dismiss_popup(p);
  h.advance(600);
  tap(*button(*iface, "button_album"));
  h.advance(500);
  EXPECT_EQ(rt->scenes().current_name(), "game_album");
}

TEST_F(InterfaceTest, TheBackKeyReleasesAtOnceWithoutSoundButWithAnalytics) {
  // The scene's name matters here, because it becomes the first half of the analytics entry
  // "game_town:button_home".
  open({}, "game_town");
  iface->town_ui();
  h.advance(20);
  EXPECT_TRUE(iface->release_button(*iface, "button_home"));
  EXPECT_FALSE(playing("button_sound"));
  EXPECT_EQ(touched(), std::vector<std::string>{"game_town:button_home"});
  h.advance(400);
  EXPECT_EQ(rt->scenes().current_name(), "menu");
}

TEST_F(InterfaceTest, BackKeyAddressesTheTopPopupFirst) {
  open();
  iface->album_ui();
  int arrows = 0;
  // The callback takes the place of the arrow's own action, so the test can count presses that get
  // past the popup.
  iface->on_arrow = [&] { ++arrows; };
  auto p = framed();
  h.advance(700);
  iface->onBackButtonPressed();
  h.advance(400);
  EXPECT_TRUE(p->destroyed()) << "the popup's close button, not the arrow";
  EXPECT_EQ(arrows, 0);
  iface->onBackButtonPressed();
  EXPECT_EQ(arrows, 1);
  auto own = framed();
  int own_back = 0;
  // A popup with its own on_back gets the key in place of its close button, so it is not dismissed
  // and stays enabled.
  own->on_back = [&] { ++own_back; };
  h.advance(700);
  iface->onBackButtonPressed();
  EXPECT_EQ(own_back, 1);
  EXPECT_FALSE(own->disabled);
}

TEST_F(InterfaceTest, ThePromotionButtonIsBuiltUnlessSwitchedOff) {
  open();
  iface->town_ui();
  EXPECT_TRUE(button(*iface, "button_crosspromo"));
  // The old interface is removed and a new toolbar built after the change, since the setting
  // decides whether the button is created at all.
  iface->destroy();
  app->tovira_settings["show_crosspromo_icon"] = false;
  open();
  iface->town_ui();
  EXPECT_FALSE(button(*iface, "button_crosspromo"));
  EXPECT_TRUE(button(*iface, "button_album"));
}

TEST_F(InterfaceTest, TheTownToolbarRunsTheDailyCheck) {
  int opened = 0;
  // Both hooks are replaced before town_ui() runs, because the check happens while the toolbar is
  // being built.
  neighbours(*app).check_daily_bonus = [](App&) { return true; };
  neighbours(*app).new_daily_bonus_popup = [&](Interface&) { ++opened; };
  open();
  iface->town_ui();
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(app->notifications_init_blocked);
}

// A room as the room arrow sees it.
class FakeRoom : public Object, public RoomCalls {
 public:
  explicit FakeRoom(App& app) : Object(app, false, 0, 0) {}
  bool check_finished() override { return finished; }
  void on_room_exit() override { ++exits; }
  // It counts the call and returns true each time, since the count is at least 1 after the
  // increment.
  bool on_game_finish() override { return ++finishes > 0; }
  pf::NodePtr active_tool() const override { return tool; }
  // The fixed 2 comes back as the id in the "minigame_event" that the confirmed exit raises.
  int minigame_id(const pf::Node&) const override { return 2; }
  bool finished = false;
  int exits = 0, finishes = 0;
  pf::NodePtr tool;
};

class RoomScene : public GameScene {
 public:
  std::shared_ptr<FakeRoom> room;
  // The interface reaches the room through this handle. It is null until enter() has set the room.
  Object* get_game_handle() override { return room.get(); }
};

class RoomArrowTest : public InterfaceTest {
 public:
  // The order matters: go_to() runs the factory that fills scene_, then the room goes into that
  // scene's view, and the interface comes last because it is given the room's scenes layer.
  void enter(const std::string& scene) {
    rt->scenes().add(scene, [this] { return scene_ = std::make_shared<RoomScene>(); });
    rt->scenes().go_to(scene);
    room = std::make_shared<FakeRoom>(*app);
    scene_->room = room;
    scene_->view()->insert(room);
    scenes = room->add_layer("scenes");
    // This rectangle is the first child of the scenes layer and plays the room itself; a mini-game
    // is added after it.
    auto white = rt->display().new_rect(scenes.get(), 480, 320);
    InterfaceParams p;
    p.scenes = scenes;
    p.hide_coin_counter = true;
    iface = new_interface(*app, p);
    room->add_item(key("interface"), iface, room->add_layer("interface").get());
    iface->game_ui();
    // No real popup is built. The callback is kept in answer, so a test can reply whenever it
    // likes: true leaves, false stays.
    neighbours(*app).new_want_to_exit_popup = [this](Interface&, std::function<void(bool)> a) {
      ++asked;
      answer = std::move(a);
    };
  }
  std::shared_ptr<RoomScene> scene_;
  std::shared_ptr<FakeRoom> room;
  pf::GroupPtr scenes;
  int asked = 0;
  std::function<void(bool)> answer;
};

TEST_F(RoomArrowTest, AtRoomLevelTheRoomIsLeftAtOnce) {
  enter("game_kitchen");
  iface->bottom_progress_bar->set_progress(0.5);
  iface->onBackButtonPressed();
  EXPECT_EQ(room->exits, 1);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(iface->touch_blocked());
  // Leaving also empties the progress bar, which stood at 0.5.
  EXPECT_EQ(iface->bottom_progress_bar->progress, 0);
}

TEST_F(RoomArrowTest, TheBedroomEndsWhenFinishedAndAsksOtherwise) {
  enter("game_bedroom");
  room->finished = true;
  iface->onBackButtonPressed();
  EXPECT_EQ(room->finishes, 1);
  EXPECT_TRUE(iface->touch_blocked());
  room->finished = false;
  // Finishing left the touch blocked, so the block is lifted by hand before the arrow is tried
  // again.
  iface->enable_touch();
  iface->onBackButtonPressed();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(iface->touch_blocked());
  // A refusal leaves the room alone, and the next press asks afresh and stores a new answer.
  answer(false);
  EXPECT_EQ(room->exits, 0);
  iface->onBackButtonPressed();
  answer(true);
  EXPECT_EQ(room->exits, 1);
}

TEST_F(RoomArrowTest, AnOpenMiniGameAsksAndAConfirmedExitHidesIt) {
  enter("game_garden");
  auto minigame = std::make_shared<pf::Group>();
  scenes->insert(minigame);
  // A tool being dragged hears an "ended" at its own place first.
  auto tool = rt->display().new_rect(minigame.get(), 20, 20);
  tool->x = 100, tool->y = 90;
  std::vector<pf::TouchEvent> heard;
  tool->add_touch_listener([&](pf::TouchEvent& e) {
    // A copy is kept, because the event is passed by reference and is checked only after the
    // listener has returned.
    heard.push_back(e);
    return true;
  });
  room->tool = tool;
  // The tool holds the touch focus, as it would in the middle of a drag.
  rt->input().set_focus(tool);
  iface->onBackButtonPressed();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].phase, "ended");
  EXPECT_EQ(heard[0].x, 100);
  EXPECT_EQ(heard[0].y, 90);
  EXPECT_EQ(asked, 1);
  // The room base shows a close cross on the arrow while a mini-game is open.
  auto arrow = std::static_pointer_cast<pf::ImageButton>(item(*iface, "button_arrow"));
  arrow->default_image()->path = "images/ui/buttons_counter/button_close.png";
  rt->bus().set_recording(false);
  rt->bus().set_recording(true);
  answer(true);
  // The flag holds the result for the last "minigame_event" in the list, and all four fields must
  // match exactly.
  bool raised = false;
  for (auto& e : rt->bus().recorded())
    if (e["name"] == "minigame_event")
      raised = e == Json{{"name", "minigame_event"}, {"phase", "hide"}, {"id", 2}, {"time", 500}};
  EXPECT_TRUE(raised);
  EXPECT_EQ(arrow->default_image()->path, "images/ui/buttons_counter/button_arrow.png");
  EXPECT_EQ(arrow->over_image()->path, "images/ui/buttons_counter/button_arrow.png");
  EXPECT_TRUE(iface->touch_blocked());
  // The hide is announced with a time of 500 ms, so after 600 ms the fade is over and the block is
  // lifted.
  h.advance(600);
  EXPECT_EQ(minigame->alpha, 0);
  EXPECT_EQ(scenes->child(0)->alpha, 0);
  EXPECT_FALSE(iface->touch_blocked());
  EXPECT_EQ(scenes->numChildren(), 2u) << "the mini-game stays for a later reopening";
  iface->onBackButtonPressed();
  // The hidden mini-game is still a child of the layer, so the arrow has to judge by what is
  // shown, not by the number of children.
  EXPECT_EQ(room->exits, 1) << "the next arrow acts at room level";
}

}  // namespace
}  // namespace duster
