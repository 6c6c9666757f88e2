/*
 * Plays the part of the operating system for the app: alerts, opening URLs, permissions, local
 * notifications and the badge. The constructor picks the device profile and reads back the stored
 * notifications; after that, update() has to be called regularly, as it delivers due
 * notifications, collects finished opener processes and keeps the alert overlay on top. Alerts
 * form a stack whose last entry is the one shown. Permission answers come through a timer,
 * notifications through the event bus. Changes to notifications or the badge are written to
 * storage as they happen.
 */
#include "platform/native/native.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>

#include "platform/core/log.h"
#include "platform/data/json.h"
#include "platform/native/alert_view.h"
#include "platform/runtime/event_bus.h"
#include "platform/storage/storage.h"
#include "platform/time/clock.h"
#include "platform/time/timers.h"

extern char** environ;

namespace pf {

namespace {
constexpr const char* kTag = "NATIVE";
constexpr const char* kStore = "local_notifications.json";

constexpr std::string_view kSchemes[] = {"http://", "https://", "market://", "itms-apps://", "amzn://",
                                         "ms-windows-store://"};

// Refuses spaces and control characters anywhere in the URL, then compares the scheme without
// regard to case. Bytes above 0x7f pass.
bool allowed_url(const std::string& url) {
  for (unsigned char ch : url)
    if (ch <= ' ' || ch == 0x7f) return false;
  std::string lower = url;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
  for (std::string_view scheme : kSchemes) {
    if (lower.size() > scheme.size() && lower.starts_with(scheme)) return true;
  }
  return false;
}

// Notification ids run from 1 to kMaxNotificationId and then start again at
// 1, so that counting on never overflows an int.
constexpr int kMaxNotificationId = 1'000'000'000;

// A whole number stored under `key`, clamped into [lo, hi]; `fallback` when
// it is missing or not a whole number.
int int_or(const nlohmann::json& j, const char* key, int fallback, int lo = 0, int hi = kMaxNotificationId) {
  const auto it = j.find(key);
  if (it == j.end()) return fallback;
  // Tested first because is_number_integer() is true for unsigned values too, and one beyond the
  // int64 range would turn negative there. A stored 5000000000 comes back as 1000000000.
  if (it->is_number_unsigned()) return int(std::min<uint64_t>(it->get<uint64_t>(), uint64_t(hi)));
  if (it->is_number_integer()) return int(std::clamp<int64_t>(it->get<int64_t>(), lo, hi));
  return fallback;
}
}  // namespace

Native::Native(NativeOptions options, Log& log, const Clock& clock, Timers& timers, EventBus& bus, Storage& storage,
               std::function<void()> quit)
    : options_(std::move(options)),
      log_(log),
      clock_(clock),
      timers_(timers),
      bus_(bus),
      storage_(storage),
      quit_(std::move(quit)) {
  if (auto d = find_device_profile(options_.device_profile)) {
    device_ = *d;
  } else {
    log_.debug(kTag, "unknown device profile \"" + options_.device_profile + "\": using the default");
    device_ = device_profiles().front();
  }
  load_store();
}

Native::~Native() {
  // The timers' callbacks capture this, so none may fire once the object is gone.
  for (auto& t : pending_) t.cancel();
  // WNOHANG collects the openers that have finished without holding up shutdown for the others.
  for (int pid : openers_) waitpid(pid, nullptr, WNOHANG);
}

// Alerts ---------------------------------------------------------------------

void Native::attach_view(Display& display, Input& input) {
  view_ = std::make_unique<AlertView>(*this, display, input);
  // Draws an alert that was shown before there was a view.
  view_->refresh();
}

AlertId Native::show_alert(std::string title, std::string message, std::vector<std::string> buttons,
                           AlertListener listener) {
  const AlertId id = next_alert_++;
  log_.debug(kTag, "alert: " + title);
  alerts_.push_back({id, std::move(title), std::move(message), std::move(buttons), std::move(listener)});
  if (view_) view_->refresh();
  return id;
}

// `at` must be a valid index. The listener is moved out before its entry is erased and runs last,
// when the list and the overlay are up to date, so it may itself show or close alerts.
void Native::close_alert(size_t at, AlertEvent event) {
  AlertListener fn = std::move(alerts_[at].listener);
  alerts_.erase(alerts_.begin() + static_cast<std::ptrdiff_t>(at));
  if (view_) view_->refresh();
  if (fn) fn(event);
}

// Works for an alert below the top one as well; an id that is no longer open is ignored, and its
// listener hears nothing.
void Native::cancel_alert(AlertId id) {
  for (size_t i = 0; i < alerts_.size(); ++i)
    if (alerts_[i].id == id) return close_alert(i, {"cancelled", 0});
}

// Presses count only for the top alert. With two buttons, 1 and 2 are accepted, while 0 and 3
// answer false and leave it open.
bool Native::press_alert_button(int index) {
  if (alerts_.empty() || index < 1 || index > static_cast<int>(alerts_.back().buttons.size())) return false;
  close_alert(alerts_.size() - 1, {"clicked", index});
  return true;
}

// URLs, quit, system bars ----------------------------------------------------

bool Native::open_url(const std::string& url) {
  if (!allowed_url(url)) {
    log_.debug(kTag, "open_url refused: " + url);
    return false;
  }
  // Recorded before the launch_urls check, so the list also shows URLs that were accepted but not
  // launched.
  opened_urls_.push_back(url);
  log_.debug(kTag, "open_url: " + url);
  if (!options_.launch_urls) return true;
  // An argument vector, never a shell: the URL reaches the opener as it is.
  std::string prog = "xdg-open";
  std::string arg = url;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns an error number rather than setting errno, and 0 means the process was
  // started. It does not tell whether xdg-open could open the URL.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    log_.debug(kTag, "open_url: cannot start xdg-open");
    return false;
  }
  // Kept so that update() can collect the exit status; otherwise each finished opener would stay
  // behind as a zombie process.
  openers_.push_back(pid);
  return true;
}

