/*
 * Drives the native facility without a screen: device profiles, alerts, web pages, quit and system
 * bars, permissions and local notifications. Tests act on a Native built over a temporary storage
 * folder, then look at what it returned, logged, put on the event bus or kept in storage. Time
 * moves only when a test advances the clock, and work that waits for a later moment needs a frame
 * after that. Restarts are played by building another Native over the same storage, clock and bus.
 */
#include "platform/native/native.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/log.h"
#include "platform/runtime/event_bus.h"
#include "platform/storage/storage.h"
#include "platform/time/clock.h"
#include "platform/time/timers.h"

namespace pf {
namespace {

const std::string kPostNotifications = "android.permission.POST_NOTIFICATIONS";

// The clock, bus and storage outlive any single Native, so a test can replace it and see what
// carries over. Recording and log capture are switched on before the first one is built.
class NativeTest : public ::testing::Test {
 protected:
  NativeTest() {
    char tmpl[] = "/tmp/duster-native-XXXXXX";
    docs = mkdtemp(tmpl);
    log.set_capture(true);
    bus.set_recording(true);
    storage = std::make_unique<Storage>(docs, "", log);
    native = make("android-phone-33");
  }
  ~NativeTest() override {
    native.reset();
    std::filesystem::remove_all(docs);
  }
  // In `native = make(...)` the new facility is complete before the old one is destroyed. Tests
  // that change the stored file or let time pass between the two call reset() first.
  std::unique_ptr<Native> make(const std::string& profile) {
    return std::make_unique<Native>(NativeOptions{profile, false}, log, clock, timers, bus, *storage,
                                    [this] { ++quits; });
  }
  // One frame in order: the clock moves first, so that the timers and then the facility see the
  // new time. A large `ms` is a single jump, not many small frames.
  void frame(double ms = Clock::kFrameMs) {
    clock.advance(ms);
    timers.begin_step();
    timers.update();
    native->update();
  }
  // The bus record is not cleared within a test, so this returns every notification so far, those
  // of earlier Natives included.
  std::vector<Json> notifications() const {
    std::vector<Json> out;
    for (const auto& e : bus.recorded())
      if (e["name"] == "notification") out.push_back(e);
    return out;
  }

