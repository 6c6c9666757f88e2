// The runtime's frame, system events and error handler, and the harness
// that later tests stand on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/texture.h"
#include "platform/input/input.h"
#include "platform/scene/scenes.h"
#include "platform/tween/tweens.h"
#include "tests/support/harness.h"

namespace pf {
namespace {

using test::Harness;
using Names = std::vector<std::string>;

TEST(RuntimeTest, OneStepRunsPollsFrameListenersTimersThenTweens) {
  Harness h;
  Names order;
  auto node = std::make_shared<RectNode>(1, 1);
  h.rt().display().stage()->insert(node);
  h.rt().add_poll([&] { order.push_back("poll"); });
  h.rt().add_frame_listener([&](double) { order.push_back("frame"); });
  // A delay of 0 makes the timer due in the very first frame, as does the tween's time of 0, so
  // one frame shows the whole order.
  h.rt().timers().after(0, [&] { order.push_back("timer"); });
  h.rt().tweens().to(node, {{"x", 1}}, {.time = 0, .onComplete = [&] { order.push_back("tween"); }});
  h.frames(1);
  EXPECT_EQ(order, (Names{"poll", "frame", "timer", "tween"}));
}

TEST(RuntimeTest, FrameListenersGetTheTimeSinceStartAndMayComeAndGo) {
  Harness h;
  std::vector<double> times;
  ListenerId self = 0;
  int late_calls = 0;
  // The listener is handed the total time since the start, not the length of a frame. It needs its
  // own id to remove itself, hence the variable declared ahead of it.
  self = h.rt().add_frame_listener([&](double t) {
    times.push_back(t);
    if (times.size() == 1) h.rt().add_frame_listener([&](double) { ++late_calls; });  // from the next frame
    if (times.size() == 3) h.rt().remove_frame_listener(self);
  });
  h.frames(5);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_NEAR(times[0], Clock::kFrameMs, 1e-9);
  EXPECT_NEAR(times[2], 3 * Clock::kFrameMs, 1e-9);
  // Added during frame 1 and first called in frame 2, the late listener runs in frames 2, 3, 4 and
  // 5. It also shows that removing the other listener in frame 3 does not disturb it.
  EXPECT_EQ(late_calls, 4);
  EXPECT_EQ(h.rt().frame_count(), 5u);
}

TEST(RuntimeTest, SystemEventsReachListenersAndTheBus) {
  Harness h;
  Names heard, on_bus;
  h.rt().add_system_listener([&](const std::string& type) { heard.push_back(type); });
  h.rt().bus().add("system", [&](const Json& e) {
    on_bus.push_back(e.at("type").get<std::string>());
    return false;
  });
  h.frames(3);  // the start comes once, with the first frame
  // No frame follows the two posts, so the checks below hold only if a posted event is delivered
  // at once.
  h.rt().post_system_event("applicationSuspend");
  h.rt().post_system_event("applicationResume");
  EXPECT_EQ(heard, (Names{"applicationStart", "applicationSuspend", "applicationResume"}));
  EXPECT_EQ(on_bus, heard);
}

TEST(RuntimeTest, HeadlessRunStopsAtItsLimitOrOnQuitAndRaisesExit) {
  Harness h;
  Names heard;
  h.rt().add_system_listener([&](const std::string& type) { heard.push_back(type); });
  EXPECT_EQ(h.rt().run(1000), 0);
  // A frame lasts 1000/60 ms, so a limit of 1000 ms gives 60 frames.
  EXPECT_EQ(h.rt().frame_count(), 60u);
  EXPECT_EQ(heard, (Names{"applicationStart", "applicationExit"}));

  Harness q;
  q.rt().timers().after(100, [&] { q.rt().quit(); });
  q.rt().run(5000);
  // The timer is due at 100 ms, which is frame 6 (6 x 16.67). The run ends with that frame, far
  // short of the 300 that 5000 ms would allow.
  EXPECT_EQ(q.rt().frame_count(), 6u);
}

TEST(RuntimeTest, EveryEscapingErrorReachesTheHandlerWithATrace) {
  Harness h;
  Names messages;
  std::vector<std::string> traces;
  // Returning true marks the error as handled. The handler only collects, so the test can go on to
  // the next source of errors.
  h.rt().set_error_handler([&](const std::string& m, const std::string& t) {
    messages.push_back(m);
    traces.push_back(t);
    return true;
  });
  auto node = std::make_shared<RectNode>(100, 100);
  node->anchorX = node->anchorY = 0;
  h.rt().display().stage()->insert(node);
  node->add_touch_listener([](TouchEvent&) -> bool { throw std::runtime_error("touch"); });
  h.rt().input().add_key_listener([](const KeyEvent&) -> bool { throw std::runtime_error("key"); });
  h.rt().timers().after(0, [] { throw std::runtime_error("timer"); });
  h.rt().tweens().to(node, {{"x", 1}}, {.time = 0, .onComplete = [] { throw std::runtime_error("tween"); }});
  h.rt().bus().add("custom", [](const Json&) -> bool { throw std::runtime_error("bus"); });
  h.rt().add_poll([] { throw std::string("poll"); });
  // Throws for the start event alone, so other system events would add no message.
  h.rt().add_system_listener([](const std::string& type) {
    if (type == "applicationStart") throw std::runtime_error("system");
  });
  struct Bad : Scene {
    void create() override { throw std::runtime_error("scene"); }
  };
  h.rt().scenes().add<Bad>("bad");
  h.rt().add_frame_listener([&](double) {
    // The count already includes the running frame, so it reads 1 while the first frame's
    // listeners are called.
    if (h.rt().frame_count() == 1) throw std::runtime_error("frame");
  });

  // This single frame yields the first five messages. Each throw is caught on its own: the failing
  // system listener does not keep the poll, frame listener, timer or tween from running.
  h.frames(1);
  h.tap(10, 10);
  h.key("back");
  h.rt().bus().dispatch({{"name", "custom"}});
  h.rt().scenes().go_to("bad");
  // "touch" and "key" come twice because press and release each call the listener, even after the
  // first call threw. "poll" comes once, which shows that nothing after the first frame ran
  // another one.
  EXPECT_EQ(messages, (Names{"system", "poll", "frame", "timer", "tween", "touch", "touch", "key", "key", "bus",
                             "scene"}));
  for (const auto& t : traces) EXPECT_FALSE(t.empty());
}

TEST(RuntimeTest, WithoutAHandlerAnErrorIsLogged) {
  Harness h;
  h.rt().set_error_handler(nullptr);
  h.rt().timers().after(0, [] { throw std::runtime_error("nobody listens"); });
  h.frames(1);
  EXPECT_TRUE(h.logged("Runtime error: nobody listens"));
  // A handler that answers "not handled" is logged as well.
  h.rt().set_error_handler([](const std::string&, const std::string&) { return false; });
  // An int carries no message text, so the log says "unknown error". The string thrown by the poll
  // in the test above did keep its text.
  h.rt().timers().after(0, [] { throw 42; });
  h.frames(1);
  EXPECT_TRUE(h.logged("Runtime error: unknown error"));
}

TEST(RuntimeTest, WindowPointsReachTheTreeThroughTheLetterbox) {
  Harness h({.width = 1280, .height = 640});  // 2:1, wider than 3:2: bars left and right
  auto node = std::make_shared<RectNode>(10, 10);
  node->x = 0, node->y = 0;  // centred on the content origin
  h.rt().display().stage()->insert(node);
  std::vector<Point> got;
  node->add_touch_listener([&](TouchEvent& e) {
    got.push_back({e.x, e.y});
    return true;
  });
  const Display& d = h.rt().display();
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  // With content of 480 x 320 points the scale is the smaller of 1280/480 and 640/320, so 2, and
  // each bar is (1280 - 960) / 2 = 160 pixels wide. The point (2, 3) thus lands on window pixel
  // (164, 6).
  const Affine to_window = d.content_to_window();
  const Point w = to_window.apply({2, 3});
  e.button.x = static_cast<int>(w.x), e.button.y = static_cast<int>(w.y);
  h.rt().input().handle_sdl_event(e);
  ASSERT_EQ(got.size(), 1u);
  // The cast to whole pixels can lose up to one pixel, which is half a point at this scale.
  EXPECT_NEAR(got[0].x, 2, 0.5);
  EXPECT_NEAR(got[0].y, 3, 0.5);
  // The left bar lies outside the content, so the screen begins at a negative x: 160 pixels at
  // scale 2 are 80 points.
  EXPECT_LT(d.screenOriginX(), 0);
}

TEST(RuntimeTest, TheWallClockIsTheSystemsOnlyWhenAskedFor) {
  Harness h;
  EXPECT_EQ(h.rt().clock().epoch_seconds(), 1'767'225'600);  // tests start on a fixed date
  RuntimeOptions o;
  o.system_time = true;
  // The folder belongs to h, which is declared first and therefore outlives the second runtime.
  o.documents_dir = h.documents().string();
  // The bounds come from the clock the runtime reads: std::time may read a
  // coarser one that lags it across the turn of a second.
  auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
  // The runtime's date must fall between a reading before its creation and one after. Equal values
  // are allowed, as whole seconds often do not change in between.
  const auto before = now();
  Runtime rt(o);
  EXPECT_GE(rt.clock().epoch_seconds(), before);
  EXPECT_LE(rt.clock().epoch_seconds(), now());
}

TEST(HarnessTest, AdvanceRunsWholeFramesAndTheDocumentsFolderIsTemporary) {
  std::filesystem::path docs;
  {
    // The inner scope ends the harness's life, so that the last check can see its folder gone.
    Harness h;
    docs = h.documents();
    EXPECT_TRUE(std::filesystem::is_directory(docs));
    EXPECT_TRUE(std::filesystem::is_empty(docs));
    h.advance(250);
    EXPECT_EQ(h.rt().frame_count(), 15u);
    h.advance(10);  // at least 10 ms: one frame
    EXPECT_EQ(h.rt().frame_count(), 16u);
    // Time moves in whole frames: after advances of 250 and 10 ms the clock stands at 16 frames,
    // about 266.7 ms, not at 260.
    EXPECT_NEAR(h.rt().clock().now_ms(), 16 * Clock::kFrameMs, 1e-9);
    Harness other;
    EXPECT_NE(other.documents(), docs);
  }
  EXPECT_FALSE(std::filesystem::exists(docs));
}

TEST(HarnessTest, DragMovesOncePerFrameEvenlyAlongThePath) {
  Harness h;
  // With its anchor at the top left the pad covers the content from (0, 0) to (480, 320), so every
  // point of the drag hits it.
  auto pad = std::make_shared<RectNode>(480, 320);
  pad->anchorX = pad->anchorY = 0;
  h.rt().display().stage()->insert(pad);
  std::vector<TouchEvent> got;
  pad->add_touch_listener([&](TouchEvent& e) {
    got.push_back(e);
    return true;
  });
  h.drag({{0, 0}, {100, 0}, {100, 100}}, 100);  // 200 points in six frames
  // One "began", six "moved" and one "ended". Each move covers 200 / 6 = 33.3 points, so the
  // third, got[3], is at 100 points, the corner, and the sixth, got[6], at the path's end.
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got.front().phase, "began");
  EXPECT_EQ(got[3].phase, "moved");
  EXPECT_NEAR(got[3].x, 100, 1e-9);  // half way: the corner
  EXPECT_NEAR(got[3].y, 0, 1e-9);
  EXPECT_NEAR(got[6].y, 100, 1e-9);
  EXPECT_EQ(got.back().phase, "ended");
  // The start point stays that of the press through to the last event.
  EXPECT_EQ(got.back().xStart, 0);
  // Press and release add no frames of their own.
  EXPECT_EQ(h.rt().frame_count(), 6u);
}

TEST(HarnessTest, KeysCapturedLinesAndScreenshots) {
  Harness h;
  h.rt().input().add_key_listener([](const KeyEvent& e) { return e.keyName == "back"; });
  // The result tells whether a listener took the key: the one above answers true for "back" only.
  EXPECT_TRUE(h.key("back"));
  EXPECT_FALSE(h.key("q"));
  h.rt().log().debug("TEST", "hello");
  EXPECT_TRUE(h.logged("TEST"));
  // Position 0 means that the captured line starts with its tag.
  EXPECT_EQ(h.log_lines().back().find("TEST"), 0u);
  h.clear_log();
  EXPECT_FALSE(h.logged("hello"));
  EXPECT_FALSE(h.screenshot((h.documents() / "null.png").string()));  // the null renderer draws nothing

  // The window has the size of the content, so one point is one pixel and (240, 160) is the middle
  // of the filled rectangle.
  Harness shot({.offscreen = true, .width = 480, .height = 320});
  auto r = std::make_shared<RectNode>(480, 320);
  r->anchorX = r->anchorY = 0;
  r->fill = {1, 0, 0, 1};
  shot.rt().display().stage()->insert(r);
  shot.frames(1);
  const auto file = shot.documents() / "shot.png";
  ASSERT_TRUE(shot.screenshot(file.string()));
  std::string error;
  auto png = Texture::load(file.string(), error);
  ASSERT_TRUE(png) << error;
  // Fill channels run from 0 to 1 and pixels from 0 to 255, so {1, 0, 0, 1} reads back as {255, 0,
  // 0, 255}.
  EXPECT_EQ(png->pixel(240, 160), (Rgba{255, 0, 0, 255}));
}

}  // namespace
}  // namespace pf

