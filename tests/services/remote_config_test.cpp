// The remote configuration against a loopback configuration server: what
// each answer writes into the settings and what the event carries.
#include "services/remote_config/lib_remote_config.h"

#include "platform/native/native.h"
#include "platform/widget/button.h"
#include "tests/services/services_fixture.h"

namespace duster::test {
namespace {

// The server outlives the app, whose connections it would otherwise wait
// out when it stops.
struct ConfigServer {
  MakerServer server{"/c/tovira_rc.php"};
};

// Bases are built left to right and destroyed in reverse, so listing ConfigServer first makes its
// server go last. The constructor body runs after all of them, when both the app and the server's
// port exist.
struct RemoteConfigTest : ConfigServer, AppFixture, ::testing::Test {
  RemoteConfigTest() {
    // host() strips the scheme, so the URL is joined from these two settings; the loopback server
    // speaks plain HTTP.
    app->tovira_settings["network_mode"] = "http://";
    app->tovira_settings["remote_config_host"] = server.host();
  }
  // Fetches with a fresh object and waits for its event.
  Json fetch() {
    // The object lives only for this call, and destroying it cancels its request, so the wait has
    // to happen in here.
    auto config = new_config(*app);
    // Counted before the request, so that an event from an earlier fetch in the same test cannot
    // end the wait.
    const size_t before = events("remote_config_event").size();
    config->get_config();
    pump([&] { return events("remote_config_event").size() > before; });
    auto all = events("remote_config_event");
    // pump gives up after 400 rounds; a null Json then stands for "no event came".
    return all.size() > before ? all.back() : Json();
  }
  // A reference to the live settings. Indexing a missing key with [] inserts a null, so tests of
  // absence use contains() instead.
  Json& s() { return app->tovira_settings; }
};

TEST_F(RemoteConfigTest, AnAnswerSetsEveryKeyBeforeTheEventGoesOut) {
  server.answer(200, R"({"success":1,"rd":"1","mg":1,"xp":"1","fod_not":"90","fod_ban":30,"fod_int":45.5,"extra":"x"})");
  Json seen_in_listener;
  // The listener copies the setting while the event is being dispatched. Had the settings been
  // written afterwards, it would not have seen 90.
  h.rt().bus().add("remote_config_event", [&](const Json&) {
    seen_in_listener = s()["fo_delay_notification"];
    return false;
  });
  const Json e = fetch();
  ASSERT_EQ(e.value("status", ""), "refresh");
  EXPECT_EQ(seen_in_listener, 90);
  EXPECT_EQ(s()["rateDialog"], true);
  EXPECT_EQ(s()["more_tovira_games"], true);
  EXPECT_EQ(s()["show_crosspromo_icon"], true);
  EXPECT_EQ(s()["fo_delay_banner"], 30);
  EXPECT_EQ(s()["fo_delay_interstitial"], 45.5);
  // The event repeats the converted values, not the raw ones: "rd":"1" arrives as true and
  // "fod_not":"90" as the number 90.
  for (const char* key : {"rateDialog", "more_tovira_games", "show_crosspromo_icon", "fo_delay_notification",
                          "fo_delay_banner", "fo_delay_interstitial"})
    EXPECT_EQ(e[key], s()[key]) << key;
  // The answer itself travels under "response", including keys that map to no setting.
  EXPECT_EQ(e["response"]["extra"], "x");

  // The query names the app, the store, both versions and the build.
  const auto& dev = h.rt().native().device();
  ASSERT_EQ(server.targets().size(), 1u);
  // "as" is 0 here because the fixture's session is an empty object; with "coppa" set to false it
  // becomes 1, as ModesAndTheirEndpoints checks.
  EXPECT_EQ(server.targets()[0],
            "/c/tovira_rc.php?a=dusterlings&s=play&v=1.40&vs=" + dev.app_version + "&b=" + dev.build + "&as=0");
}

TEST_F(RemoteConfigTest, OnlySuccessSetsTheDelaysToZeroAndLeavesTheSwitches) {
  s()["fo_delay_banner"] = 12;  // a delay that had a value keeps it
  server.answer(200, R"({"success":true})");
  const Json e = fetch();
  ASSERT_EQ(e.value("status", ""), "refresh");
  EXPECT_EQ(s()["fo_delay_notification"], 0);
  EXPECT_EQ(s()["fo_delay_interstitial"], 0);
  EXPECT_EQ(s()["fo_delay_banner"], 12);
  // The event reports the setting in force, even though the answer did not mention it.
  EXPECT_EQ(e["fo_delay_banner"], 12);
  EXPECT_EQ(e["rateDialog"], false);  // built in
  // A switch with neither an answer nor an existing setting is left out of the event altogether,
  // not sent as false.
  EXPECT_FALSE(e.contains("more_tovira_games"));
  EXPECT_FALSE(e.contains("show_crosspromo_icon"));
  EXPECT_FALSE(s().contains("show_crosspromo_icon"));
}

TEST_F(RemoteConfigTest, UnusableAnswersAndHttpErrorsWriteNothing) {
  const Json before = s();
  // Most bodies carry "rd":"1", so an answer wrongly accepted would turn rateDialog on and show up
  // in the final comparison. The 404 row has a perfectly good body: the status code alone rejects
  // it.
  const struct {
    int status;
    const char* body;
    const char* info;
  } cases[] = {
      {200, R"({"success":false,"rd":"1"})", "unsuccessful config response"},
      {200, R"({"success":null,"rd":"1"})", "unsuccessful config response"},
      {200, R"({"rd":"1"})", "unsuccessful config response"},
      {200, R"(["success"])", "unsuccessful config response"},
      {200, "<html>maintenance</html>", "unsuccessful config response"},
      {200, R"({"success":1,"rd":)", "unsuccessful config response"},
      {404, R"({"success":1,"rd":"1"})", "bad response code: 404"},
      {500, "", "bad response code: 500"},
  };
  for (const auto& c : cases) {
    server.answer(c.status, c.body);
    const Json e = fetch();
    EXPECT_EQ(e.value("status", ""), "error") << c.body;
    EXPECT_EQ(e.value("info", ""), c.info) << c.body;
    EXPECT_FALSE(e.contains("response"));
  }
  // One comparison after the loop is enough, since the settings are shared by all rows and any
  // write would still be there.
  EXPECT_EQ(s(), before);
}

TEST_F(RemoteConfigTest, ATimeOutIsAnErrorAndAGoneObjectSaysNothing) {
  server.hang();
  auto config = new_config(*app);
  config->get_config();
  auto second = new_config(*app);
  second->get_config();
  // Non-zero while a request is in flight; it returns to 0 once the request has ended.
  EXPECT_NE(second->download_request, 0u);
  second.reset();  // cancelled with the object
  // This moves the virtual clock, not real time. At 29000 nothing has been reported; 1001 more
  // makes 30001, past the limit.
  h.rt().step(29000);
  EXPECT_TRUE(events("remote_config_event").empty());
  h.rt().step(1001);
  const auto all = events("remote_config_event");
  // Two requests were started, but only the surviving object reports.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["status"], "error");
  EXPECT_EQ(all[0]["info"], "timed out");
  EXPECT_EQ(config->download_request, 0u);
}

TEST_F(RemoteConfigTest, ARefusedConnectionReportsThePlatformsError) {
  pf::test::RefusingPort port;
  const std::string url = port.url();  // http://127.0.0.1:N/x.png
  s()["remote_config_host"] = url.substr(7, url.find('/', 7) - 7);
  const Json e = fetch();
  EXPECT_EQ(e.value("status", ""), "error");
  EXPECT_FALSE(e.value("info", "").empty());
}

// The mapping itself, value by value.
TEST_F(RemoteConfigTest, ValuesOfEachKindAndTheirFallbacks) {
  // A switch is on only for a numeric one or the string "1"; other scalars turn it off, while
  // objects and arrays leave it alone. A delay accepts numbers and numeric strings, spaces
  // included; negative, huge or unreadable values give the default, which is 0 here.
  const struct {
    Json answer;
    const char* setting;
    Json expected;  // null: unchanged (absent here)
  } cases[] = {
      {{{"xp", 1}}, "show_crosspromo_icon", true},
      {{{"xp", "1"}}, "show_crosspromo_icon", true},
      {{{"xp", 1.0}}, "show_crosspromo_icon", true},
      {{{"xp", "0"}}, "show_crosspromo_icon", false},
      {{{"xp", 0}}, "show_crosspromo_icon", false},
      {{{"xp", 2}}, "show_crosspromo_icon", false},
      {{{"xp", "true"}}, "show_crosspromo_icon", false},
      {{{"xp", true}}, "show_crosspromo_icon", false},
      {{{"xp", {{"on", 1}}}}, "show_crosspromo_icon", nullptr},  // wrong type: built-in kept
      {{{"xp", {1}}}, "show_crosspromo_icon", nullptr},
      {{{"fod_int", "90"}}, "fo_delay_interstitial", 90},
      {{{"fod_int", " 90 "}}, "fo_delay_interstitial", 90},
      {{{"fod_int", "soon"}}, "fo_delay_interstitial", 0},
      {{{"fod_int", true}}, "fo_delay_interstitial", 0},
      {{{"fod_int", {{"s", 5}}}}, "fo_delay_interstitial", 0},
      {{{"fod_int", 1e300}}, "fo_delay_interstitial", 0},  // huge: the default
      {{{"fod_int", "1e999"}}, "fo_delay_interstitial", 0},
      {{{"fod_int", -30}}, "fo_delay_interstitial", 0},
      {{{"fod_int", nullptr}}, "fo_delay_interstitial", 0},  // null: as if absent
  };
  for (const auto& c : cases) {
    // Each row starts without the setting. Otherwise a value left by the row before would hide
    // whether this one wrote anything.
    s().erase(c.setting);
    auto config = new_config(*app);
    Json answer = c.answer;
    answer["success"] = 1;
    // Called directly, without the network: the event is already recorded when it returns, so
    // back() is this row's.
    config->parse_config(answer);
    const Json e = events("remote_config_event").back();
    ASSERT_EQ(e["status"], "refresh") << c.answer.dump();
    if (c.expected.is_null()) {
      EXPECT_FALSE(s().contains(c.setting)) << c.answer.dump();
      EXPECT_FALSE(e.contains(c.setting)) << c.answer.dump();
    } else {
      EXPECT_EQ(s()[c.setting], c.expected) << c.answer.dump();
      EXPECT_EQ(e[c.setting], c.expected) << c.answer.dump();
    }
  }
  EXPECT_TRUE(h.logged("bad value for fod_int"));

  // A number that does not read falls back to the "_default_value" setting.
  s()["fo_delay_interstitial_default_value"] = 15;
  // The last row left the delay at 0, so 15 also shows that an unreadable value overwrites an
  // existing setting, whereas a missing key keeps it.
  new_config(*app)->parse_config({{"success", 1}, {"fod_int", "soon"}});
  EXPECT_EQ(s()["fo_delay_interstitial"], 15);
}

TEST_F(RemoteConfigTest, ExcludedKeysAreNeitherWrittenNorSent) {
  auto config = new_config(*app);
  // Exclusion goes by the name of the setting, not by the answer's key: "fo_delay_banner" blocks
  // "fod_ban".
  config->exclude_settings = {"fo_delay_banner", "show_crosspromo_icon"};
  config->parse_config({{"success", 1}, {"xp", "1"}, {"fod_ban", 5}, {"fod_int", 7}});
  const Json e = events("remote_config_event").back();
  EXPECT_FALSE(s().contains("fo_delay_banner"));
  EXPECT_FALSE(s().contains("show_crosspromo_icon"));
  EXPECT_FALSE(e.contains("fo_delay_banner"));
  EXPECT_EQ(e["fo_delay_interstitial"], 7);

  config->parse_config(Json::array());
  EXPECT_EQ(events("remote_config_event").back()["info"], "parse_config: bad config data");
  // A payload never replaces the event's own name and status.
  config->notify("refresh", {{"name", "other"}, {"status", "error"}, {"x", 1}});
  // This covers the name too: had "other" replaced it, events() would skip the event and back()
  // would be the earlier error.
  const Json last = events("remote_config_event").back();
  EXPECT_EQ(last["status"], "refresh");
  EXPECT_EQ(last["x"], 1);
}

TEST_F(RemoteConfigTest, ModesAndTheirEndpoints) {
  auto config = new_config(*app);
  app->session["coppa"] = false;
  EXPECT_EQ(config->get_url()->substr(0, 7 + server.host().size()), "http://" + server.host());
  EXPECT_NE(config->get_url()->find("&as=1"), std::string::npos);
  config->set_mode("local");
  EXPECT_EQ(config->mode, "remote");  // only debug builds
  s()["debug"] = true;
  config->set_mode("local");
  EXPECT_EQ(config->mode, "local");
  EXPECT_EQ(config->get_url()->rfind("http://192.168.1.20/c/tovira_rc.php?a=", 0), 0u);
  // Assigned directly, past set_mode's check, to reach a mode that has no endpoint.
  config->mode = "other";
  EXPECT_FALSE(config->get_url());
  config->get_config();
  EXPECT_TRUE(h.logged("get_config: missing url"));
  EXPECT_EQ(config->download_request, 0u);
}

// The debug panel drives a configuration object of its own: the mode
// button toggles it (only a debug build takes "local") and relabels itself,
// and "Get config" fetches from the mode's endpoint.
TEST_F(RemoteConfigTest, DebugPanelTogglesAndFetchesWithItsOwnObject) {
  s()["debug"] = true;
  s()["remote_config_local_host"] = server.host();
  // The .invalid domain never resolves, so a "refresh" can only have come through the local host.
  s()["remote_config_host"] = "remote.invalid";  // only the local mode reaches the server
  server.answer(200, R"({"success":1,"xp":"1"})");
  auto panel = remote_config_test(*app, 10, 20);
  // Read afresh on each call, in child order: index 0 is the fetch button, index 1 the mode
  // button.
  auto labels = [&] {
    std::vector<std::string> out;
    for (const auto& c : panel->children())
      if (auto b = std::dynamic_pointer_cast<pf::ImageButton>(c))
        for (const auto& t : b->children())
          if (auto text = std::dynamic_pointer_cast<pf::TextNode>(t)) out.push_back(text->text());
    return out;
  };
  EXPECT_EQ(labels(), (std::vector<std::string>{"Get config", "Mode: remote"}));
  // The panel stands at (10, 20), so (75, 45) inside it is (85, 65) on screen.
  h.tap(85, 65);  // the mode button, centred at (75, 45) of the panel
  EXPECT_EQ(labels()[1], "Mode: local");
  h.tap(85, 35);  // "Get config"
  pump([&] { return !events("remote_config_event").empty(); });
  // Exactly one request: switching the mode does not fetch by itself.
  ASSERT_EQ(server.targets().size(), 1u);
  EXPECT_EQ(events("remote_config_event").back()["status"], "refresh");
  h.tap(85, 65);
  EXPECT_EQ(labels()[1], "Mode: remote");
  s()["debug"] = false;
  // Without debug the switch to "local" is refused, and the label follows the actual mode rather
  // than the tap.
  h.tap(85, 65);
  EXPECT_EQ(labels()[1], "Mode: remote");
}

}  // namespace
}  // namespace duster::test
