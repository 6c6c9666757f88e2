// Analytics through the utilities: what reaches the analytics stand-ins and
// the bus, with ads (and so analytics) on and off.
#include "core/analytics_standins.h"
#include "platform/extensions/extensions.h"
#include "platform/native/native.h"
#include "core_fixture.h"

namespace duster {
namespace {

using pf::Json;

class AnalyticsTest : public CoreTest {
 protected:
  App& start(const std::string& store) {
    AppOptions o;
    o.targetPlatform = store;
    boot(o);
    rt->bus().set_recording(true);
    app->utils->init_google_analytics();
    app->utils->init_firebase_analytics();
    return *app;
  }
  // The calls made on an analytics stand-in, as {"op", "args"} records.
  std::vector<Json> calls(const char* name) {
    std::vector<Json> out;
    // The calls live on the extension, which belongs to the runtime and not to the app, so a
    // second start() does not clear them.
    for (const auto& c : rt->extensions().load(name)->calls()) out.push_back({{"op", c.operation}, {"args", c.args}});
    return out;
  }
  std::vector<Json> firebase() { return calls(kFirebaseAnalytics); }
  std::vector<Json> analytics_events() {
    std::vector<Json> out;
    for (const auto& e : rt->bus().recorded())
      if (e["name"] == "analytics_event") out.push_back(e);
    return out;
  }
};

TEST_F(AnalyticsTest, ServicesStartOnlyWhereTheSettingsSayAndOutsideTheSimulator) {
  start("play");
  EXPECT_EQ(firebase().size(), 2u);  // init, SetDebugMode
  EXPECT_EQ(firebase()[1], (Json{{"op", "SetDebugMode"}, {"args", {false}}}));
  EXPECT_TRUE(calls(kGoogleAnalytics).empty());  // google_analytics is off everywhere

  AppOptions o;
  o.targetPlatform = "play";
  // Set before boot() so the new app already sees a simulator. It goes back to "device" before the
  // next start, which leaves the store as the one reason for Firebase to stay off there.
  rt->native().device().environment = "simulator";
  boot(o);
  EXPECT_FALSE(app->utils->init_firebase_analytics());
  rt->native().device().environment = "device";
  start("windows");  // Firebase on, but no ads: nothing starts
  EXPECT_FALSE(app->utils->init_firebase_analytics());
  EXPECT_EQ(firebase().size(), 2u);  // still the two calls of the first start
}

// Runs one table of events twice, first with ads and then without, and checks both receivers of
// each event.
TEST_F(AnalyticsTest, LogEventCases) {
  const std::string key50(50, 'k');
  // The key is 39 + 2 = 41 bytes. A plain cut at 40 would keep half of the é, so the whole
  // character goes and 39 bytes remain. The text below works the same way: 99 + 4 = 103 bytes, cut
  // to 99 and not to 100.
  const std::string key_e = std::string(39, 'k') + "\xC3\xA9";      // é straddles byte 40
  const std::string text_fox = std::string(99, 't') + "\xF0\x9F\xA6\x8A";  // the fox straddles byte 100
  struct Case {
    const char* what;
    std::string category;
    Json params, value;
    bool sent;
    Json firebase_call;  // null: none
  };
  // A plain value becomes a record with one field, holding the value or "not_set". The category
  // "errors" turns into LogError, with the two texts joined by a space. A field that is itself a
  // record with "value" and "kind" switches the operation to LogEvent_typed. Numbers and booleans
  // keep their type, and a line break in a text becomes a space.
  const std::vector<Case> cases = {
      {"plain value", "finish_minigame", "bedroom", nullptr, true,
       {{"op", "LogEvent"}, {"args", {"finish_minigame", {{"bedroom", "not_set"}}}}}},
      {"plain value with value", "button_touched", "menu", "button_play", true,
       {{"op", "LogEvent"}, {"args", {"button_touched", {{"menu", "button_play"}}}}}},
      {"error alone", "errors", "errorMessage: x", nullptr, true, {{"op", "LogError"}, {"args", {"errorMessage: x"}}}},
      {"error with trace", "errors", "errorMessage: x", "stackTrace: y", true,
       {{"op", "LogError"}, {"args", {"errorMessage: x stackTrace: y"}}}},
      {"record cut and kept", "buy_sticker",
       {{key50, std::string(150, 'v')}, {"coins", 7}, {"owned", true}, {"line", "a\nb"}, {key_e, text_fox}},
       nullptr, true,
       {{"op", "LogEvent"},
        {"args",
         {"buy_sticker",
          {{std::string(40, 'k'), std::string(100, 'v')}, {"coins", 7}, {"owned", true}, {"line", "a b"},
           {std::string(39, 'k'), std::string(99, 't')}}}}}},
      {"typed values", "ad_event", {{"revenue", {{"value", 0.5}, {"kind", "double"}}}, {"network", "x"}}, nullptr,
       true,
       {{"op", "LogEvent_typed"},
        {"args", {"ad_event", {{"revenue", {{"value", 0.5}, {"kind", "double"}}}, {"network", "x"}}}}}},
      {"no category", "", "x", nullptr, false, nullptr},
      {"no params", "scene", nullptr, nullptr, false, nullptr},
  };
  for (bool ads : {true, false}) {
    start(ads ? "play" : "amazon");
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (ads ? " (ads)" : " (no ads)"));
      const size_t calls = firebase().size(), events = analytics_events().size();
      EXPECT_EQ(app->utils->logEvent(c.category, c.params, c.value), ads && c.sent);
      if (!ads || !c.sent) {
        EXPECT_EQ(firebase().size(), calls);
        EXPECT_EQ(analytics_events().size(), events);
        continue;
      }
      ASSERT_EQ(firebase().size(), calls + 1);
      EXPECT_EQ(firebase().back(), c.firebase_call);
      ASSERT_EQ(analytics_events().size(), events + 1);
      // The bus gets the parameters as the caller gave them: long keys and texts are not cut here,
      // a plain value is not made into a record, and the separate value is not passed on.
      EXPECT_EQ(analytics_events().back(),
                (Json{{"name", "analytics_event"}, {"log_name", c.category}, {"log_params", c.params}}));
    }
  }
}

