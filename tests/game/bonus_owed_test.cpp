// The daily bonus across kills: the reward of the day is either paid or
// still owed after the app ends at any moment, and never paid twice.
#include "game/daily_bonus.h"
#include "platform/time/clock.h"
#include "shell_fixture.h"

namespace duster {
namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kNoon = 1773144000;  // 2026-03-10 12:00 UTC

class BonusOwedTest : public ShellTest {
 public:
  // A start of the app on the given day, arriving in the town: the day
  // check, and the popup when it is due.
  std::shared_ptr<DailyBonusPopup> arrive(int64_t now) {
    // The runtime outlives the app here: what the last one left running
    // goes with it, as with the process.
    if (iface) iface->destroy();
    boot();
    rt->clock().set_epoch_seconds(now);
    auto& ui = open({}, "town_" + std::to_string(++visits_));
    if (!check_daily_bonus(*app)) return nullptr;
    auto popup = new_daily_bonus_popup(ui);
    h.advance(1000);  // the bounce-in
    return popup;
  }
  void take(const std::shared_ptr<DailyBonusPopup>& popup) {
    ASSERT_TRUE(popup);
    tap(*item(*popup, "touch"));
    h.advance(600);
  }
  int visits_ = 0;
};

TEST_F(BonusOwedTest, APopupLeftOpenAtAKillIsOfferedAgainAndPaidOnce) {
  ASSERT_TRUE(arrive(kNoon));  // day 1 shows; the app is killed
  auto again = arrive(kNoon + 3600);
  ASSERT_TRUE(again) << "the same day, the reward is still owed";
  EXPECT_EQ(again->day, 1);
  EXPECT_TRUE(h.logged("the reward of 10-03-2026 (day 1) is still owed"));
  EXPECT_EQ(record().coins, 10);
  take(again);
  EXPECT_EQ(record().coins, 11);
  EXPECT_FALSE(arrive(kNoon + 7200)) << "paid: nothing more that day";
  EXPECT_EQ(record().coins, 11);

  // Day 2 is left open; the next start is two days later: day 2 is paid
  // first, then the gap starts the cycle again.
  ASSERT_TRUE(arrive(kNoon + kDay));
  auto owed = arrive(kNoon + 3 * kDay);
  ASSERT_TRUE(owed);
  EXPECT_EQ(owed->day, 2);
  take(owed);
  EXPECT_EQ(record().coins, 13);
  auto today = arrive(kNoon + 3 * kDay + 60);
  ASSERT_TRUE(today);
  EXPECT_EQ(today->day, 1);
  take(today);
  EXPECT_EQ(record().coins, 14);
  EXPECT_FALSE(arrive(kNoon + 3 * kDay + 120));
}

// A kill after the payment but before the session counted the day: the
// store knows the day is paid, so the next check pays nothing again.
TEST_F(BonusOwedTest, APaidRewardIsNotPaidAgainWhenTheSessionLostTheDay) {
  boot();
  const std::string before = rt->storage().read("session.dat").value();
  auto popup = arrive(kNoon);
  take(popup);
  EXPECT_EQ(record().coins, 11);
  ASSERT_TRUE(rt->storage().write("session.dat", before));
  EXPECT_FALSE(arrive(kNoon + 60));
  EXPECT_EQ(record().coins, 11);
  EXPECT_EQ(app->session["lastRunDay"], "10-03-2026");
  EXPECT_EQ(app->session["dailyRewardsCount"], 1);
  // The cycle goes on from there.
  auto next = arrive(kNoon + kDay);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->day, 2);
}

}  // namespace
}  // namespace duster
