// Alerts drawn in the app: taps on the drawn buttons and the back key answer
// them, the backdrop swallows touches, the overlay stays on top.
#include "platform/native/alert_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/log.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/native/native.h"
#include "platform/runtime/event_bus.h"
#include "platform/storage/storage.h"
#include "platform/time/clock.h"
#include "platform/time/timers.h"

namespace pf {
namespace {

// Each test gets its own storage folder, stage and input, with a Native attached to them, so an
// alert is really drawn and a touch goes through the same input path as the game's. The answers of
// all alerts shown with `listener` collect in one list, in the order they come.
class AlertViewTest : public ::testing::Test {
 protected:
  AlertViewTest() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/duster-alert-XXXXXX";
    docs = mkdtemp(tmpl);
    storage = std::make_unique<Storage>(docs, "", log);
    display = std::make_unique<Display>(log, "", docs, 960, 640);
    input = std::make_unique<Input>(display->stage(), [this] { return clock.now_ms(); });
    native = std::make_unique<Native>(NativeOptions{}, log, clock, timers, bus, *storage, nullptr);
    native->attach_view(*display, *input);
  }
  ~AlertViewTest() override {
    // Native works on the storage in this folder, so it is destroyed before the folder is removed,
    // not left to the member destructors that run afterwards.
    native.reset();
    std::filesystem::remove_all(docs);
  }
  // Null means either that no alert is drawn or that the one drawn has no such child. Only the
  // overlay's direct children are searched.
  NodePtr named(const std::string& name) const {
    const GroupPtr& overlay = native->view()->overlay();
    if (!overlay) return nullptr;
    for (const auto& c : overlay->children())
      if (c->name == name) return c;
    return nullptr;
  }
  void tap(double x, double y) {
    input->touch("began", x, y);
    input->touch("ended", x, y);
  }
  // Touches the centre of the node's bounds on the stage. The node must not be null, so the tests
  // assert a button's presence before tapping it where that is in question.
  void tap(const NodePtr& node) {
    const Bounds b = node->contentBounds();
    tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }

  std::string docs;
  Log log;
  Clock clock;
  Timers timers{[this] { return clock.now_ms(); }};
  EventBus bus;
  std::unique_ptr<Storage> storage;
  std::unique_ptr<Display> display;
  std::unique_ptr<Input> input;
  std::unique_ptr<Native> native;
  std::vector<AlertEvent> answers;
  AlertListener listener = [this](const AlertEvent& e) { answers.push_back(e); };
};

TEST_F(AlertViewTest, TappingADrawnButtonAnswersItsIndex) {
  int below = 0;
  auto game_button = display->new_rect(nullptr, 480, 320);
  game_button->x = 240, game_button->y = 160;
  // Adds one for each "began" and reports every touch as handled, so `below` counts the touches
  // that reach the game.
  game_button->add_touch_listener([&](TouchEvent& e) { return below += e.phase == "began", true; });

  native->show_alert("Confirm", "Would you like to visit our Privacy Policy webpage?", {"No", "Yes"}, listener);
  ASSERT_NE(native->view()->overlay(), nullptr);
  EXPECT_EQ(display->stage()->children().back(), native->view()->overlay());
  ASSERT_NE(named("alert_button_1"), nullptr);
  ASSERT_NE(named("alert_button_2"), nullptr);
  EXPECT_EQ(named("alert_button_3"), nullptr);

  // The backdrop takes the touch: nothing of the game hears it.
  tap(5, 5);
  EXPECT_EQ(below, 0);
  EXPECT_TRUE(answers.empty());

  // Something the game adds later goes under the alert at the next frame.
  display->new_group();
  native->update();
  EXPECT_EQ(display->stage()->children().back(), native->view()->overlay());

  tap(named("alert_button_2"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].action, "clicked");
  // Indexes count from 1 in the order the labels were given: "No" is 1, "Yes" is 2.
  EXPECT_EQ(answers[0].index, 2);
  EXPECT_EQ(native->view()->overlay(), nullptr);
  // The same listener now hears a touch, which proves that the zero above was the alert's doing
  // and not a dead button.
  tap(240, 160);
  EXPECT_EQ(below, 1);
}

TEST_F(AlertViewTest, BackKeyCancelsTheTopAlertBeforeTheAppHearsIt) {
  int app_keys = 0;
  // Registered before the alert is shown, yet the alert still gets the key first.
  input->add_key_listener([&](const KeyEvent&) { return ++app_keys, true; });
  native->show_alert("Confirmation", "Do you really want to exit?", {"Yes", "No"}, listener);
  EXPECT_TRUE(input->key("back", "down"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].action, "cancelled");
  EXPECT_EQ(app_keys, 0);
  EXPECT_EQ(native->view()->overlay(), nullptr);
  // With no alert open the keys are the app's again.
  input->key("back", "down");
  EXPECT_EQ(app_keys, 1);
}

TEST_F(AlertViewTest, StackedAlertsShowTheNewestFirst) {
  native->show_alert("First", "", {"OK"}, listener);
  native->show_alert("Second", "", {"A", "B", "C"}, listener);
  // Only "Second" has three buttons, so the presence of button 3 tells which of the two alerts is
  // drawn.
  ASSERT_NE(named("alert_button_3"), nullptr);
  tap(named("alert_button_3"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].index, 3);
  ASSERT_NE(named("alert_button_1"), nullptr);
  // The overlay now belongs to "First", with its single button; none of the three from "Second" is
  // left over.
  EXPECT_EQ(named("alert_button_2"), nullptr);
  tap(named("alert_button_1"));
  EXPECT_EQ(answers.size(), 2u);
  EXPECT_TRUE(native->alerts().empty());
}

}  // namespace
}  // namespace pf
