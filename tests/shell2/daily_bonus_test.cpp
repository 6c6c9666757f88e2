// The daily bonus: the day check against the stored date, the reward per
// day of the cycle, and a grant exactly once however the popup is closed.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app.h"
#include "core/utils.h"
#include "game/daily_bonus.h"
#include "game/game_town.h"
#include "game/lib_stats.h"
#include "platform/data/json.h"
#include "platform/input/input.h"
#include "platform/storage/storage.h"
#include "platform/time/clock.h"
#include "tests/shell2/game_fixture.h"

namespace duster {
namespace {

constexpr int64_t kDay = 86400;
// 2026-03-10 12:00 UTC.
constexpr int64_t kNoon = 1773144000;

struct DayCase {
  const char* name;
  pf::Json last_run_day;     // null: absent
  pf::Json rewards_count;    // null: absent
  int64_t now;               // epoch seconds
  int32_t offset;            // local offset from UTC
  bool due;
  pf::Json count_after;      // null: absent
  const char* stored_after;  // lastRunDay written
};

TEST(DailyBonus, DayCheckTable) {
  const DayCase cases[] = {
      {"first check ever", nullptr, nullptr, kNoon, 0, true, 1, "10-03-2026"},
      {"next day", "09-03-2026", 3, kNoon, 0, true, 4, "10-03-2026"},
      {"after day 6", "09-03-2026", 6, kNoon, 0, true, 7, "10-03-2026"},
      {"after day 7", "09-03-2026", 7, kNoon, 0, true, 1, "10-03-2026"},
      {"next day, count absent", "09-03-2026", nullptr, kNoon, 0, true, 1, "10-03-2026"},
      {"two days later", "08-03-2026", 4, kNoon, 0, true, 1, "10-03-2026"},
      {"a year later", "10-03-2025", 4, kNoon, 0, true, 1, "10-03-2026"},
      {"same day", "10-03-2026", 5, kNoon, 0, false, 5, "10-03-2026"},
      {"same day, count absent", "10-03-2026", nullptr, kNoon, 0, false, nullptr, "10-03-2026"},
      {"a date before the stored one", "15-03-2026", 2, kNoon, 0, false, 2, "10-03-2026"},
      {"across the month end", "28-02-2026", 2, kNoon - 9 * kDay, 0, true, 3, "01-03-2026"},
      // 23:30 local on the 9th at UTC+1, then 00:30 local on the 10th at
      // UTC+2: 25 hours of wall time apart but one calendar day.
      {"across a daylight-saving change", "09-03-2026", 2, kNoon - 12 * 3600 + 1800 - 7200, 7200, true, 3,
       "10-03-2026"},
      {"local date ahead of UTC", "10-03-2026", 2, kNoon + 11 * 3600, 3600, true, 3, "11-03-2026"},
      {"a bad date", "yesterday", 4, kNoon, 0, true, 1, "10-03-2026"},
      {"no real date", "31-02-2026", 4, kNoon, 0, true, 1, "10-03-2026"},
      {"not a text", 12, 4, kNoon, 0, true, 1, "10-03-2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pf::test::Harness h(test::game_options());
    App app(h.rt());
    app.make_utils();
    app.session = pf::Json::object();
    if (!c.last_run_day.is_null()) app.session["lastRunDay"] = c.last_run_day;
    if (!c.rewards_count.is_null()) app.session["dailyRewardsCount"] = c.rewards_count;
    h.rt().clock().set_epoch_seconds(c.now);
    h.rt().clock().set_utc_offset_seconds(c.offset);
    EXPECT_EQ(check_daily_bonus(app), c.due);
    EXPECT_EQ(app.session.value("dailyRewardsCount", pf::Json()), c.count_after);
    EXPECT_EQ(app.session["lastRunDay"], c.stored_after);
    // Saved at once: the day is counted even if the popup is never answered.
    EXPECT_NE(h.rt().storage().read("session.dat").value_or("").find(c.stored_after), std::string::npos);
  }
}

TEST(DailyBonus, RewardPerDay) {
  const int expected[] = {0, 1, 2, 3, 4, 5, 7, 10, 0};
  for (int day = 0; day <= 8; ++day) EXPECT_EQ(daily_reward(day), expected[day]) << day;
}

// The first arrival in the town shows the popup for the stored day.
struct BonusGame : test::Game {
  void arrive(int day) {
    start();
    app->session["lastRunDay"] = local_date_text(*app);
    // Yesterday, so that `day` is offered today.
    h.rt().clock().set_epoch_seconds(h.rt().clock().epoch_seconds() + kDay);
    app->session["dailyRewardsCount"] = day - 1;
    if (day == 1) app->session.erase("lastRunDay");
    coins_before = app->stats->data->coins;
    scenes().go_to("game_town", "crossFade", 300);
    blocked_at_build = app->notifications_init_blocked;
    h.advance(1100);  // the fade and the bounce-in
    popup = std::dynamic_pointer_cast<DailyBonusPopup>(town()->interface->top_popup());
  }
  int coins() { return app->stats->data->coins; }
  int coins_before = 0;
  bool blocked_at_build = false;
  std::shared_ptr<DailyBonusPopup> popup;
};

TEST(DailyBonus, TheDaysRewardIsGrantedOnceWhateverClosesThePopup) {
  enum Way { TapAnywhere, TapClose, BackKey, TapThenBack, BackThenTap };
  for (Way way : {TapAnywhere, TapClose, BackKey, TapThenBack, BackThenTap}) {
    SCOPED_TRACE(way);
    BonusGame g;
    g.arrive(6);
    ASSERT_TRUE(g.popup);
    EXPECT_EQ(g.popup->day, 6);
    auto close = g.popup->items.at(key("button_close"));
    switch (way) {
      case TapAnywhere: g.h.tap(240, 200); break;
      case TapClose: g.tap(*close); break;
      case BackKey: g.h.key("back"); break;
      case TapThenBack: g.h.tap(240, 200), g.h.key("back"); break;
      case BackThenTap: g.h.key("back"), g.h.tap(240, 200); break;
    }
    g.h.advance(1500);
    EXPECT_EQ(g.coins(), g.coins_before + 7);
    EXPECT_TRUE(g.popup->destroyed());
    EXPECT_EQ(g.town()->interface->top_popup(), nullptr);
    EXPECT_FALSE(g.town()->interface->touch_blocked());
    // The town goes on: the back key now leads home.
    g.h.key("back");
    g.h.advance(400);
    EXPECT_EQ(g.scene(), "menu");
  }
}

TEST(DailyBonus, FirstStartOffersDayOneAndTheSameDayNothing) {
  BonusGame g;
  g.arrive(1);
  ASSERT_TRUE(g.popup);
  EXPECT_EQ(g.popup->day, 1);
  EXPECT_TRUE(g.blocked_at_build);
  EXPECT_FALSE(g.app->notifications_init_blocked);  // the notification start lifted it
  auto today = std::dynamic_pointer_cast<pf::ImageNode>(g.popup->items.at(key("reward_box_1")));
  EXPECT_EQ(today->path, "images/ui/daily_bonus/today_no_txt.png");
  auto label = std::dynamic_pointer_cast<pf::TextNode>(g.popup->items.at(key("box_title_2")));
  EXPECT_EQ(label->text(), "DAY 2");
  EXPECT_LE(label->width() * label->xScale, 39.01);
  for (int i = 1; i <= 7; ++i)  // each day's group carries its coins
    EXPECT_EQ(fields(*g.popup->items.at(Key{"reward_" + std::to_string(i)})).params["amount"], daily_reward(i)) << i;
  // A tap near the top edge lies outside the touch area: nothing.
  g.h.tap(240, 10);
  g.h.advance(500);
  EXPECT_EQ(g.coins(), g.coins_before);
  g.h.tap(240, 160);
  g.h.advance(1000);
  EXPECT_EQ(g.coins(), g.coins_before + 1);
  // Back in the town the same day: no popup.
  g.go("game_album");
  g.go("game_town");
  g.h.advance(700);
  EXPECT_EQ(g.town()->interface->top_popup(), nullptr);
}

// A player's arrivals in the town (from the menu, then back from the album)
// once the progress store of an earlier start can no longer save, as with a
// read-only "car_stats.db" or a full disk.
struct ReadOnlyStoreGame : test::Game {
  ReadOnlyStoreGame() {
    h.rt().storage().set_fault_hook([this](pf::FileStep, const std::filesystem::path& p) {
      return read_only && p.filename().string().starts_with(kStatsFile);
    });
  }
  // Whether the day's popup shows; it is taken when it does.
  bool arrive_and_take() {
    if (scene() == "menu") tap(*menu()->items.at(key("button_start")));
    else tap(*town()->interface->items.at(key("button_album"))), h.advance(1000), h.key("back");
    h.advance(1700);
    EXPECT_EQ(scene(), "game_town");
    if (!town()->interface->top_popup()) return false;
    h.tap(240, 170);
    h.advance(1000);
    return true;
  }
  // What a next start reads: the session's day and the stored coins.
  std::string disk() {
    const auto session = pf::parse_json(h.rt().storage().read("session.dat").value_or("")).value_or(pf::Json());
    return session.value("lastRunDay", std::string("uncounted")) + ", " + std::to_string(Stats(*app).data->coins);
  }
  bool read_only = false;
};

TEST(DailyBonus, AStoreThatCannotSaveLeavesTheDayUncountedSoItsRewardIsNeverLost) {
  for (const bool writable_again_in_the_run : {false, true}) {
    SCOPED_TRACE(writable_again_in_the_run);
    test::Game next;  // the next start, on the files this run leaves
    {
      ReadOnlyStoreGame g;
      g.h.rt().clock().set_epoch_seconds(kNoon);
      g.start();
      g.read_only = true;
      EXPECT_TRUE(g.arrive_and_take());
      EXPECT_EQ(g.app->stats->data->coins, 11);
      EXPECT_TRUE(g.h.logged("the owed reward could not be saved: the day is not counted yet"));
      // The same day again: paid in this run, so nothing more, and still
      // not counted on disk, where the reward is neither paid nor owed.
      EXPECT_FALSE(g.arrive_and_take());
      EXPECT_EQ(g.app->stats->data->coins, 11);
      EXPECT_EQ(g.disk(), "uncounted, 10");
      if (writable_again_in_the_run) {
        // Room on the disk again: the next arrival saves the paid day, then
        // counts it.
        g.read_only = false;
        EXPECT_FALSE(g.arrive_and_take());
        EXPECT_EQ(g.disk(), "10-03-2026, 11");
      }
      std::filesystem::copy(g.h.documents(), next.h.documents(),
                            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    next.h.rt().clock().set_epoch_seconds(kNoon + 3600);
    next.start();
    next.tap(*next.menu()->items.at(key("button_start")));
    next.h.advance(1700);
    const bool offered = next.town()->interface->top_popup() != nullptr;
    EXPECT_EQ(offered, !writable_again_in_the_run) << "offered again exactly when it never reached the disk";
    if (offered) next.h.tap(240, 170), next.h.advance(1000);
    EXPECT_EQ(next.app->stats->data->coins, 11);
  }
}

TEST(DailyBonus, TapsDuringTheBounceInGrantNothing) {
  test::Game g;
  g.start();
  const int coins = g.app->stats->data->coins;
  g.go("game_town");  // the fade; the popup is still bouncing in
  g.h.tap(240, 160);
  g.h.advance(300);
  EXPECT_EQ(g.app->stats->data->coins, coins);
  auto popup = std::dynamic_pointer_cast<DailyBonusPopup>(g.town()->interface->top_popup());
  ASSERT_TRUE(popup);
  EXPECT_FALSE(popup->clicked);
  g.h.tap(240, 160);
  g.h.advance(1000);
  EXPECT_EQ(g.app->stats->data->coins, coins + 1);
}

}  // namespace
}  // namespace duster