void Native::quit() {
  log_.debug(kTag, "quit");
  if (quit_) quit_();
}

void Native::set_status_bar_hidden(bool hidden) { status_bar_hidden_ = hidden; }

void Native::set_system_ui_visibility(const std::string& mode) { system_ui_ = mode; }

// Permissions ----------------------------------------------------------------

bool Native::has_permission(const std::string& permission) const {
  const auto& g = device_.granted_permissions;
  return std::find(g.begin(), g.end(), permission) != g.end();
}

// Holds one answer per permission name; setting it again replaces the earlier one, which keeps the
// lookup in answer_permissions() unambiguous.
void Native::set_permission_answer(const std::string& permission, PermissionAnswer answer) {
  for (auto& [name, a] : permission_answers_)
    if (name == permission) {
      a = answer;
      return;
    }
  permission_answers_.emplace_back(permission, answer);
}

void Native::request_permissions(PermissionRequest request, std::function<void(const nlohmann::json&)> listener) {
  permission_requests_.push_back(request);
  // Drops the handles of timers that are done, or the list would grow with every request.
  std::erase_if(pending_, [](const TimerHandle& t) { return !t.alive(); });
  // The answers are looked up when the timer fires, not here, so one set in between still counts.
  pending_.push_back(timers_.after(0, [this, request = std::move(request), fn = std::move(listener)] {
    answer_permissions(request, fn);
  }));
}

void Native::answer_permissions(const PermissionRequest& request, const std::function<void(const nlohmann::json&)>& fn) {
  nlohmann::json event = {{"name", "permission"},
                          {"granted", nlohmann::json::array()},
                          {"denied", nlohmann::json::array()},
                          {"never_ask_again", false}};
  for (const auto& p : request.permissions) {
    // A permission without a set answer keeps the defaults of PermissionAnswer.
    PermissionAnswer answer;
    for (const auto& [name, a] : permission_answers_)
      if (name == p) answer = a;
    if (answer.granted) {
      // A granted permission is added to the profile once, however often it is asked for, and
      // has_permission() is true for it from then on.
      if (!has_permission(p)) device_.granted_permissions.push_back(p);
      event["granted"].push_back(p);
    } else {
      event["denied"].push_back(p);
      // One flag covers the whole request: a single refusal of this kind sets it, even when other
      // permissions were granted.
      if (answer.never_ask_again) event["never_ask_again"] = true;
    }
  }
  if (fn) fn(event);
}

// Local notifications --------------------------------------------------------