namespace pf {
namespace {

// Window mode on SDL's off-screen video driver: the events a real window
// sends, pushed into SDL's queue and read by the next step.
class WindowRuntimeTest : public ::testing::Test {
 protected:
  WindowRuntimeTest() {
    // SDL's own software renderer, also for presenting: no GL driver is
    // loaded (whose leaks the sanitizer build would report).
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    RuntimeOptions o;
    o.headless = false;
    o.documents_dir = docs.string();
    o.capture_log = true;
    // Created after the hints, which SDL consults while setting up the window and renderer.
    rt = std::make_unique<Runtime>(o);
    // Added before the first step, so that "applicationStart" is heard too.
    rt->add_system_listener([this](const std::string& type) { heard.push_back(type); });
  }
  ~WindowRuntimeTest() override {
    // The runtime goes first, while its documents folder still exists. Clearing the hints
    // afterwards keeps them from affecting later tests in the same process.
    rt.reset();
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, nullptr);
    std::filesystem::remove_all(docs);
  }
  void push_window_event(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    // SDL copies the event into its queue, so the local may go out of scope. Nothing happens until
    // the next step reads it.
    SDL_PushEvent(&e);
  }

  // The process id keeps test processes running side by side out of each other's folder. Tests
  // within one process reuse the name, which works because the destructor removes the folder.
  std::filesystem::path docs = std::filesystem::temp_directory_path() / ("duster-window-" + std::to_string(getpid()));
  std::unique_ptr<Runtime> rt;
  Names heard;
};

TEST_F(WindowRuntimeTest, FocusAndMinimisingSuspendAndResumeOnceEach) {
  rt->step(Clock::kFrameMs);
  push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  push_window_event(SDL_WINDOWEVENT_MINIMIZED);
  // Both events are read in this one step, and together they must cause a single suspend; the same
  // goes for the pair that resumes.
  rt->step(Clock::kFrameMs);
  EXPECT_TRUE(rt->suspended());
  push_window_event(SDL_WINDOWEVENT_RESTORED);
  push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  rt->step(Clock::kFrameMs);
  EXPECT_FALSE(rt->suspended());
  EXPECT_EQ(heard, (Names{"applicationStart", "applicationSuspend", "applicationResume"}));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  rt->step(Clock::kFrameMs);
  EXPECT_TRUE(rt->quit_requested());
}

TEST_F(WindowRuntimeTest, TheFirstFingerOwnsTheTouchInContentPoints) {
  Uint32 window_id = 0;
  // Finger events must name their window, so this looks for the lowest id in use. SDL never gives
  // a window the id 0, which therefore stands for "none found".
  for (Uint32 id = 1; id < 64 && !window_id; ++id)
    if (SDL_GetWindowFromID(id)) window_id = id;
  ASSERT_NE(window_id, 0u);
  auto pad = std::make_shared<RectNode>(480, 320);
  pad->anchorX = pad->anchorY = 0;
  rt->display().stage()->insert(pad);
  std::vector<std::string> got;
  pad->add_touch_listener([&](TouchEvent& e) {
    got.push_back(e.phase + " " + std::to_string(static_cast<int>(std::lround(e.x))) + "," +
                  std::to_string(static_cast<int>(std::lround(e.y))));
    return true;
  });
  // SDL gives finger positions as fractions of the window from 0 to 1, so x = 0.25 is 0.25 x 480 =
  // 120 points and y = 0.5 is 160.
  auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.windowID = window_id;
    e.tfinger.x = x, e.tfinger.y = y;
    SDL_PushEvent(&e);
  };
  finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
  finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f);  // a second finger: single touch ignores it
  SDL_Event copy{};  // SDL's mouse copy of the finger
  copy.type = SDL_MOUSEBUTTONDOWN;
  copy.button.which = SDL_TOUCH_MOUSEID;
  copy.button.button = SDL_BUTTON_LEFT;
  SDL_PushEvent(&copy);
  finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f);
  finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f);
  finger(SDL_FINGERUP, 7, 0.25f, 0.5f);
  // One step works through the whole queue in order. Finger 7 came first and owns the touch, so
  // its three events are the only ones to arrive.
  rt->step(Clock::kFrameMs);
  EXPECT_EQ(got, (Names{"began 240,160", "moved 120,160", "ended 120,160"}));
}