  std::string docs;
  Log log;
  Clock clock;
  Timers timers{[this] { return clock.now_ms(); }};
  EventBus bus;
  std::unique_ptr<Storage> storage;
  std::unique_ptr<Native> native;
  int quits = 0;
};

TEST_F(NativeTest, DeviceProfiles) {
  struct Row {
    const char* name;
    const char* platform;
    int api;
    const char* environment;
    // True where both the left and the right safe-area inset must be above zero.
    bool insets;
  } rows[] = {
      {"android-phone", "Android", 30, "device", false},
      {"android-phone-33", "Android", 33, "device", false},
      {"android-tablet-19", "Android", 19, "device", false},
      {"iphone", "iOS", 0, "device", true},
      {"simulator", "Android", 0, "simulator", false},
  };
  // The table has to cover every profile: adding one without a row here fails.
  ASSERT_EQ(device_profiles().size(), std::size(rows));
  EXPECT_EQ(device_profiles().front().profile, "android-phone");
  for (const auto& r : rows) {
    // Kept as a copy, because the Native that make() returns is gone at the end of this statement.
    const DeviceInfo d = make(r.name)->device();
    EXPECT_EQ(d.profile, r.name);
    EXPECT_EQ(d.platform, r.platform) << r.name;
    EXPECT_EQ(d.api_level, r.api) << r.name;
    EXPECT_EQ(d.environment, r.environment) << r.name;
    EXPECT_EQ(d.is_simulator(), std::string(r.environment) == "simulator") << r.name;
    EXPECT_EQ(d.safe_area.left > 0 && d.safe_area.right > 0, r.insets) << r.name;
    EXPECT_EQ(d.language, "en");
    EXPECT_EQ(d.locale, "en_US");
    EXPECT_EQ(d.app_version, "1.40");
    EXPECT_FALSE(d.build.empty());
    EXPECT_FALSE(d.model.empty());
  }
  // An unknown name falls back to the first profile in the list and leaves a line in the log.
  EXPECT_EQ(make("pager")->device().profile, "android-phone");
  EXPECT_TRUE(log.contains("unknown device profile \"pager\""));
}

TEST_F(NativeTest, AlertsAreAnsweredByIndexOnTheTopAlert) {
  std::vector<std::pair<std::string, AlertEvent>> answers;
  // `who` is captured by value, since the parameter is gone once the listener is returned;
  // `answers` lives as long as the test and is shared.
  auto listen = [&](std::string who) { return [&answers, who](const AlertEvent& e) { answers.push_back({who, e}); }; };
  const AlertId exit = native->show_alert("Confirmation", "Do you really want to exit?", {"Yes", "No"}, listen("exit"));
  native->show_alert("Rate", "Please?", {"Rate", "Remind me later"}, listen("rate"));
  ASSERT_EQ(native->alerts().size(), 2u);
  EXPECT_EQ(native->alerts().back().title, "Rate");

  // With two buttons only 1 and 2 are valid. A refused index answers nobody and leaves the alert
  // open, so the press of 2 below still finds it.
  EXPECT_FALSE(native->press_alert_button(3));
  EXPECT_FALSE(native->press_alert_button(0));
  EXPECT_TRUE(native->press_alert_button(2));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].first, "rate");
  EXPECT_EQ(answers[0].second.action, "clicked");
  EXPECT_EQ(answers[0].second.index, 2);

  native->cancel_alert(exit);
  // The id no longer names an open alert, so the second cancel does nothing and the count stays at
  // two.
  native->cancel_alert(exit);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].second.action, "cancelled");
  // Index 0 cannot be mistaken for a button, as those count from 1.
  EXPECT_EQ(answers[1].second.index, 0);
  EXPECT_TRUE(native->alerts().empty());
  EXPECT_FALSE(native->press_alert_button(1));

  // A listener may open the next alert; one without a listener still closes.
  native->show_alert("A", "", {"OK"}, [&](const AlertEvent&) { native->show_alert("B", "", {"OK"}); });
  EXPECT_TRUE(native->press_alert_button(1));
  // Only "B" is left: closing "A" does not take away the alert its listener has just opened.
  ASSERT_EQ(native->alerts().size(), 1u);
  EXPECT_EQ(native->alerts()[0].title, "B");
  EXPECT_TRUE(native->press_alert_button(1));
  EXPECT_TRUE(native->alerts().empty());
}

