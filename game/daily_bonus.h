#pragma once
// The daily bonus: coins for playing on consecutive calendar days, in a
// cycle of seven. The town's toolbar runs the day check at every arrival;
// when it is due the popup offers the day's coins, and the first tap on it,
// its close button or the back key grants them once and closes it.
//
// The check records the day as soon as it runs; a reward it finds due is
// first recorded as owed in the progress store, and the same save that pays
// its coins marks it paid. A popup left unanswered when the app ends (a
// kill, a crash, a quit) is therefore offered again at the next arrival in
// the town, that day or later, and a reward is never paid twice. The
// session counts a day only once the store has saved its reward, owed or
// paid: when the store cannot save (a full disk, a read-only file), the day
// stays uncounted and its reward is offered again.
#include <memory>
#include <string>

#include "game/lib_interface.h"

namespace duster {

// Coins for day 1..7 of the cycle (1, 2, 3, 4, 5, 7, 10); 0 outside it.
int daily_reward(int day);
// Today's local date as "%d-%m-%Y", from the runtime's wall clock and its
// offset from UTC.
std::string local_date_text(App& app);
// The day check: updates `lastRunDay` and `dailyRewardsCount` in the session
// and saves it; true when the popup is due. A `lastRunDay` that does not
// read as a date counts as absent. With a progress store: true without a
// new check while a reward is owed; a due reward is saved as owed before
// the session, which is left as it was when that save fails.
bool check_daily_bonus(App& app);

class DailyBonusPopup : public Popup {
 public:
  using Popup::Popup;
  int day = 1;           // the day of the cycle offered
  bool clicked = false;  // the reward has been granted
};

// Opens the popup over `interface` for the session's day of the cycle.
std::shared_ptr<DailyBonusPopup> new_daily_bonus_popup(Interface& interface);

// Sets the shell's daily-bonus neighbours to the two calls above.
void install_daily_bonus(App& app);

}  // namespace duster
