// Local notifications over the device profiles: the slots and their texts,
// the Android 33 permission and its gates, the iOS wait, rescheduling after
// a long absence and after a language choice.
#include "services/notifications/lib_notification.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/languages.h"
#include "platform/extensions/extensions.h"
#include "platform/native/native.h"
#include "platform/time/clock.h"
#include "tests/services/services_fixture.h"

namespace duster::test {
namespace {

constexpr double kHour = 3600, kDay = 86400;

// The library is not built here: each test calls make() once its settings and session are as it
// needs them. As a member, lib is destroyed before the app it refers to.
struct NotificationsTest : AppFixture, ::testing::Test {
  std::unique_ptr<LibNotification> lib;
  explicit NotificationsTest(pf::test::HarnessOptions o = {}, AppOptions a = {}) : AppFixture(o, a) {
    // What start-up leaves in the session.
    app->session["notifications"] = true;
    app->session["first_run"] = h.rt().clock().epoch_seconds();
  }
  LibNotification& make() {
    lib = std::make_unique<LibNotification>(*app);
    return *lib;
  }
  pf::Native& native() { return h.rt().native(); }
  // Seconds from now of every scheduled notification, in order.
  std::vector<double> delays() {
    // Rounded because some frames pass between scheduling and reading: a slot of 3600 s read 17 ms
    // later is 3599.98 s away. The result is relative to the present, so it matches slots() only
    // shortly after a scheduling.
    std::vector<double> out;
    for (const auto& n : native().scheduled_notifications())
      out.push_back(std::round(n.due_epoch - h.rt().clock().epoch_seconds_exact()));
    return out;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    // A record without a text gives an empty string, so such a record can still be counted.
    for (const auto& n : native().scheduled_notifications()) out.push_back(n.record.value("alert", ""));
    return out;
  }
  // In the order of the settings and with disabled entries included, so an index here is the index
  // of the entry.
  std::vector<std::string> builtin_texts() {
    std::vector<std::string> out;
    for (const auto& e : app->tovira_settings["notifications"]) out.push_back(e["alert"]);
    return out;
  }
  // The first n delays of the full series: hours on the first day, then daily up to a week, then
  // weekly up to 49 days. n may be at most 16, the length of the table.
  std::vector<double> slots(int n) {
    static const std::vector<double> all = {kHour,   6 * kHour, 12 * kHour, kDay,      2 * kDay,  3 * kDay,
                                            4 * kDay, 5 * kDay, 6 * kDay,   7 * kDay,  14 * kDay, 21 * kDay,
                                            28 * kDay, 35 * kDay, 42 * kDay, 49 * kDay};
    return {all.begin(), all.begin() + n};
  }
  bool requested(const std::string& log_name) {
    for (const auto& e : events("analytics_event"))
      if (e["log_name"] == log_name) return true;
    return false;
  }
};

TEST_F(NotificationsTest, TenTextsOnTheFirstTenSlotsEachOnce) {
  EXPECT_TRUE(make().init());
  EXPECT_TRUE(lib->has_android_route());
  auto ext = h.rt().extensions().load(kNotificationsExtension);
  EXPECT_EQ(ext->calls_of("SetExactMode").at(0).args, Json({false}));
  EXPECT_TRUE(native().scheduled_notifications().empty());  // on the next frame
  h.frames(1);
  EXPECT_EQ(delays(), slots(10));
  // Which text lands on which slot is not fixed, so both lists are sorted. Equal lists then show
  // that each text is used exactly once.
  auto got = texts(), want = builtin_texts();
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);

