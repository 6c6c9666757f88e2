// The scene manager's phases, cross-fade and previous scene, driven frame by
// frame as the runtime drives it.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/scenes.h"
#include "platform/input/input.h"
#include "platform/time/clock.h"
#include "tests/support/harness.h"

namespace pf {
namespace {

using Events = std::vector<std::string>;

// Records every phase as "name:phase" and runs an optional hook after it.
class Recorder : public Scene {
 public:
  using Hook = std::function<void(Recorder&, const std::string& phase)>;
  // The hook is stored by value, so a scene keeps the hook that was set when its factory ran.
  // Assigning the fixture's hook later does not reach scenes already made.
  Recorder(Events& events, Hook hook) : events_(events), hook_(std::move(hook)) {}
  void create() override { record("create"); }
  void show(const std::string& phase) override { record("show:" + phase); }
  void hide(const std::string& phase) override { record("hide:" + phase); }
  void destroy() override { record("destroy"); }

 private:
  // The event is stored before the hook runs, so a phase whose hook throws still shows up in the
  // list. A hook may also call back into the manager: removing the scene at "hide:did" runs
  // destroy() inside this call, which puts "destroy" right after "hide:did".
  void record(const std::string& phase) {
    events_.push_back(name() + ":" + phase);
    if (hook_) hook_(*this, phase);
  }
  Events& events_;
  Hook hook_;
};

class ScenesTest : public ::testing::Test {
 protected:
  ScenesTest() {
    log.set_capture(true);
    // The factory reads hook through this when the manager makes the scene, not here, so a test
    // can set the hook after the fixture is built but must do so before the go_to that creates the
    // scene.
    for (const char* name : {"menu", "town"})
      scenes.add(name, [this] { return std::make_shared<Recorder>(events, hook); });
  }
  // One runtime step by hand. The clock moves first because the tweens read their time from it
  // through the callback given to their constructor; updating them before the advance would show
  // them the old time.
  void frame() {
    clock.advance(Clock::kFrameMs);
    tweens.begin_step();
    tweens.update();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // The game's rule: every scene removes itself once it is hidden.
  void remove_when_hidden() {
    hook = [this](Recorder& s, const std::string& phase) {
      if (phase == "hide:did") scenes.remove(s.name());
    };
  }

  // Members are initialised in this order: clock and log come before tweens, which uses both, and
  // stage and tweens come before scenes, which is built from them.
  Clock clock;
  Log log;
  Tweens tweens{[this] { return clock.now_ms(); }, &log};
  GroupPtr stage = std::make_shared<Group>();
  Scenes scenes{stage, tweens, &log};
  Events events;
  Recorder::Hook hook;
};

// Without an effect the change is complete when go_to returns. With a 300 ms fade the call runs
// create and the two "will" phases, and the "did" phases wait for the last frame.
TEST_F(ScenesTest, CrossFadeRunsThePhasesInOrderWithBothViewsDuringTheFade) {
  ASSERT_TRUE(scenes.go_to("menu"));
  EXPECT_EQ(events, (Events{"menu:create", "menu:show:will", "menu:show:did"}));
  auto menu_view = scenes.current()->view();
  EXPECT_EQ(menu_view->parent(), scenes.root().get());
  EXPECT_EQ(scenes.root()->parent(), stage.get());

  events.clear();
  ASSERT_TRUE(scenes.go_to("town", "crossFade", 300));
  EXPECT_EQ(events, (Events{"town:create", "menu:hide:will", "town:show:will"}));
  EXPECT_EQ(scenes.current_name(), "town");
  auto town_view = scenes.current()->view();
  EXPECT_EQ(town_view->alpha, 0);
  // 18 frames make 300 ms, so 9 frames are 150 ms and both alphas stand at 0.5.
  frames(9);  // half way
  EXPECT_NEAR(menu_view->alpha, 0.5, 1e-9);
  EXPECT_NEAR(town_view->alpha, 0.5, 1e-9);
  EXPECT_TRUE(menu_view->isVisible && town_view->isVisible);
  EXPECT_EQ(scenes.root()->index_of(town_view.get()), 1);  // the new scene on top
  // 17 frames in all, about 283 ms, so the change is still open; the next frame closes it.
  frames(8);
  EXPECT_TRUE(scenes.changing());
  frame();  // 300 ms
  EXPECT_EQ(events, (Events{"town:create", "menu:hide:will", "town:show:will", "menu:hide:did", "town:show:did"}));
  EXPECT_FALSE(scenes.changing());
  EXPECT_EQ(town_view->alpha, 1);
  // The old view is made invisible at the end, but without a removing hook the scene itself stays
  // loaded.
  EXPECT_FALSE(menu_view->isVisible);
  EXPECT_EQ(scenes.previous_name(), "menu");  // still loaded: nothing removed it
}

TEST_F(ScenesTest, PreviousSceneExistsExactlyWhileTheChangeIsUnderWay) {
  remove_when_hidden();
  scenes.go_to("menu");
  EXPECT_EQ(scenes.previous_name(), "");  // the first scene has none
  scenes.go_to("town", "crossFade", 300);
  std::vector<std::string> previous_seen;
  for (int i = 0; i < 20; ++i) {
    // The name is read before the frame runs, so entry i shows the state after i frames. Entry 17
    // is still inside the fade and entry 18 is the first one after its end.
    previous_seen.push_back(scenes.previous_name());
    frame();
  }
  // Frames 0..17 are inside the fade; the 18th frame completes it.
  for (int i = 0; i < 18; ++i) EXPECT_EQ(previous_seen[i], "menu") << i;
  EXPECT_EQ(previous_seen[18], "");
  EXPECT_EQ(scenes.scene("menu"), nullptr);
  EXPECT_EQ(events.back(), "town:show:did");
  EXPECT_NE(std::find(events.begin(), events.end(), "menu:destroy"), events.end());
}

TEST_F(ScenesTest, ARemovedSceneIsMadeAfreshOnTheNextVisit) {
  remove_when_hidden();
  scenes.go_to("menu");
  Scene* first = scenes.current();
  // The view is held on its own because the scene is destroyed by the next change, and removed()
  // is asked of the view after that.
  auto first_view = first->view();
  scenes.go_to("town");
  EXPECT_TRUE(first_view->removed());
  events.clear();
  scenes.go_to("menu");
  // In a change without a fade the old scene's "hide:did" and its destroy fall between the new
  // scene's two show phases.
  EXPECT_EQ(events, (Events{"menu:create", "town:hide:will", "menu:show:will", "town:hide:did", "town:destroy",
                            "menu:show:did"}));
  EXPECT_EQ(scenes.root()->numChildren(), 1u);
}

TEST_F(ScenesTest, UnknownCurrentAndUnknownEffect) {
  EXPECT_FALSE(scenes.go_to("nowhere"));
  EXPECT_TRUE(log.contains("nowhere"));
  scenes.go_to("menu");
  // Going to the scene that is already current is refused, just like an unknown name.
  EXPECT_FALSE(scenes.go_to("menu"));
  EXPECT_TRUE(scenes.go_to("town", "slideLeft", 300));  // changes at once
  EXPECT_FALSE(scenes.changing());
  EXPECT_TRUE(log.contains("slideLeft"));
  scenes.remove("nowhere");
  // "menu" is still loaded here because no hook removed it. The second removal and the unknown
  // name do nothing, so one destroy is counted.
  scenes.remove("menu");
  scenes.remove("menu");
  EXPECT_EQ(std::count(events.begin(), events.end(), "menu:destroy"), 1);
}

TEST_F(ScenesTest, AChangeDuringAChangeCompletesTheFirstAtOnce) {
  remove_when_hidden();
  scenes.add("album", [this] { return std::make_shared<Recorder>(events, hook); });
  scenes.go_to("menu");
  scenes.go_to("town", "crossFade", 300);
  frames(5);
  events.clear();
  scenes.go_to("album", "crossFade", 300);
  // The open fade is finished before "album" is created: "menu" gets its "hide:did" and is
  // removed, and "town" gets "show:did", so at most two scenes take part in a change.
  EXPECT_EQ(events, (Events{"menu:hide:did", "menu:destroy", "town:show:did", "album:create", "town:hide:will",
                            "album:show:will"}));
  EXPECT_EQ(scenes.previous_name(), "town");
  // The new fade runs its full 18 frames; the 5 frames of the broken-off one do not count towards
  // it.
  frames(18);
  EXPECT_EQ(scenes.previous_name(), "");
  EXPECT_EQ(scenes.current_name(), "album");
}

TEST_F(ScenesTest, RemovingTheOutgoingSceneMidFadeIsHarmless) {
  scenes.go_to("menu");
  scenes.go_to("town", "crossFade", 300);
  frames(3);
  scenes.remove("menu");
  EXPECT_EQ(scenes.previous_name(), "");
  // With the 3 frames before, this goes past the 18 of the fade. The incoming scene still
  // completes, while the removed one gets no "hide:did".
  frames(20);
  EXPECT_EQ(std::count(events.begin(), events.end(), "menu:hide:did"), 0);
  EXPECT_EQ(events.back(), "town:show:did");
  EXPECT_EQ(scenes.current()->view()->alpha, 1);
}

TEST_F(ScenesTest, PhaseErrorsGoToTheSinkAndTheChangeGoesOn) {
  std::vector<std::string> errors;
  scenes.set_error_sink([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      errors.push_back(ex.what());
    }
  });
  // Both scenes throw in create, and "menu" throws again when it is left. A throwing factory makes
  // go_to fail, but a throwing phase does not stop the change.
  hook = [](Recorder& s, const std::string& phase) {
    if (phase == "create" || phase == "hide:will") throw std::runtime_error(s.name() + " " + phase);
  };
  scenes.add("broken", [] () -> std::shared_ptr<Scene> { throw std::runtime_error("no factory"); });
  EXPECT_FALSE(scenes.go_to("broken"));
  scenes.go_to("menu");
  scenes.go_to("town", "crossFade", 300);
  frames(18);
  EXPECT_EQ(errors, (std::vector<std::string>{"no factory", "menu create", "town create", "menu hide:will"}));
  EXPECT_EQ(events.back(), "town:show:did");
}

}  // namespace
}  // namespace pf

