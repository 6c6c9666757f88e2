// Timer order and granularity on the virtual clock, driven frame by frame the
// way the runtime drives them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/time/clock.h"
#include "platform/time/timers.h"

namespace pf {
namespace {

class TimersTest : public ::testing::Test {
 protected:
  // One runtime step: the clock moves, then due timers fire.
  void frame(double ms = Clock::kFrameMs) {
    clock.advance(ms);
    timers.begin_step();
    timers.update();
    // Counted after the update, so a callback still sees the number of frames completed before its
    // own; the tests add 1 to get the current frame.
    ++frame_no;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Runs frames until `fired` turns true; returns the frame it fired in.
  int frame_of_firing(const bool& fired, int limit = 200) {
    while (!fired && frame_no < limit) frame();
    // The limit is compared with the fixture's total frame count, not with frames run by this
    // call; -1 means the timer had not fired by then.
    return fired ? frame_no : -1;
  }

  Clock clock;
  // Reads the clock through the fixture, so the clock is declared first and is destroyed after the
  // timers.
  Timers timers{[this] { return clock.now_ms(); }};
  int frame_no = 0;
  std::vector<std::string> order;
};

TEST_F(TimersTest, FiresOnTheFirstFrameAtOrAfterItsDueTime) {
  struct Case {
    double delay;
    int frame;
  };
  // A frame is 1000/60 ms, so 17 ms just misses frame 1 (16.67 ms) and fires on frame 2. 100, 250
  // and 1000 ms are whole multiples: they must fire on frames 6, 15 and 60 themselves, with no
  // extra frame from rounding in the summed clock.
  const Case cases[] = {{0, 1},   {10, 1},  {Clock::kFrameMs, 1}, {17, 2},
                        {100, 6}, {101, 7}, {250, 15},           {1000, 60}};
  for (const auto& c : cases) {
    Clock fresh_clock;
    Timers t([&] { return fresh_clock.now_ms(); });
    int fired_at = -1, n = 0;
    // Captures n by reference, so the callback records the loop's frame number at the moment it
    // fires.
    t.after(c.delay, [&] { fired_at = n; });
    for (n = 1; n <= 100 && fired_at < 0; ++n) {
      fresh_clock.advance(Clock::kFrameMs);
      t.begin_step();
      t.update();
    }
    EXPECT_EQ(fired_at, c.frame) << "delay " << c.delay;
  }
}

TEST_F(TimersTest, ZeroDelayTimerMadeInAStepRunsOnTheNextFrame) {
  int outer_frame = -1, inner_frame = -1;
  timers.after(50, [&] {
    outer_frame = frame_no + 1;  // frame_no counts completed frames
    // Already due when it is made, during frame 3, yet it has to wait for frame 4; otherwise a
    // callback that keeps making zero-delay timers could hold one step forever.
    timers.after(0, [&] { inner_frame = frame_no + 1; });
  });
  frames(5);
  EXPECT_EQ(outer_frame, 3);
  EXPECT_EQ(inner_frame, 4);
}

TEST_F(TimersTest, AtMostOncePerFrameAndCatchesUpOneFiringPerFrame) {
  int count = 0;
  timers.every(10, 0, [&](int) { ++count; });
  frame(100);  // a long stall: ten firings are due
  EXPECT_EQ(count, 1);
  // At 100.001 ms nothing new has come due, since the eleventh firing is due at 110 ms. The second
  // count can only come from the backlog of the stall.
  frame(0.001);
  EXPECT_EQ(count, 2);
  int every_frame = 0;
  // An interval of zero means once a frame, not an endless loop within one update.
  timers.every(0, 0, [&](int) { ++every_frame; });
  frames(3);
  EXPECT_EQ(every_frame, 3);
}

TEST_F(TimersTest, RepeatsNTimesWithItsCount) {
  std::vector<std::pair<int, int>> firings;  // (count, frame)
  auto h = timers.every(100, 3, [&](int n) { firings.push_back({n, frame_no + 1}); });
  // The third and last firing is on frame 18; the twelve frames after it would show a fourth.
  frames(30);
  EXPECT_EQ(firings, (std::vector<std::pair<int, int>>{{1, 6}, {2, 12}, {3, 18}}));
  EXPECT_FALSE(h.alive());
  EXPECT_EQ(h.fired(), 3);
  EXPECT_EQ(timers.live_count(), 0u);
}

TEST_F(TimersTest, DueTogetherFireByDueTimeThenByCreation) {
  timers.after(50, [&] { order.push_back("50"); });
  timers.after(30, [&] { order.push_back("30a"); });
  timers.after(30, [&] { order.push_back("30b"); });
  // One long frame makes all three due at once, so the order comes from the timers and not from
  // the frames: 30 ms before 50 ms, although the 50 was made first, and the two equal ones as they
  // were made.
  frame(100);
  EXPECT_EQ(order, (std::vector<std::string>{"30a", "30b", "50"}));
}

TEST_F(TimersTest, PauseKeepsTheRemainingTimeUntilResume) {
  bool fired = false;
  auto h = timers.after(100, [&] { fired = true; });
  frames(3);  // 50 ms gone
  EXPECT_NEAR(h.pause(), 50, 1e-6);
  EXPECT_TRUE(h.paused());
  EXPECT_NEAR(h.pause(), 50, 1e-6);  // pausing twice changes nothing
  // 500 ms pass while it is paused, far more than the 50 ms it had left.
  frames(30);
  EXPECT_FALSE(fired);
  EXPECT_NEAR(h.resume(), 50, 1e-6);
  EXPECT_EQ(h.resume(), -1);  // not paused any more
  // Resumed after 3 + 30 = 33 frames with 50 ms to go, which is three more frames: 36.
  EXPECT_EQ(frame_of_firing(fired), 36);
  EXPECT_EQ(h.pause(), -1);  // it ran out
  EXPECT_FALSE(h.paused());
}

TEST_F(TimersTest, CancelIsSafeTwiceAfterFiringAndOnEmptyHandles) {
  int count = 0;
  auto h = timers.after(10, [&] { ++count; });
  frame();
  h.cancel();
  h.cancel();
  EXPECT_EQ(count, 1);

  // A paused timer is cancelled here as well: it must leave the paused state, and resume() must
  // not bring it back. The ten frames below run past its 100 ms.
  auto paused = timers.after(100, [&] { ++count; });
  paused.pause();
  paused.cancel();
  paused.cancel();
  EXPECT_FALSE(paused.paused());
  EXPECT_FALSE(paused.alive());
  EXPECT_EQ(paused.resume(), -1);
  frames(10);
  EXPECT_EQ(count, 1);

  TimerHandle empty;
  empty.cancel();
  EXPECT_EQ(empty.pause(), -1);
  EXPECT_FALSE(empty.alive());
}

TEST_F(TimersTest, CancelInsideAnotherTimersCallbackInTheSameFrame) {
  // Declared ahead of the first timer so that its callback can capture the handle by reference; it
  // is filled in below, before any frame runs.
  TimerHandle second;
  timers.after(20, [&] {
    order.push_back("first");
    // Both timers are due on frame 2 and this one was made first, so it cancels one that is
    // already due in the same update.
    second.cancel();
  });
  second = timers.after(20, [&] { order.push_back("second"); });
  // A repeating timer that cancels itself stops at once.
  TimerHandle self;
  self = timers.every(20, 0, [&](int) {
    order.push_back("self");
    self.cancel();
  });
  // About 167 ms, time enough for the repeating timer to fire several times more if its cancel did
  // not hold.
  frames(10);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "self"}));
  EXPECT_EQ(timers.live_count(), 0u);
}