  // A second scheduling replaces the series.
  EXPECT_TRUE(lib->register_notifications());
  // Ten and not twenty: the earlier series is cancelled first.
  EXPECT_EQ(native().scheduled_notifications().size(), 10u);
}

TEST_F(NotificationsTest, DuplicatesAndDisabledEntriesChangeTheCount) {
  app->tovira_settings["push_notifications_duplicates"] = true;
  // Keeps init() from scheduling by itself, so that the series read below comes from the explicit
  // call.
  make().init({.dont_register = true});
  lib->register_notifications();
  // Ten texts for sixteen slots: each is used once on the first ten, and the other six repeat some
  // of them.
  EXPECT_EQ(delays(), slots(16));
  const auto t = texts();
  EXPECT_EQ(std::set<std::string>(t.begin(), t.begin() + 10).size(), 10u);
  for (size_t i = 10; i < 16; ++i) EXPECT_NE(std::find(t.begin(), t.begin() + 10, t[i]), t.begin() + 10);

  app->tovira_settings.erase("push_notifications_duplicates");
  for (int i : {0, 4, 9}) app->tovira_settings["notifications"][i]["disabled"] = true;
  lib->register_notifications();
  // Three of the ten entries are off, and without duplicates seven texts fill only the first seven
  // slots.
  EXPECT_EQ(delays(), slots(7));
  for (const auto& text : texts())
    for (int i : {0, 4, 9}) EXPECT_NE(text, app->tovira_settings["notifications"][i]["alert"]);

  // With every entry disabled nothing is drawn, even with duplicates.
  for (auto& e : app->tovira_settings["notifications"]) e["disabled"] = true;
  app->tovira_settings["push_notifications_duplicates"] = true;
  lib->register_notifications();
  EXPECT_TRUE(native().scheduled_notifications().empty());
}

TEST_F(NotificationsTest, ScheduleDelaySpacesTheSlotsAndDisabledSwitchSchedulesNothing) {
  make().init({.dont_register = true});
  // A negative delay is logged and refused.
  lib->set_schedule_delay(-5);
  EXPECT_TRUE(h.logged("ERROR: bad argument passed to set_schedule_delay: -5"));
  lib->set_schedule_delay(100);
  lib->register_notifications();
  // With 100 ms between slots the first comes after 100 ms and not at once, so by 450 ms those at
  // 100, 200, 300 and 400 have run.
  h.advance(450);
  EXPECT_EQ(native().scheduled_notifications().size(), 4u);
  lib->register_notifications();  // cancels the slots still waiting
  h.advance(2000);
  // The six slots that were still waiting would have added to these ten if they had not been
  // cancelled.
  EXPECT_EQ(native().scheduled_notifications().size(), 10u);

  app->session["notifications"] = false;
  // The session switch is read at each call, so turning it off stops both the series and single
  // notifications in a library that is already initialized.
  EXPECT_FALSE(lib->register_notifications());
  EXPECT_FALSE(lib->set_notification({{"text", "x"}, {"delay", 5}}));
}

TEST_F(NotificationsTest, AResumeAfterMoreThanHalfAnHourReschedules) {
  make().init();
  h.frames(1);
  auto ext = h.rt().extensions().load(kNotificationsExtension);
  // Each scheduling begins by cancelling everything, so the number of these calls tells whether
  // the series was set again.
  const auto cancels = [&] { return ext->calls_of("cancel_all").size(); };
  const size_t after_init = cancels();
  // The limit is exclusive: exactly 1800 s away keeps the series, one second more sets it again.
  for (const auto& [away, reschedules] : std::vector<std::pair<int, bool>>{{1800, false}, {1801, true}}) {
    const size_t before = cancels();
    h.rt().post_system_event("applicationSuspend");
    // Moves the wall clock alone, so no timer or frame runs during the absence, as with a
    // suspended app.
    h.rt().clock().set_epoch_seconds(h.rt().clock().epoch_seconds() + away);
    h.rt().post_system_event("applicationResume");
    EXPECT_EQ(cancels() - before, reschedules ? 1u : 0u) << away;
  }
  EXPECT_EQ(cancels(), after_init + 1);
  // The due times are measured from the moved clock. A series left from init() would be closer
  // than these slots.
  EXPECT_EQ(delays(), slots(10));  // counted from the resume
}

struct Android33 : NotificationsTest {
  // A full minute has passed before each test begins, which satisfies the gate on running time.
  Android33() : NotificationsTest(on_device("android-phone-33")) { h.advance(60000); }
};

TEST_F(Android33, TheRequestWaitsForItsGates) {
  // Each entry closes a single gate. The numbers lie just beyond the 60 seconds that have passed:
  // 120 s since the first start, 61 s of running.
  const struct {
    const char* name;
    std::function<void(App&, pf::test::Harness&)> setup;
  } refused[] = {
      {"first-open delay", [](App& a, pf::test::Harness&) { a.tovira_settings["fo_delay_notification"] = 120; }},
      {"running time", [](App& a, pf::test::Harness&) { a.tovira_settings["notifications_request_min_seconds_running"] = 61; }},
      {"rate dialog or daily bonus", [](App& a, pf::test::Harness&) { a.notifications_init_blocked = true; }},
  };
  for (const auto& c : refused) {
    // A fresh app for each case, so that neither settings nor an earlier request carry over from
    // the last one.
    AppFixture f(on_device("android-phone-33"));
    f.app->session = {{"notifications", true}, {"first_run", f.h.rt().clock().epoch_seconds()}};
    // Satisfies the default running time, so the refusal below can come only from the gate under
    // test.
    f.h.advance(60000);
    c.setup(*f.app, f.h);
    LibNotification l(*f.app);
    EXPECT_FALSE(l.init()) << c.name;
    EXPECT_TRUE(f.h.logged("WARNING: permission request denied")) << c.name;
    EXPECT_TRUE(f.h.rt().native().permission_requests().empty()) << c.name;
    EXPECT_FALSE(f.app->notifications_init_blocked) << c.name;  // cleared, so the next init may ask
    // A request the player asked for passes every gate.
    l.init({.user_initiated = true});
    // The refused call made no request, so the single one counted is the player's.
    EXPECT_EQ(f.h.rt().native().permission_requests().size(), 1u) << c.name;
  }
}

TEST_F(Android33, NotBeforeSixtySecondsOfRunning) {
  // The fixture's own app has already run for a minute, so this test needs one that starts from
  // zero.
  AppFixture f(on_device("android-phone-33"));
  f.app->session = {{"notifications", true}, {"first_run", f.h.rt().clock().epoch_seconds()}};
  LibNotification l(*f.app);
  f.h.advance(59000);
  l.init();
  EXPECT_TRUE(f.h.rt().native().permission_requests().empty());
  // 59000 + 1000 ms is exactly the minimum, which already counts as enough.
  f.h.advance(1000);
  l.init();
  EXPECT_EQ(f.h.rt().native().permission_requests().size(), 1u);
}

TEST_F(Android33, GrantedThePermissionTheSeriesIsScheduled) {
  EXPECT_FALSE(make().check_android_permission());
  // init() returns false because it has only asked: the answer arrives on a later frame and
  // finishes the work.
  EXPECT_FALSE(lib->init());
  ASSERT_EQ(native().permission_requests().size(), 1u);
  const auto& r = native().permission_requests()[0];
  EXPECT_EQ(r.permissions, std::vector<std::string>{kNotificationPermission});
  EXPECT_EQ(r.urgency, "Low");
  // Holding the switch off is also what keeps the second init() below from asking again.
  EXPECT_EQ(app->session["notifications"], false);  // while the request is open
  EXPECT_EQ(app->session["notifications_was_requested"], true);
  EXPECT_TRUE(requested("notifications_requested"));
  EXPECT_FALSE(lib->init());  // asks nothing more meanwhile
  EXPECT_EQ(native().permission_requests().size(), 1u);

  // Gives the answer time to arrive and the series time to be scheduled on the frame after it.
  h.frames(2);
  EXPECT_TRUE(lib->initialized());
  // Read from the file and not from memory: the granted state has to last until the next start.
  EXPECT_EQ(app->utils->loadTable("session.dat")["notifications"], true);
  EXPECT_TRUE(requested("notifications_permission"));
  const auto e = events("lib_notification_event").at(0);
  EXPECT_EQ(e["has_permission"], true);
  // The event passes on the platform's own permission event as well, for listeners that need more
  // than the yes or no.
  EXPECT_EQ(e["raw_event"]["name"], "permission");
  EXPECT_EQ(delays(), slots(10));
}

TEST_F(Android33, DeniedNothingIsScheduledAndNeverAskAgainExplains) {
  for (bool never_ask : {false, true}) {
    AppFixture f(on_device("android-phone-33"));
    f.app->session = {{"notifications", true}, {"first_run", f.h.rt().clock().epoch_seconds()}};
    f.h.advance(60000);
    // Set before init(), because the answer is taken from here once the request is made.
    f.h.rt().native().set_permission_answer(kNotificationPermission, {.granted = false, .never_ask_again = never_ask});
    LibNotification l(*f.app);
    l.init();
    f.h.frames(3);
    EXPECT_FALSE(l.initialized());
    // The refusal is saved, unlike the state while the request was open, which tells nothing about
    // the answer.
    EXPECT_EQ(f.app->utils->loadTable("session.dat")["notifications"], false);
    EXPECT_EQ(f.events("lib_notification_event").at(0)["has_permission"], false);
    EXPECT_TRUE(f.h.rt().native().scheduled_notifications().empty());
    // A plain refusal stays silent. Only when the system will not ask again does the player get an
    // alert.
    ASSERT_EQ(f.h.rt().native().alerts().size(), never_ask ? 1u : 0u);
    if (never_ask) {
      EXPECT_EQ(f.h.rt().native().alerts()[0].title, "Notifications permission required");
    }
    // At most once per run: the switch stays off until the next start.
    f.h.advance(1000);
    l.init();
    EXPECT_EQ(f.h.rt().native().permission_requests().size(), 1u);
    EXPECT_TRUE(f.h.logged("Local notifications disabled."));
  }
}

TEST_F(Android33, ThePhoneOfAPI32NeedsNoPermission) {
  // Set before the library is built. The rest of the profile stays that of an Android 33 phone, so
  // the level alone decides.
  native().device().api_level = 32;
  EXPECT_TRUE(make().check_android_permission());
  EXPECT_TRUE(lib->init());
  EXPECT_TRUE(native().permission_requests().empty());
}

struct OnIos : NotificationsTest {
  OnIos() : NotificationsTest(on_device("iphone"), {.targetPlatform = "itunes"}) {}
};

TEST_F(OnIos, TheFirstRunWaitsThreeMinutesThenTheServiceSchedules) {
  native().set_badge(3);
  EXPECT_FALSE(make().init());  // starts the wait
  // One second short of the three minutes; the next step makes exactly 180000 ms, which is enough.
  h.advance(179000);
  EXPECT_FALSE(lib->init());
  h.advance(1000);
  EXPECT_TRUE(lib->init());
  EXPECT_TRUE(lib->has_ios_route());
  EXPECT_EQ(native().badge(), 0);
  // This saved flag is what spares later runs the wait.
  EXPECT_EQ(app->utils->loadTable("session.dat")["notifications_alert_shown"], true);
  h.advance(900);
  EXPECT_TRUE(native().scheduled_notifications().empty());  // 1000 ms after completing
  // 1100 ms after completion in all. The delays still match the slots, since the 100 ms since
  // scheduling disappear in the rounding.
  h.advance(200);
  EXPECT_EQ(delays(), slots(10));
  const Json& record = native().scheduled_notifications()[0].record;  // the whole entry
  EXPECT_EQ(record["badge"], 1);
  EXPECT_EQ(record["custom"]["msg"], "bar");

  // Later runs do not wait again.
  lib = std::make_unique<LibNotification>(*app);
  // A new library on the same session stands in for a later run.
  EXPECT_TRUE(lib->init());
  EXPECT_EQ(lib->set_notification({{"text", "x"}, {"delay", 5}}), nullptr);  // not on this route
}

TEST_F(OnIos, TheWaitDoesNotStartWhileBlocked) {
  app->notifications_init_blocked = true;
  make().init();
  // A blocked call clears the block and does nothing else, so the next call is free to start.
  EXPECT_FALSE(app->notifications_init_blocked);
  h.advance(180000);
  // Had the blocked call started the wait, the 180 seconds just passed would have completed it and
  // this would be true.
  EXPECT_FALSE(lib->init());  // the wait started only now
}

struct InSimulator : NotificationsTest {
  InSimulator() : NotificationsTest(on_device("simulator")) {}
};

TEST_F(InSimulator, TheDrawsRunAndNothingIsScheduled) {
  EXPECT_TRUE(make().init());
  h.frames(1);
  EXPECT_FALSE(lib->has_android_route());
  EXPECT_TRUE(native().scheduled_notifications().empty());
  // The log shows that the texts were drawn up to the last slot, 7 * 86400 = 604800 s, although
  // nothing reached the system.
  EXPECT_TRUE(h.logged("slot 10 (604800 s)"));
  EXPECT_EQ(lib->set_notification({{"text", "x"}, {"delay", 5}}), nullptr);
  lib->clear_notifications(1);
  EXPECT_TRUE(h.logged("Native lib not available"));
}

// The partner build follows the device language: a language choice
// reschedules the series in that language.
struct WithLanguages : NotificationsTest {
  WithLanguages() : NotificationsTest({}, {.targetPlatform = "solvaranto"}) {
    // The languages have to be in place and linked before the library is built, because the texts
    // are looked up when the series is scheduled. Language 1 gives the same texts as the built-in
    // entries.
    app->lib_languages = std::make_unique<Languages>(*app);
    app->lib_languages->link_to_utils();
    app->lib_languages->set_language(1);
  }
};

TEST_F(WithLanguages, ALanguageChoiceReschedulesInThatLanguage) {
  make().init();
  ASSERT_TRUE(lib->has_android_route());  // the premium build
  h.frames(1);
  auto t = texts();
  EXPECT_EQ(std::count(t.begin(), t.end(), builtin_texts()[0]), 1);
  app->lib_languages->set_language(3);  // French
  // Read without another frame: the choice itself replaces the series at once.
  t = texts();
  ASSERT_EQ(t.size(), 10u);
  // get_text() counts from 1, so its entry 1 is the built-in text with index 0.
  const std::string french = app->lib_languages->get_text(1, "notifications").first;
  // If the two texts were equal, the counts below would prove nothing.
  EXPECT_NE(french, builtin_texts()[0]);
  EXPECT_EQ(std::count(t.begin(), t.end(), french), 1);
  EXPECT_EQ(std::count(t.begin(), t.end(), builtin_texts()[0]), 0);
}

TEST_F(WithLanguages, AMissingTranslationKeepsTheEnglishText) {
  Json table = {{"notifications", Json::array()}};
  // Entry 2 has an empty translation and entry 5 loses its text altogether; both must fall back in
  // the same way. The others are "t0", "t1" and so on.
  for (int i = 0; i < 10; ++i) table["notifications"].push_back({{"text", i == 2 ? "" : "t" + std::to_string(i)}});
  table["notifications"][5].erase("text");
  app->utils->link_languages(nullptr);  // the language table alone
  app->curr_lang = &table;
  make().init();
  h.frames(1);
  const auto t = texts();
  for (const auto& english : {builtin_texts()[2], builtin_texts()[5]})
    EXPECT_EQ(std::count(t.begin(), t.end(), english), 1) << english;
  EXPECT_EQ(std::count(t.begin(), t.end(), ""), 0);
  EXPECT_EQ(std::count(t.begin(), t.end(), "t0"), 1);
  // The table is local to this test while the app lives on in the fixture, so the pointer must not
  // outlast it.
  app->curr_lang = nullptr;
}

}  // namespace
}  // namespace duster::test