namespace pf {
namespace {

// The game's back-key rule played through the runtime: the current scene
// gets the back press only when no previous scene exists, and every scene
// removes itself once hidden.
TEST(ScenesInRuntimeTest, ABackPressDuringTheCrossFadeSeesAPreviousScene) {
  test::Harness h;
  Events events;
  Scenes& scenes = h.rt().scenes();
  Recorder::Hook hook = [&](Recorder& s, const std::string& phase) {
    if (phase == "hide:did") scenes.remove(s.name());
  };
  for (const char* name : {"menu", "town"}) scenes.add(name, [&] { return std::make_shared<Recorder>(events, hook); });
  Events back_presses;
  // The listener returns true for the back key even when no scene takes the press, so key() cannot
  // tell the cases apart; back_presses does.
  h.rt().input().add_key_listener([&](const KeyEvent& e) {
    if (e.keyName == "back" && e.phase == "down" && scenes.current() && scenes.previous_name().empty())
      back_presses.push_back(scenes.current_name());
    return e.keyName == "back";
  });
  scenes.go_to("menu", "crossFade", 300);
  h.advance(300);
  EXPECT_TRUE(h.key("back"));  // the first scene has no previous one
  scenes.go_to("town", "crossFade", 300);
  // 100 of 300 ms have passed and "menu" is still the previous scene. The next 200 ms end the
  // fade, the hook removes "menu", and the third press reaches "town".
  h.advance(100);
  EXPECT_TRUE(h.key("back"));  // during the fade: swallowed, no scene acts
  h.advance(200);
  EXPECT_TRUE(h.key("back"));
  EXPECT_EQ(back_presses, (Events{"menu", "town"}));
  EXPECT_EQ(scenes.root()->numChildren(), 1u);
  EXPECT_TRUE(h.errors().empty());
}

}  // namespace
}  // namespace pf