TEST_F(AnalyticsTest, ScreensAndTheLogFile) {
  start("play");
  EXPECT_TRUE(app->utils->logScreen("game_town"));
  EXPECT_FALSE(app->utils->logScreen(""));
  // Still the call for "game_town", so the empty name above added nothing after it.
  EXPECT_EQ(firebase().back(), (Json{{"op", "LogScreen"}, {"args", {"game_town"}}}));
  EXPECT_EQ(analytics_events().back(),
            (Json{{"name", "analytics_event"}, {"log_name", "screen_view"}, {"log_params", {{"screen_name", "game_town"}}}}));
  const std::string log = read(kAnalyticsLog);
  // The text is searched as written, so this relies on "operation" following "extension" directly,
  // with no spaces between them.
  EXPECT_NE(log.find(R"("extension":"plugin.firebaseAnalytics","operation":"LogScreen")"), std::string::npos) << log;

  start("solvaranto");
  const size_t events = analytics_events().size();
  EXPECT_FALSE(app->utils->logScreen("menu"));
  EXPECT_EQ(analytics_events().size(), events);
}

}  // namespace
}  // namespace duster

namespace duster {
namespace {

// A release run's long play: the log on disk and the calls in memory stay
// bounded; a debug run (and every test) keeps all of them.
TEST(AnalyticsBounds, ALongReleaseRunStaysBoundedADebugRunKeepsEverything) {
  for (bool keep_all : {false, true}) {
    SCOPED_TRACE(keep_all ? "debug run" : "release run");
    // Each run has its own harness, so the release run leaves no files or calls behind for the
    // debug run. It is declared before the app because the app uses its runtime and has to be
    // destroyed first.
    pf::test::Harness h;
    App app(h.rt(), {.targetPlatform = "play", .keep_all_analytics = keep_all});
    app.make_utils();
    ASSERT_TRUE(app.utils->init_firebase_analytics());
    const int events = 6000;  // about 1 MB of log lines
    // The number in the value makes each event distinct, so the newest one can be found in the log
    // afterwards.
    for (int i = 0; i < events; ++i)
      app.utils->logEvent("button_touched", "game_town", "button_" + std::to_string(i));
    auto& storage = h.rt().storage();
    const size_t now = storage.read(kAnalyticsLog).value_or("").size();
    const size_t old = storage.read(kAnalyticsLogOld).value_or("").size();
    const auto firebase = h.rt().extensions().load(kFirebaseAnalytics);
    if (keep_all) {
      // The two extra calls are init and SetDebugMode, as at any start of Firebase: 6000 + 2 =
      // 6002.
      EXPECT_EQ(firebase->calls().size(), size_t(events) + 2);
      EXPECT_EQ(old, 0u);
      // Shows that the run is long enough to matter: the same events would break the release limit
      // if nothing rolled over.
      EXPECT_GT(now, AnalyticsLimits{}.max_log_bytes);
      continue;
    }
    EXPECT_LE(firebase->calls().size(), AnalyticsLimits{}.max_calls);
    EXPECT_LE(now, AnalyticsLimits{}.max_log_bytes);
    EXPECT_GT(old, AnalyticsLimits{}.max_log_bytes / 2);  // it rolled over...
    EXPECT_LE(old, AnalyticsLimits{}.max_log_bytes);
    // ...and the newest call is the last line of the current log.
    const std::string log = *storage.read(kAnalyticsLog);
    // With 6000 events the last is "button_5999". Together with the closing line break below, this
    // shows that the newest line was written whole after the roll-over.
    EXPECT_NE(log.rfind("button_" + std::to_string(events - 1)), std::string::npos);
    EXPECT_EQ(log.back(), '\n');
  }
}

}  // namespace
}  // namespace duster
