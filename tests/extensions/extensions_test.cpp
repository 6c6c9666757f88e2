#include "platform/extensions/extensions.h"

#include <gtest/gtest.h>

#include "platform/runtime/runtime.h"
#include "platform/storage/storage.h"
#include "tests/storage/temp_dir.h"

namespace pf {
namespace {

struct ExtensionsTest : ::testing::Test {
  ExtensionsTest() { bus_events("AdmobEvent"); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.step(Clock::kFrameMs);
  }
  void bus_events(const std::string& name) {
    rt.bus().add(name, [this](const Json& e) {
      heard.push_back({e, rt.clock().now_ms()});
      return false;
    });
  }

  test::TempDir tmp;
  // Declared after tmp, whose path it takes, and so destroyed before the folder's guard is.
  Runtime rt{{.documents_dir = tmp.str(), .capture_log = true}};
  Extensions& host = rt.extensions();
  std::vector<std::pair<Json, double>> heard;
};

const Json kLoaded = {{"name", "AdmobEvent"}, {"provider", "admob"}, {"type", "interstitial"}, {"status", "loaded"}};

TEST_F(ExtensionsTest, AdExtensionAnswersALoadThroughABusEventAfterVirtualTime) {
  auto admob = host.add("plugin.tovira.lib_ads.admob");
  admob->offer("is_interstitial_loaded", false).emit("load_interstitial", kLoaded, 500);

  frames(3);
  auto ext = host.load("plugin.tovira.lib_ads.admob");
  ASSERT_TRUE(ext);
  const double asked_at = rt.clock().now_ms();
  EXPECT_TRUE(ext->call("load_interstitial", {"ca-app-pub-1/2"}).is_null());
  EXPECT_TRUE(heard.empty());  // not during the call

  frames(29);  // 483 ms later
  EXPECT_TRUE(heard.empty());
  // Frames last a sixtieth of a second, so the 30th after the call brings the clock to the 500 ms
  // asked for.
  frames(1);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, kLoaded);
  EXPECT_GE(heard[0].second, asked_at + 500);
  // Another second shows that the event is sent once and does not repeat.
  frames(60);
  EXPECT_EQ(heard.size(), 1u);

