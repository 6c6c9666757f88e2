#pragma once
// `lib_notification`: the series of local reminder notifications, one text
// each at 1 h, 6 h, 12 h and 1 to 7 days (16 slots up to 49 days with
// duplicates) after the series was last scheduled. It is scheduled afresh
// when initialisation completes, after a language choice and after more than
// 1800 s in the background; each scheduling first cancels the previous one.
//
// Routes: the Android notifications extension "plugin.tovira.notifications_v2"
// (play, amazon, huawei with native plugins, or a premium build), the
// platform's own local notifications on "itunes", none in the simulator.
// On Android API level 33 and later the notification permission is asked
// first: never before 60 s of running, never before the configured
// first-open delay, never in the screen show of the rate dialog or the
// daily bonus, at most once per run. Debug lines: tag "LIB_NOTIFICATION".
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/languages.h"
#include "platform/core/ids.h"
#include "platform/core/random.h"
#include "platform/runtime/event_bus.h"
#include "platform/time/timers.h"

namespace pf {
class Extension;
class Runtime;
}  // namespace pf

namespace duster {

class App;

inline constexpr const char* kNotificationsExtension = "plugin.tovira.notifications_v2";
inline constexpr const char* kNotificationPermission = "android.permission.POST_NOTIFICATIONS";

// This machine's stand-in for the Android extension: it hands each
// notification to the platform's local notifications (pf::Native), so they
// are kept and fall due like the iOS ones. Added unless the host has one.
void register_notifications_standin(pf::Runtime& rt);

struct NotificationInitOptions {
  bool dont_register = false;
  std::optional<double> register_delay;  // ms; replaces the route's delay
  bool user_initiated = false;           // skips the request gates
};

class LibNotification : public NotificationLink {
 public:
  // Chooses the route (see above).
  explicit LibNotification(App& app);
  ~LibNotification() override;
  LibNotification(const LibNotification&) = delete;
  LibNotification& operator=(const LibNotification&) = delete;

  // Starts the module; always clears `notifications_init_blocked`. Returns
  // whether it is initialised.
  bool init(const NotificationInitOptions& options = {});
  // Cancels everything scheduled and schedules the series afresh; false
  // when disabled or not initialisable.
  bool register_notifications();
  void cancel_notifications();
  bool notifications_enabled(bool check_initialized = false) const;
  // False only on Android API 33+ without the notification permission.
  bool check_android_permission() const;
  void request_android_permission(std::function<void(const pf::Json&)> listener);
  // A number above 0 (ms) spaces the slots' scheduling by that much.
  void set_schedule_delay(const pf::Json& ms);
  // One extra notification {text, delay (s), group, tag} on the Android
  // route: its id; false when disabled; null when nothing was scheduled.
  pf::Json set_notification(const pf::Json& params);
  void clear_notifications(const pf::Json& arg);
  void set_smart_notifications(const std::string& mode, const pf::Json& arg = nullptr);

  // NotificationLink (the language service after a language choice).
  bool initialized() const override { return initialized_; }
  void register_notifications(bool) override { register_notifications(); }

  // Seconds after scheduling of the 16 slots (20 s apart in debug builds).
  std::vector<double> time_def;
  bool has_android_route() const { return android_ != nullptr; }
  bool has_ios_route() const { return ios_; }

 private:
  void complete_init(const NotificationInitOptions& options);
  void on_permission_answer(const NotificationInitOptions& options, const pf::Json& answer);
  void on_system_event(const std::string& type);
  void schedule_slot(int slot, pf::Json entry);
  // The text shown for entry `index` (1-based): the chosen language's, or
  // the built-in English one when the language has none.
  std::string localised_alert(int index, const pf::Json& entry) const;
  double setting_number(const char* key, double fallback) const;

  App& app_;
  std::shared_ptr<pf::Extension> android_;
  bool ios_ = false;
  bool initialized_ = false;
  pf::TimerHandle register_timer_;
  std::vector<pf::TimerHandle> slot_timers_;  // "schedule_notification_timer_tag"
  std::optional<double> suspended_at_;        // epoch seconds
  std::optional<double> first_run_;           // the iOS wait's start
  double schedule_delay_ = 0;
  pf::ListenerId system_listener_ = 0;
  pf::Random draws_;  // the order of the texts
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace duster
