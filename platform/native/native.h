#pragma once
// Native services of the device: alerts, opening URLs, quitting, system
// bars, device information, runtime permissions and local notifications.
// On the desktop most of them are stand-ins that record what was asked, so
// tests can read it; alerts are drawn in the app itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/native/device.h"
#include "platform/time/timers.h"

namespace pf {

class Log;
class Clock;
class EventBus;
class Storage;
class Display;
class Input;
class AlertView;

using AlertId = uint64_t;

// How an alert was answered: "clicked" with the 1-based button index, or
// "cancelled" (closed without a button, index 0).
struct AlertEvent {
  std::string action;
  int index = 0;
};
using AlertListener = std::function<void(const AlertEvent&)>;

struct Alert {
  AlertId id = 0;
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
  AlertListener listener;
};

// A runtime-permission request as the game words it.
struct PermissionRequest {
  std::vector<std::string> permissions;
  std::string urgency;  // "Low", "Normal", "Critical"
  std::string rationale_title, rationale_description;
  std::string settings_title, settings_description;
};
// What the (imagined) player answers for one permission.
struct PermissionAnswer {
  bool granted = true;
  bool never_ask_again = false;
};

struct ScheduledNotification {
  int id = 0;
  double due_epoch = 0;  // wall-clock seconds
  nlohmann::json record;  // as handed to schedule_notification
};

struct NativeOptions {
  // Unknown names fall back to the default profile with a debug line.
  std::string device_profile = "android-phone";
  // Really hand accepted URLs to the desktop's opener (never in tests).
  bool launch_urls = false;
};

class Native {
 public:
  // `quit` asks the runtime to end the app.
  Native(NativeOptions options, Log& log, const Clock& clock, Timers& timers, EventBus& bus, Storage& storage,
         std::function<void()> quit);
  ~Native();
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  // Device information from the profile; tests may change any field.
  DeviceInfo& device() { return device_; }
  const DeviceInfo& device() const { return device_; }

  // Draws alerts with display nodes over everything and lets the back key
  // cancel the top one. Without a view alerts are a model only (tests).
  void attach_view(Display& display, Input& input);
  const AlertView* view() const { return view_.get(); }

  // Shows an alert over everything; the listener gets the answer once.
  AlertId show_alert(std::string title, std::string message, std::vector<std::string> buttons,
                     AlertListener listener = nullptr);
  // Closes an open alert without a button ("cancelled"); unknown ids do
  // nothing.
  void cancel_alert(AlertId id);
  // Presses button `index` (1-based) of the top alert, as a tap on it does.
  // False when no alert is open or it has no such button.
  bool press_alert_button(int index);
  // Open alerts, the top one last.
  const std::vector<Alert>& alerts() const { return alerts_; }

  // Opens a web or store page (http, https, market, itms-apps, amzn,
  // ms-windows-store). Every accepted URL is recorded; other schemes, and
  // URLs holding blanks or control characters, are refused (false).
  bool open_url(const std::string& url);
  const std::vector<std::string>& opened_urls() const { return opened_urls_; }

  // Ends the app (through the runtime).
  void quit();

  // System bars: no-ops on the desktop, recorded.
  void set_status_bar_hidden(bool hidden);
  bool status_bar_hidden() const { return status_bar_hidden_; }
  // The Android system-bar mode ("immersiveSticky", "immersive",
  // "lowProfile", "default"); empty until set.
  void set_system_ui_visibility(const std::string& mode);
  const std::string& system_ui_visibility() const { return system_ui_; }

  // True when the permission is among the granted ones.
  bool has_permission(const std::string& permission) const;
  // Asks for permissions; the listener is answered once, on the next frame,
  // with {"name":"permission", "granted":[...], "denied":[...],
  // "never_ask_again":bool}. Granted ones join the device's permissions.
  void request_permissions(PermissionRequest request, std::function<void(const nlohmann::json&)> listener);
  // How later requests of that permission are answered (default: granted).
  void set_permission_answer(const std::string& permission, PermissionAnswer answer);
  const std::vector<PermissionRequest>& permission_requests() const { return permission_requests_; }

  // Local notifications, kept in "local_notifications.json" in the documents
  // folder. One that falls due while the app runs is raised on the bus as
  // {"name":"notification", "id":n, "record":{...}} and sets the badge to
  // the record's "badge" when it has one; those that fell due while the app
  // was not running are dropped when the store is read.
  int schedule_notification(double seconds_from_now, nlohmann::json record);
  void cancel_notification(int id);
  void cancel_all_notifications();
  const std::vector<ScheduledNotification>& scheduled_notifications() const { return scheduled_; }
  // The app-icon badge number.
  void set_badge(int n);
  int badge() const { return badge_; }

  // Once a frame: raises the notifications that fell due, keeps the alert on
  // top and reaps the URL opener's finished processes.
  void update();

 private:
  void load_store();
  void save_store();
  void answer_permissions(const PermissionRequest& request, const std::function<void(const nlohmann::json&)>& fn);
  void close_alert(size_t at, AlertEvent event);

  NativeOptions options_;
  Log& log_;
  const Clock& clock_;
  Timers& timers_;
  EventBus& bus_;
  Storage& storage_;
  std::function<void()> quit_;
  DeviceInfo device_;

  std::vector<Alert> alerts_;
  std::unique_ptr<AlertView> view_;
  AlertId next_alert_ = 1;
  std::vector<std::string> opened_urls_;
  std::vector<int> openers_;  // pids of running URL openers
  bool status_bar_hidden_ = false;
  std::string system_ui_;
  std::vector<PermissionRequest> permission_requests_;
  std::vector<TimerHandle> pending_;  // permission answers not given yet
  std::vector<std::pair<std::string, PermissionAnswer>> permission_answers_;
  std::vector<ScheduledNotification> scheduled_;
  int next_notification_ = 1;
  int badge_ = 0;
};

}  // namespace pf
