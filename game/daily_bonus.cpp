#include "game/daily_bonus.h"

#include <array>
#include <cstdio>
#include <optional>
#include <regex>

#include "core/app.h"
#include "core/geometry.h"
#include "core/ui_effects.h"
#include "core/utils.h"
#include "game/front_util.h"
#include "game/lib_stats.h"
#include "game/neighbours.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/widget/button.h"

namespace duster {

namespace {
constexpr int kCycle = 7;
constexpr const char* kDir = "images/ui/daily_bonus/";

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

struct Civil {
  int64_t y;
  unsigned m, d;
};

Civil civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {int64_t(yoe) + era * 400 + (m <= 2), m, d};
}

int64_t local_day(App& app) {
  const auto& c = app.rt.clock();
  const int64_t s = c.epoch_seconds() + c.utc_offset_seconds();
  return (s >= 0 ? s : s - 86399) / 86400;
}

// The day number of a stored date: the first three runs of digits are day,
// month and year; nothing when they are missing or no real date.
std::optional<int64_t> stored_day(const std::string& text) {
  static const std::regex digits("[0-9]+");
  std::array<long long, 3> v{};
  size_t n = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), digits); it != std::sregex_iterator() && n < 3; ++it)
    v[n++] = it->str().size() > 9 ? -1 : std::stoll(it->str());
  if (n < 3 || v[1] < 1 || v[1] > 12 || v[0] < 1 || v[0] > 31 || v[2] < 0) return std::nullopt;
  const int64_t day = days_from_civil(v[2], unsigned(v[1]), unsigned(v[0]));
  const Civil back = civil_from_days(day);
  if (back.d != unsigned(v[0]) || back.m != unsigned(v[1])) return std::nullopt;  // 31-02-...
  return day;
}

// Scales a text down evenly so that it is at most `max_width` wide.
void fit_width(pf::TextNode& t, double max_width) {
  if (t.width() > max_width) t.xScale = t.yScale = max_width / t.width();
}

// Presses a button as a finger would: "began" and "ended" on its centre.
void tap_button(App& app, const pf::NodePtr& button) {
  if (!button || button->removed()) return;
  const auto c = button->localToContent(0, 0);
  for (const char* phase : {"began", "ended"}) {
    pf::TouchEvent e;
    e.phase = phase;
    e.x = e.xStart = c.x;
    e.y = e.yStart = c.y;
    e.target = button.get();
    e.time = app.rt.clock().now_ms();
    button->dispatch_touch(e);
  }
}

// The reward the store holds as found due and not yet paid.
BonusEntry* owed_bonus(App& app) {
  if (!app.stats || !app.stats->data || !app.stats->data->daily_bonus) return nullptr;
  BonusEntry& b = *app.stats->data->daily_bonus;
  return b.paid ? nullptr : &b;
}

// Pays the owed reward: the coins and the mark "paid" go into the store in
// one save, so after any kill the reward is either paid or still owed,
// never both.
bool pay_owed_bonus(App& app) {
  BonusEntry* owed = owed_bonus(app);
  if (!owed) return false;
  auto& record = *app.stats->data;
  record.coins = int(std::clamp<int64_t>(int64_t(record.coins) + daily_reward(owed->day), 0, kMaxCoins));
  owed->paid = true;
  app.stats->save();
  return true;
}