TEST_F(NativeTest, OpenUrlAcceptsWebAndStorePagesOnly) {
  struct Row {
    std::string url;
    bool ok;
  } rows[] = {
      {"https://example.com/privacy", true},
      {"http://example.com/", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"market://details?id=com.tovira.dusterlings", true},
      {"itms-apps://itunes.apple.com/app/id1", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--help", false},
      {"https://", false},
      {"", false},
  };
  std::vector<std::string> accepted;
  for (const auto& r : rows) {
    // The scheme is matched without regard to case. Other schemes, a space or line break within
    // the address, and a scheme with nothing after it are refused.
    EXPECT_EQ(native->open_url(r.url), r.ok) << r.url;
    if (r.ok) accepted.push_back(r.url);
  }
  // Accepted addresses are recorded in call order and unchanged, capitals included; refused ones
  // leave no entry.
  EXPECT_EQ(native->opened_urls(), accepted);
  EXPECT_TRUE(log.contains("open_url refused: file:///etc/passwd"));
}

TEST_F(NativeTest, QuitAndSystemBarsAreRecorded) {
  native->quit();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(native->system_ui_visibility(), "");
  native->set_system_ui_visibility("immersiveSticky");
  native->set_status_bar_hidden(true);
  EXPECT_EQ(native->system_ui_visibility(), "immersiveSticky");
  EXPECT_TRUE(native->status_bar_hidden());
}

TEST_F(NativeTest, PermissionRequestsAreAnsweredNextFrame) {
  EXPECT_FALSE(native->has_permission(kPostNotifications));
  std::vector<Json> answers;
  PermissionRequest req{{kPostNotifications}, "Low", "Notifications permission required", "", "", ""};
  // The pair is granted, then never ask again: this one is a refusal for good, the later {true,
  // false} a plain grant.
  native->set_permission_answer(kPostNotifications, {false, true});
  native->request_permissions(req, [&](const Json& e) { answers.push_back(e); });
  // The answer never comes from inside the request call, so a caller can finish its own set-up
  // first.
  EXPECT_TRUE(answers.empty());
  frame();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["denied"], Json::array({kPostNotifications}));
  EXPECT_TRUE(answers[0]["never_ask_again"].get<bool>());
  EXPECT_FALSE(native->has_permission(kPostNotifications));

  native->set_permission_answer(kPostNotifications, {true, false});
  native->request_permissions(req, [&](const Json& e) { answers.push_back(e); });
  frame();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1]["granted"], Json::array({kPostNotifications}));
  EXPECT_FALSE(answers[1]["never_ask_again"].get<bool>());
  EXPECT_TRUE(native->has_permission(kPostNotifications));
  ASSERT_EQ(native->permission_requests().size(), 2u);
  EXPECT_EQ(native->permission_requests()[0].urgency, "Low");

  // An answer still pending when the facility goes away never arrives.
  native->request_permissions(req, [&](const Json& e) { answers.push_back(e); });
  // The timers are stepped by hand from here, because frame() would call update() on the facility
  // that is gone.
  native.reset();
  timers.begin_step();
  timers.update();
  EXPECT_EQ(answers.size(), 2u);
  native = make("android-phone-33");
}