TEST_F(TimersTest, AnExceptionGoesToTheSinkAndTheFrameGoesOn) {
  std::vector<std::string> errors;
  timers.set_error_sink([&](std::exception_ptr e) {
    try {
      // An exception_ptr cannot be read directly; rethrowing it is the way to reach its message.
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      errors.push_back(ex.what());
    }
  });
  timers.after(10, [] { throw std::runtime_error("boom"); });
  // Due at the same time but made later, so it runs after the throw and shows that the update
  // carried on.
  timers.after(10, [&] { order.push_back("after"); });
  frame();
  EXPECT_EQ(errors, std::vector<std::string>{"boom"});
  EXPECT_EQ(order, std::vector<std::string>{"after"});
}

TEST(TimerHandleTest, OutlivesItsTimersSafely) {
  TimerHandle h;
  {
    Clock clock;
    Timers timers([&] { return clock.now_ms(); });
    // The handle is declared outside the block, so it is still there once the timers and the clock
    // are gone; every call on it below must answer as for a dead timer.
    h = timers.after(100, [] {});
  }
  EXPECT_FALSE(h.alive());
  EXPECT_EQ(h.pause(), -1);
  EXPECT_EQ(h.resume(), -1);
  h.cancel();
}

TEST(ClockTest, WallClockAndZoneFollowTheVirtualClock) {
  Clock clock;
  clock.set_epoch_seconds(1'800'000'000);
  clock.advance(2500);
  // 2500 ms after the epoch set above: the whole-second reading drops the half second that the
  // exact one keeps.
  EXPECT_EQ(clock.epoch_seconds(), 1'800'000'002);
  EXPECT_DOUBLE_EQ(clock.epoch_seconds_exact(), 1'800'000'002.5);
  clock.advance(-1000);  // time never runs backwards
  EXPECT_DOUBLE_EQ(clock.now_ms(), 2500);
  clock.set_utc_offset_seconds(3600);
  EXPECT_EQ(clock.utc_offset_seconds(), 3600);
  EXPECT_EQ(clock.zone_name(), nullptr);
  clock.set_zone_name("Europe/Berlin");
  EXPECT_STREQ(clock.zone_name(), "Europe/Berlin");
  clock.set_zone_name(std::string(100, 'x').c_str());  // kept, cut to fit
  EXPECT_EQ(std::string(clock.zone_name()), std::string(63, 'x'));
  clock.set_zone_name(nullptr);
  EXPECT_EQ(clock.zone_name(), nullptr);
}

TEST(ClockTest, TakesTheWallClockAndTheZoneFromTheSystem) {
  const char* tz = std::getenv("TZ");
  // Copied, because the setenv calls below may invalidate the pointer getenv returned. Afterwards
  // the pointer only tells whether TZ was set at all.
  const std::string saved = tz ? tz : "";
  Clock clock;
  // The bounds come from the clock that set_from_system reads: std::time may
  // read a coarser one that lags it across the turn of a second.
  auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
  const std::time_t before = now();
  setenv("TZ", "Europe/Berlin", 1);
  // localtime_r need not notice a changed TZ by itself, so tzset follows each change of the
  // variable.
  tzset();
  clock.set_from_system();
  EXPECT_GE(clock.epoch_seconds(), before);
  EXPECT_LE(clock.epoch_seconds(), now());
  std::tm local{};
  localtime_r(&before, &local);
  EXPECT_EQ(clock.utc_offset_seconds(), local.tm_gmtoff);
  // Berlin is one hour ahead of UTC in winter and two in summer, so this bound holds all year.
  EXPECT_GE(clock.utc_offset_seconds(), 3600);
  EXPECT_STREQ(clock.zone_name(), "Europe/Berlin");
  // A TZ that names no zone file is not taken for a zone name.
  setenv("TZ", "../../etc/passwd", 1);
  tzset();
  clock.set_from_system();
  EXPECT_STRNE(clock.zone_name() ? clock.zone_name() : "", "../../etc/passwd");
  // The environment belongs to the whole test process: TZ gets its old value back, or is unset
  // again if it was not set, so that later tests see the zone they started with.
  if (tz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace pf