// The popup's one touch handler: the first "began" grants the day's coins,
// then closes the popup through its close button when the touch lies on it,
// else through the tick.
void on_touch(const std::weak_ptr<DailyBonusPopup>& weak, const std::weak_ptr<Interface>& weak_i, double x, double y) {
  auto p = weak.lock();
  auto i = weak_i.lock();
  if (!p || !i || p->destroyed() || i->destroyed() || p->clicked) return;
  auto& app = p->app;
  p->clicked = true;
  if (!pay_owed_bonus(app) && i->coin_counter) i->coin_counter->add_coins(daily_reward(p->day));
  if (i->coin_counter) i->coin_counter->update();
  play_effect(app, "daily_popup_coins");
  auto close = p->items.count(key("button_close")) ? p->items[key("button_close")] : nullptr;
  const auto local = p->contentToLocal(x, y);
  if (close && pointInCircle(local, pf::Point{close->x, close->y}, close->local_bounds().width() / 2)) {
    tap_button(app, close);
    return;
  }
  play_effect(app, "button_sound");
  auto b = light_press();
  b.callback = [weak, weak_i] {
    auto p = weak.lock();
    auto i = weak_i.lock();
    if (p && i && !i->destroyed()) i->dismiss_popup(p);
  };
  bounce(app, p->items[key("tick")], b);
}
}  // namespace

int daily_reward(int day) {
  static constexpr int kCoins[kCycle] = {1, 2, 3, 4, 5, 7, 10};
  return day >= 1 && day <= kCycle ? kCoins[day - 1] : 0;
}

std::string local_date_text(App& app) {
  const Civil c = civil_from_days(local_day(app));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u-%02u-%04lld", c.d, c.m, static_cast<long long>(c.y));
  return buf;
}

bool check_daily_bonus(App& app) {
  if (!app.session.is_object()) app.session = pf::Json::object();
  auto& s = app.session;
  // A reward found due and never paid (the app ended while its popup was
  // up, or the store could not take the payment) is offered again, before
  // any new day is counted.
  if (const BonusEntry* owed = owed_bonus(app)) {
    app.log("DAILY BONUS", "the reward of " + owed->date + " (day " + std::to_string(owed->day) + ") is still owed");
    return true;
  }
  const int64_t today = local_day(app);
  std::optional<int64_t> last;
  if (s.contains("lastRunDay")) {
    last = s["lastRunDay"].is_string() ? stored_day(s["lastRunDay"].get<std::string>()) : std::nullopt;
    if (!last) app.log("DAILY BONUS", "lastRunDay does not read as a date, counted as absent");
  }
  // The day of the cycle the session ends with; unset leaves it as it is.
  std::optional<int> count;
  bool due = true;
  if (!last) {
    count = 1;
  } else if (const int64_t d = today - *last; d == 1) {
    const auto& stored = s.value("dailyRewardsCount", pf::Json());
    // Read as a double: any number of the file converts, and one that is
    // no day of the cycle starts it again.
    const double n = stored.is_number() ? stored.get<double>() : kCycle;
    count = n >= kCycle || n < 1 ? 1 : int(n) + 1;
  } else if (d >= 2) {
    count = 1;
  } else {
    due = false;
  }
  const std::string today_text = local_date_text(app);
  Stats* store = app.stats && app.stats->data ? app.stats.get() : nullptr;
  const auto& bonus = store ? store->data->daily_bonus : std::nullopt;
  bool store_counts_today = false;
  if (due && bonus && bonus->date == today_text) {
    // Today's reward was paid, but the session lost the day (the app ended
    // between the two saves): the day stands as the store has it.
    due = false;
    count = bonus->day;
    store_counts_today = true;
  }
  // The day is counted in the session only once the store holds its reward
  // on disk, owed or paid: a failed save leaves the session as it was, so
  // that no later save of the session counts a day whose reward the store
  // lost. Due, the reward is owed in memory and the popup offers it; the
  // next arrival offers it again, until a save of the store goes through.
  if (due && store) {
    store->data->daily_bonus = BonusEntry{today_text, *count, false};
    if (!store->save()) {
      app.log("DAILY BONUS", "the owed reward could not be saved: the day is not counted yet");
      return true;
    }
  } else if (store_counts_today && !store->save()) {
    app.log("DAILY BONUS", "today's paid reward is not saved yet: the day is not counted yet");
    return false;
  }
  s["lastRunDay"] = today_text;
  if (count) s["dailyRewardsCount"] = *count;
  if (app.utils) app.utils->saveSession();
  return due;
}