TEST_F(NativeTest, NotificationsFireOnTheClockAndPersist) {
  const int hour = native->schedule_notification(3600, {{"alert", "Tidy up the room."}, {"badge", 1}});
  const int minute = native->schedule_notification(60, {{"alert", "Come play."}});
  const int day = native->schedule_notification(86400, {{"alert", "Later."}});
  EXPECT_NE(hour, minute);
  // `day` was the last id handed out. Cancelling it matters below, where the counter must go past
  // it although no stored entry holds it any more.
  native->cancel_notification(day);
  EXPECT_EQ(native->scheduled_notifications().size(), 2u);

  // 59 seconds leave the one-minute notification a second short; the next frame lands exactly on
  // 60, and that is enough to fire it.
  frame(59'000);
  EXPECT_TRUE(notifications().empty());
  frame(1'000);
  ASSERT_EQ(notifications().size(), 1u);
  EXPECT_EQ(notifications()[0]["id"], minute);
  EXPECT_EQ(notifications()[0]["record"]["alert"], "Come play.");
  // The record that fired carries no badge, so the number is untouched; the hourly one that has a
  // badge is still waiting.
  EXPECT_EQ(native->badge(), 0);

  // The store survives a restart; the id counter goes on.
  native = make("iphone");
  ASSERT_EQ(native->scheduled_notifications().size(), 1u);
  EXPECT_EQ(native->scheduled_notifications()[0].id, hour);
  EXPECT_GT(native->schedule_notification(10, {}), day);
  native->cancel_all_notifications();
  EXPECT_TRUE(native->scheduled_notifications().empty());

  native->schedule_notification(3600, {{"alert", "Tidy up the room."}, {"badge", 1}});
  frame(3600'000);
  EXPECT_EQ(native->badge(), 1);
  native->set_badge(0);
  EXPECT_EQ(native->badge(), 0);

  // One that fell due while the app was not running is not raised later.
  native->schedule_notification(100, {});
  native.reset();
  clock.advance(200'000);
  // Counted after the time has passed but before the restart, so a late notification raised by the
  // new facility would show as a difference.
  const size_t before = notifications().size();
  native = make("iphone");
  frame();
  EXPECT_TRUE(native->scheduled_notifications().empty());
  EXPECT_EQ(notifications().size(), before);
}

TEST_F(NativeTest, CorruptNotificationStoreStartsEmptyOrKeepsWhatIsSound) {
  native.reset();
  // The text breaks off before its closing brace, so the whole document is lost and ids start
  // again from 1.
  ASSERT_TRUE(storage->write("local_notifications.json", "{\"scheduled\": 7"));
  native = make("android-phone");
  EXPECT_TRUE(native->scheduled_notifications().empty());
  EXPECT_TRUE(log.contains("does not decode"));
  EXPECT_EQ(native->schedule_notification(5, {}), 1);

  // Wrong kinds of values: the sound entries stay, ids never repeat.
  native.reset();
  // Ten minutes ahead, so an entry can be dropped only for its form and not for being overdue.
  const double later = clock.epoch_seconds_exact() + 600;
  // Of the four entries only the first is sound: the others have a text id, a text due time, and
  // no object at all.
  const Json doc = {{"next_id", "x"},
                    {"badge", "many"},
                    {"scheduled",
                     {{{"id", 7}, {"due", later}, {"record", {{"alert", "kept"}}}},
                      {{"id", "8"}, {"due", later}},
                      {{"id", 9}, {"due", "soon"}},
                      42}}};
  ASSERT_TRUE(storage->write("local_notifications.json", doc.dump()));
  native = make("android-phone");
  ASSERT_EQ(native->scheduled_notifications().size(), 1u);
  EXPECT_EQ(native->scheduled_notifications()[0].record["alert"], "kept");
  EXPECT_EQ(native->badge(), 0);
  // The stored counter is unusable, so the next id follows the largest one kept: 7 gives 8. The
  // dropped entry with the id "8" reserves nothing.
  EXPECT_EQ(native->schedule_notification(5, {{"badge", "x"}}), 8);
  frame(5'000);
  // The notification with the badge "x" has fired by now; a badge that is not a number leaves the
  // old value.
  EXPECT_EQ(native->badge(), 0);
}

TEST_F(NativeTest, OutOfRangeNotificationIdsAreClampedAndNeverOverflow) {
  const double later = clock.epoch_seconds_exact() + 600;
  struct Case {
    // Held as Json so that a case can be a whole number, a fraction, text or null, just as a
    // damaged file might have it.
    Json next_id, id;
  } cases[] = {
      {2147483647, 2147483647}, {4294967296.0, Json(uint64_t(1) << 40)}, {-5, -5}, {3.5, 2.5}, {1e300, "7"},
      {Json(), 2147483646},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next_id.dump() + " / " + c.id.dump());
    native.reset();
    const Json doc = {{"next_id", c.next_id}, {"scheduled", {{{"id", c.id}, {"due", later}}}}};
    ASSERT_TRUE(storage->write("local_notifications.json", doc.dump()));
    native = make("android-phone");
    std::vector<int> ids;
    // Starts from the ids as they were loaded, after any clamping, since those are the ones a new
    // id must not repeat.
    for (const auto& n : native->scheduled_notifications()) ids.push_back(n.id);
    // Enough new ones to run past the largest id: each is positive and new.
    for (int i = 0; i < 3; ++i) {
      // With 2147483646 loaded, only one larger int is left, so three new ids cannot all be found
      // by counting upwards.
      const int id = native->schedule_notification(5, {});
      EXPECT_GE(id, 1);
      EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << id;
      ids.push_back(id);
    }
  }
}

}  // namespace
}  // namespace pf