void Native::load_store() {
  const auto text = storage_.read(kStore);
  if (!text) return;
  std::string why = "it holds no list of notifications";
  const auto parsed = parse_json(*text, &why);
  const nlohmann::json doc = parsed ? *parsed : nlohmann::json();
  // is_object() has to come first, because value() throws on anything but an object. A failed
  // parse arrives here as null and takes the same way out.
  if (!doc.is_object() || !doc.value("scheduled", nlohmann::json()).is_array()) {
    log_.debug(kTag, std::string(kStore) + " does not decode");
    storage_.move_aside(kStore, why, "no scheduled notifications");
    return;
  }
  next_notification_ = int_or(doc, "next_id", 1, 1);
  badge_ = int_or(doc, "badge", 0);
  const double now = clock_.epoch_seconds_exact();
  for (const auto& e : doc["scheduled"]) {
    // A damaged entry is skipped by itself; the rest of the list still loads.
    if (!e.is_object() || !e.value("due", nlohmann::json()).is_number()) continue;
    const int id = int_or(e, "id", 0, 0);
    // The system showed it while the app was not running.
    if (id < 1 || e["due"].get<double>() <= now) continue;
    scheduled_.push_back({id, e["due"].get<double>(), e.value("record", nlohmann::json::object())});
    // Keeps the counter ahead of the loaded ids: with next_id 3 and an entry with id 7, it becomes
    // 8. After the highest id it wraps to 1.
    if (id >= next_notification_) next_notification_ = id % kMaxNotificationId + 1;
  }
}

void Native::save_store() {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& n : scheduled_) list.push_back({{"id", n.id}, {"due", n.due_epoch}, {"record", n.record}});
  const nlohmann::json doc = {{"next_id", next_notification_}, {"badge", badge_}, {"scheduled", list}};
  if (!storage_.write(kStore, doc.dump())) log_.debug(kTag, std::string("cannot write ") + kStore);
}

int Native::schedule_notification(double seconds_from_now, nlohmann::json record) {
  // The next id that no scheduled notification holds.
  int id = next_notification_;
  // Needed once the counter has wrapped and meets ids still in use. If 5 and 6 are scheduled and
  // the counter is at 5, the new id is 7 and the counter moves to 8.
  while (std::any_of(scheduled_.begin(), scheduled_.end(), [id](const auto& n) { return n.id == id; }))
    id = id % kMaxNotificationId + 1;
  next_notification_ = id % kMaxNotificationId + 1;
  // A negative delay counts as 0, which makes the notification due at the next update().
  scheduled_.push_back({id, clock_.epoch_seconds_exact() + std::max(0.0, seconds_from_now), std::move(record)});
  save_store();
  return id;
}

void Native::cancel_notification(int id) {
  // Writes the store only when something was removed, so an unknown id costs no write.
  if (std::erase_if(scheduled_, [id](const auto& n) { return n.id == id; }) > 0) save_store();
}

void Native::cancel_all_notifications() {
  scheduled_.clear();
  save_store();
}

void Native::set_badge(int n) {
  badge_ = std::max(0, n);
  save_store();
}

void Native::update() {
  if (view_) view_->keep_on_top();
  // waitpid gives 0 while the process still runs; its pid or -1 means there is nothing left to
  // wait for.
  std::erase_if(openers_, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
  // Read once, so the copy and the erase below use the same limit; with a later time, the erase
  // could drop a notification that was never copied for delivery.
  const double now = clock_.epoch_seconds_exact();
  std::vector<ScheduledNotification> due;
  for (const auto& n : scheduled_)
    if (n.due_epoch <= now) due.push_back(n);
  if (due.empty()) return;
  std::erase_if(scheduled_, [now](const auto& n) { return n.due_epoch <= now; });
  // Stable, so notifications due at the same moment go out in the order they were scheduled.
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.due_epoch < b.due_epoch; });
  // The last badge in due order wins: records with 3, none and 5 leave 5. A missing or negative
  // number changes nothing, while 0 clears the badge.
  for (const auto& n : due)
    if (const int b = n.record.is_object() ? int_or(n.record, "badge", -1, -1) : -1; b >= 0) badge_ = b;
  save_store();
  // Sent last, from the local copy, when the due entries are already off the list and the store is
  // written. A listener can therefore schedule or cancel notifications without upsetting this
  // loop.
  for (const auto& n : due) bus_.dispatch({{"name", "notification"}, {"id", n.id}, {"record", n.record}});
}

}  // namespace pf