std::shared_ptr<DailyBonusPopup> new_daily_bonus_popup(Interface& interface) {
  if (interface.destroyed()) return nullptr;
  App& app = interface.app;
  auto popup = std::make_shared<DailyBonusPopup>(app);
  const auto& count = app.session.is_object() ? app.session.value("dailyRewardsCount", pf::Json()) : pf::Json();
  popup->day = count.is_number() ? int(std::clamp(count.get<double>(), 1.0, double(kCycle))) : 1;
  if (const BonusEntry* owed = owed_bonus(app)) popup->day = owed->day;
  interface.build_popup_frame(popup);
  auto& d = app.rt.display();

  auto title = d.new_image(popup.get(), std::string(kDir) + "daily_bonus_2.png", 301, 77);
  title->y = -80;
  popup->items[key("title")] = title;
  auto popup_title = d.new_text(popup.get(), lang_text(app, "daily_bonus", "DAILY BONUS"), "Chalkboard-Bold.ttf", 22);
  popup_title->y = -90;
  fit_width(*popup_title, 175);
  popup->items[key("popup_title")] = popup_title;

  for (int i = 1; i <= kCycle; ++i) {
    const std::string n = std::to_string(i);
    auto group = popup->add_group("reward_" + n);
    group->x = (i - 4) * 50 + 3;
    popup->items[Key{"reward_" + n}] = group;
    fields(*group).params["amount"] = daily_reward(i);
    const bool today = i == popup->day;
    popup->items[Key{"reward_box_" + n}] =
        d.new_image(group.get(), std::string(kDir) + (today ? "today_no_txt.png" : "day_no_txt.png"), 49, 61);
    auto label = d.new_text(group.get(), today ? lang_text(app, "today", "TODAY") : lang_text(app, "day", "DAY") + " " + n,
                            "Chalkboard-Bold.ttf", 12);
    label->y = -20;
    fit_width(*label, 39);
    popup->items[Key{"box_title_" + n}] = label;
    auto reward = d.new_text(group.get(), "+" + std::to_string(daily_reward(i)), "Chalkboard", 10);
    reward->x = -5, reward->y = 18;
    popup->items[Key{"reward_text_" + n}] = reward;
    auto coin = d.new_image(group.get(), "images/ui/buttons_counter/coin.png", 10, 10);
    coin->x = reward->x + reward->width() * (1 - reward->anchorX) + 6;
    coin->y = 18;
    popup->items[Key{"coin_" + n}] = coin;
  }
  auto tick = d.new_image(popup.get(), "images/ui/store/yes.png", 88, 45);
  tick->y = 65;
  popup->items[key("tick")] = tick;

  const auto e = screen_edges(app);
  auto touch = d.new_rect(popup.get(), e.width, e.height);
  touch->isVisible = false;
  touch->isHitTestable = true;
  popup->items[key("touch")] = touch;

  std::weak_ptr<DailyBonusPopup> weak = popup;
  std::weak_ptr<Interface> weak_i = std::static_pointer_cast<Interface>(interface.shared_from_this());
  touch->add_touch_listener([weak, weak_i](pf::TouchEvent& ev) {
    if (ev.phase == "began") on_touch(weak, weak_i, ev.x, ev.y);
    return true;
  });
  popup->on_close = [weak, weak_i] {
    auto p = weak.lock();
    if (!p) return;
    const auto edges = screen_edges(p->app);
    on_touch(weak, weak_i, edges.cx, edges.cy);
  };
  return popup;
}

void install_daily_bonus(App& app) {
  auto& n = neighbours(app);
  n.check_daily_bonus = [](App& a) { return check_daily_bonus(a); };
  n.new_daily_bonus_popup = [](Interface& i) { new_daily_bonus_popup(i); };
}

}  // namespace duster
