// The wall clock: in the game binary it follows the system clock on every
// frame, so a stall that the capped step skips loses no date time; tests
// keep it on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/runtime/runtime.h"
#include "tests/storage/temp_dir.h"

namespace pf {
namespace {

double system_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

TEST(WallClock, FollowsTheSystemClockAcrossAStall) {
  test::TempDir tmp;
  Runtime rt{{.documents_dir = tmp.str(), .system_time = true}};
  struct Seen {
    double virtual_ms, date;
  };
  std::vector<Seen> seen;
  rt.add_frame_listener([&](double now) {
    seen.push_back({now, rt.clock().epoch_seconds_exact()});
    if (seen.size() == 3) std::this_thread::sleep_for(std::chrono::milliseconds(400));  // a stall
    if (seen.size() == 5) rt.quit();
  });
  rt.run();  // follows the real clock, each step capped at 100 ms
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_LE(seen[3].virtual_ms - seen[2].virtual_ms, 100 + 1e-6);  // the game skipped the stall
  EXPECT_GE(seen[3].date - seen[2].date, 0.39);                      // the date did not
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].date, seen[i - 1].date);
  EXPECT_NEAR(rt.clock().epoch_seconds_exact(), system_seconds(), 0.5);
}

TEST(WallClock, TestsKeepTheVirtualClock) {
  test::TempDir tmp;
  Runtime rt{{.documents_dir = tmp.str()}};
  const int64_t start = rt.clock().epoch_seconds();
  EXPECT_EQ(start, 1'767'225'600);  // the fixed date
  rt.step(1500);
  EXPECT_EQ(rt.clock().epoch_seconds(), start + 1);
  EXPECT_DOUBLE_EQ(rt.clock().epoch_seconds_exact(), start + 1.5);
}

}  // namespace
}  // namespace pf