  EXPECT_EQ(ext->call("is_interstitial_loaded"), false);
  ASSERT_EQ(ext->calls().size(), 2u);
  EXPECT_EQ(ext->calls()[0].operation, "load_interstitial");
  EXPECT_EQ(ext->calls()[0].args, Json::array({"ca-app-pub-1/2"}));
  EXPECT_EQ(ext->calls()[0].time_ms, asked_at);
  EXPECT_EQ(ext->calls_of("is_interstitial_loaded").size(), 1u);
}

TEST_F(ExtensionsTest, AnswersDuringTheCallComeBeforeItReturns) {
  auto cmp = host.add("plugin.tovira.sfbx", std::vector<std::string>{"set_debug_mode"});
  cmp->offer("consent_given", true).reply("init", {{"result", "success"}}).emit("init", kLoaded);
  std::vector<std::string> order;
  rt.bus().add("AdmobEvent", [&](const Json&) {
    order.push_back("event");
    return false;
  });
  // Neither the reply nor the event was given a delay, so both arrive inside call(), in the order
  // they were scripted, and "returned" is noted last.
  cmp->call("init", {{{"app_key", "k"}}}, [&](const Json& answer) { order.push_back(answer.at("result").get<std::string>()); });
  order.push_back("returned");
  EXPECT_EQ(order, (std::vector<std::string>{"success", "event", "returned"}));
  EXPECT_EQ(cmp->call("consent_given"), true);
  EXPECT_TRUE(cmp->offers("set_debug_mode"));
  EXPECT_FALSE(cmp->offers("display_consent"));
  EXPECT_TRUE(cmp->call("display_consent", {true}).is_null());
  EXPECT_EQ(cmp->calls().back().operation, "display_consent");  // recorded all the same
  EXPECT_TRUE(rt.log().contains("plugin.tovira.sfbx does not offer display_consent"));
}

TEST_F(ExtensionsTest, ScriptedAnswersMayCallBackMoreThanOnceLater) {
  auto remote = host.add("plugin.firebaseAnalytics");
  int seen = 0;
  remote->script("fetch_remote_config", [&](const Json& args, const ExtensionCallback& cb) {
    ++seen;
    // A delay of -1 answers at once, inside the call, while 0 is queued. The queued answer runs
    // after the call has returned, so it holds copies of cb and args instead of references.
    host.later(-1, [cb] { cb("fetched"); });
    host.later(0, [cb, args] { cb(args); });
    return Json("started");
  });
  std::vector<Json> answers;
  EXPECT_EQ(remote->call("fetch_remote_config", {1}, [&](const Json& a) { answers.push_back(a); }), "started");
  EXPECT_EQ(answers, std::vector<Json>{"fetched"});
  rt.step(0);  // a 0 ms answer waits for the next frame
  EXPECT_EQ(answers, (std::vector<Json>{"fetched", Json::array({1})}));
  EXPECT_EQ(seen, 1);

  // Clearing drops the script but not the name: the operation is still offered and answers null.
  remote->clear("fetch_remote_config");
  EXPECT_TRUE(remote->offers("fetch_remote_config"));
  EXPECT_TRUE(remote->call("fetch_remote_config").is_null());
}

TEST_F(ExtensionsTest, HostKeepsStandInsByName) {
  EXPECT_EQ(host.load("plugin.tovira.singular"), nullptr);
  EXPECT_TRUE(rt.log().contains("no extension plugin.tovira.singular"));
  auto first = host.add("plugin.b");
  host.add("plugin.a");
  auto second = host.add("plugin.b");
  EXPECT_EQ(host.names(), (std::vector<std::string>{"plugin.a", "plugin.b"}));
  EXPECT_EQ(host.load("plugin.b"), second);
  EXPECT_NE(host.load("plugin.b"), first);
  host.remove("plugin.a");
  EXPECT_FALSE(host.has("plugin.a"));
}

TEST_F(ExtensionsTest, AppendingStandInWritesEachCallAsAJsonLine) {
  auto firebase = host.add<AppendingExtension>("plugin.firebaseAnalytics", rt.storage(),
                                               std::vector<std::string>{"init", "LogEvent"});
  frames(6);
  const double now = rt.clock().now_ms();
  firebase->call("init");
  // A text cut to a byte count can end inside a character.
  firebase->call("LogEvent", {"finish_minigame", {{"bedroom", std::string("caf\xc3", 4)}}});
  firebase->call("LogScreen", {"menu"});  // not offered: recorded, not sent

  const auto text = rt.storage().read("analytics.log");
  ASSERT_TRUE(text);
  std::vector<Json> lines;
  // Only text closed by a newline counts as a line, so an entry without one would fail the size
  // check below. Parsing throws on a malformed line.
  for (size_t start = 0, end; (end = text->find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(Json::parse(text->substr(start, end - start)));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (Json{{"time_ms", now}, {"extension", "plugin.firebaseAnalytics"}, {"operation", "init"},
                            {"args", Json::array()}}));
  EXPECT_EQ(lines[1]["operation"], "LogEvent");
  EXPECT_EQ(lines[1]["args"][0], "finish_minigame");
  // The lone byte C3 opens a two-byte UTF-8 character and is not valid JSON text by itself. The
  // line must still parse, but only the three whole letters are compared, which leaves open what
  // becomes of the cut byte.
  EXPECT_EQ(lines[1]["args"][1]["bedroom"].get<std::string>().substr(0, 3), "caf");
  EXPECT_EQ(firebase->calls().size(), 3u);
}

}  // namespace
}  // namespace pf