// With the system's clock the date is the system's on every frame, also
// around a suspend and a resume (the game's clock stood still meanwhile).
TEST_F(WindowRuntimeTest, WithTheSystemClockEveryFrameAndResumeTakeTheSystemDate) {
  // Copied before the reset, which destroys the runtime that holds the options.
  RuntimeOptions o = rt->options();
  rt.reset();
  o.system_time = true;
  rt = std::make_unique<Runtime>(o);
  // The first pass suspends and the second resumes; in both, the step must replace the false date
  // set just before it.
  for (auto event : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
    rt->clock().set_epoch_seconds(1'000'000'000);  // as if suspended for years
    push_window_event(event);
    rt->step(Clock::kFrameMs);
    // A second of slack on either side covers the turn of a second between the two clock readings.
    EXPECT_GE(rt->clock().epoch_seconds(), std::time(nullptr) - 1);
    EXPECT_LE(rt->clock().epoch_seconds(), std::time(nullptr) + 1);
  }
}

TEST_F(WindowRuntimeTest, MouseEventsBecomeTouchesAndSuspendCancelsTheTouch) {
  auto node = std::make_shared<RectNode>(480, 320);
  node->anchorX = node->anchorY = 0;
  rt->display().stage()->insert(node);
  Names phases;
  node->add_touch_listener([&](TouchEvent& e) {
    phases.push_back(e.phase);
    return true;
  });
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 100, e.button.y = 100;
  SDL_PushEvent(&e);
  rt->step(Clock::kFrameMs);
  push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  rt->step(Clock::kFrameMs);
  // The button is never released: losing the focus alone ends the touch, with "cancelled" in place
  // of "ended".
  EXPECT_EQ(phases, (Names{"began", "cancelled"}));
}

}  // namespace
}  // namespace pf
