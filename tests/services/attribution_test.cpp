// Attribution: the first open, the ad milestones and displays, forwarded
// analytics events and "singular.json" across restarts of the app.
#include "services/attribution/lib_singular.h"

#include "platform/data/json.h"
#include "platform/extensions/extensions.h"
#include "platform/storage/storage.h"
#include "tests/services/services_fixture.h"

namespace duster::test {
namespace {

// The module is a member and the app lives in a base class, so the module is destroyed before the
// app it refers to. The options parameter lets a derived fixture choose another device.
struct AttributionTest : AppFixture, ::testing::Test {
  std::unique_ptr<LibSingular> singular;
  explicit AttributionTest(pf::test::HarnessOptions o = {}) : AppFixture(o) {}
  // A start of the app: the module made and started as start-up does.
  void start() {
    // The old module is destroyed before the new one is built; assigning alone would have both
    // alive during construction. The harness stays, so storage and the recorded extension calls
    // carry over from one start to the next.
    singular.reset();
    singular = std::make_unique<LibSingular>(*app);
    singular->init();
  }
  std::shared_ptr<pf::Extension> ext() { return h.rt().extensions().load(kSingularExtension); }
  // Names of the events sent, oldest first.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (const auto& c : ext()->calls_of("log_event")) out.push_back(c.args[0]["name"]);
    return out;
  }
  // The event's data travels as JSON text inside the call's first argument, so it is parsed before
  // it is compared. An index past the last event throws.
  Json sent_data(size_t i) { return pf::parse_json(ext()->calls_of("log_event").at(i).args[0]["data"].get<std::string>()).value(); }
  // Sends an ad event over the bus, where the module listens, instead of calling the module
  // directly.
  void displayed(const std::string& event, const std::string& provider, const std::string& action = "displayed") {
    h.rt().bus().dispatch({{"name", event}, {"provider", provider}, {"action", action}, {"success", true}});
  }
  Json file() { return app->utils->loadTable(kSingularFile); }
};

TEST_F(AttributionTest, FirstOpenOncePerInstallAndCredentialsOnlyInTheInit) {
  start();
  ASSERT_TRUE(singular->initialized);
  // The virtual clock has not moved since start(), so the saved time must equal this one exactly.
  const auto first_open = h.rt().clock().epoch_seconds();
  EXPECT_EQ(file()["first_open"], first_open);
  ASSERT_EQ(sent(), std::vector<std::string>{"first_open"});
  EXPECT_EQ(sent_data(0), Json({{"_timestamp", first_open}}));
  const auto init = ext()->calls_of("init").at(0).args[0];
  EXPECT_EQ(init["api_key"], app->tovira_settings["singular_api_key"]);
  EXPECT_EQ(init["api_secret"], app->tovira_settings["singular_secret"]);
  EXPECT_EQ(init["limit_data_sharing"], "true");

  // What this machine keeps of the calls holds neither credential, nor
  // does any debug line.
  const std::string log = h.rt().storage().read("analytics.log").value_or("");
  // Finding the mask proves that the call was written to the log; without this check a missing or
  // empty log would pass the searches below.
  EXPECT_NE(log.find("[hidden]"), std::string::npos);
  for (const char* key : {"singular_api_key", "singular_secret"}) {
    const std::string secret = app->tovira_settings[key];
    EXPECT_EQ(log.find(secret), std::string::npos) << key;
    for (const auto& line : h.log_lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }

  // Time moves on so that a first open written again would show a different value. The call list
  // spans both starts, so one event in it means that the second start sent none.
  h.advance(5000);
  start();  // the next start of the app
  EXPECT_EQ(file()["first_open"], first_open);
  EXPECT_EQ(sent().size(), 1u);
}

// Odd displays are interstitials and even ones videos, the third is in-house, and the restart
// comes after seven. The in-house display counts towards the milestones but sends no
// "ad_displayed", so 21 displays give 20 of those.
TEST_F(AttributionTest, MilestonesCountEveryDisplayAcrossRestarts) {
  start();
  for (int i = 1; i <= 21; ++i) {
    if (i == 8) start();  // the count goes on from the file
    displayed(i % 2 ? "interstitial_event" : "video_event", i == 3 ? "tovira" : "admob");
  }
  std::vector<std::string> milestones, displays;
  // "first_open" also lands in displays, which is why the check below counts by name instead of
  // taking the size.
  for (const auto& n : sent()) (n.rfind("ads_displayed_", 0) == 0 ? milestones : displays).push_back(n);
  EXPECT_EQ(milestones,
            (std::vector<std::string>{"ads_displayed_01", "ads_displayed_05", "ads_displayed_10", "ads_displayed_20"}));
  // One "ad_displayed" per network display: the in-house one is left out.
  EXPECT_EQ(std::count(displays.begin(), displays.end(), "ad_displayed"), 20);
  EXPECT_EQ(file()["ads_counter"]["cnt"], 21);
  EXPECT_EQ(file()["ads_counter"]["ads_displayed_20"], true);

  const auto calls = ext()->calls_of("log_event");
  // Call 0 is "first_open", calls 1 and 2 are the first ad's milestone and display, and the second
  // ad reaches no milestone, so its display is call 3.
  const Json video = pf::parse_json(calls[3].args[0]["data"].get<std::string>()).value();  // 2nd ad
  EXPECT_EQ(video, Json({{"network", "ads_admob"}, {"ad_type", "rewarded"}}));
}

TEST_F(AttributionTest, ACounterBehindItsMilestonesCatchesUpInOrder) {
  // Seven displays are counted but no milestone is marked. The next display makes 8, so 01 and 05
  // are both due and go out in rising order, while 10 is not reached.
  app->utils->saveTable({{"first_open", 1}, {"ads_counter", {{"cnt", 7}}}}, kSingularFile);
  start();
  EXPECT_TRUE(sent().empty());  // not a first open
  displayed("interstitial_event", "tovira");
  EXPECT_EQ(sent(), (std::vector<std::string>{"ads_displayed_01", "ads_displayed_05"}));
  // Actions other than "displayed" neither send an event nor move the counter, which stays at 8.
  for (const char* action : {"preload", "closed", "playback_ended", "show"}) displayed("interstitial_event", "admob", action);
  EXPECT_EQ(sent().size(), 2u);
  EXPECT_EQ(file()["ads_counter"]["cnt"], 8);
}

TEST_F(AttributionTest, ABrokenStateFileStartsAfreshWithAFirstOpen) {
  // The first text does not parse; the other two are valid JSON but not objects. All three must
  // end as a fresh object with a new first open.
  for (const char* bad : {"{not json", "[1,2]", "\"text\""}) {
    ASSERT_TRUE(h.rt().storage().write(kSingularFile, bad, true));
    // Calls from the previous pass would otherwise add to sent(). On the first pass nothing has
    // been started yet, hence the check.
    if (h.rt().extensions().has(kSingularExtension)) ext()->clear_calls();
    start();
    EXPECT_EQ(sent(), std::vector<std::string>{"first_open"}) << bad;
    EXPECT_TRUE(file().is_object()) << bad;
  }
  // A counter of the wrong shape counts from nothing.
  app->utils->saveTable({{"first_open", 1}, {"ads_counter", {{"cnt", "many"}}}}, kSingularFile);
  start();
  displayed("video_event", "admob");
  EXPECT_EQ(file()["ads_counter"]["cnt"], 1);
}

TEST_F(AttributionTest, ForwardsOnlyTheListedAnalyticsEvents) {
  app->tovira_settings["singular_forwarded_events"] = {"finish_minigame"};
  start();
  // Drops the "first_open" of the start, so that index 0 is the forwarded event.
  ext()->clear_calls();
  // Two seconds separate the start from the event, so the timestamp checked below must be the time
  // of the event and not of the start.
  h.advance(2000);
  app->utils->logEvent("finish_minigame",
                       {{"minigame", "laundry"}, {"stars", {{"value", 3}, {"kind", "double"}}}});
  app->utils->logEvent("open_album", {{"page", 1}});
  ASSERT_EQ(sent(), std::vector<std::string>{"finish_minigame"});
  // A parameter given as a value with a kind is sent as the bare value: "stars" becomes 3.
  EXPECT_EQ(sent_data(0),
            Json({{"_timestamp", h.rt().clock().epoch_seconds()}, {"minigame", "laundry"}, {"stars", 3}}));
  EXPECT_TRUE(h.logged("Event not set to forward to singular: open_album"));

  // A parameter of that name replaces the time.
  app->utils->logEvent("finish_minigame", {{"_timestamp", 5}});
  EXPECT_EQ(sent_data(1), Json({{"_timestamp", 5}}));
}

TEST_F(AttributionTest, ImpressionsOnlyFromIronSource) {
  start();
  const Json record = {{"adNetwork", "x"}, {"revenue", 0.01}};
  EXPECT_FALSE(singular->log_impression("admob", record));
  EXPECT_FALSE(singular->log_impression("ironsource", nullptr));
  EXPECT_TRUE(h.logged("WARNING: log_impression - bad provider: admob"));
  // Both refusals, for the provider and for the null record, happen before the extension is
  // called.
  EXPECT_TRUE(ext()->calls_of("log_impression_ironsource").empty());
  EXPECT_TRUE(singular->log_impression("ironsource", record));
  EXPECT_EQ(ext()->calls_of("log_impression_ironsource").at(0).args[0], record);
  EXPECT_FALSE(singular->log_event(""));
}

TEST_F(AttributionTest, WithoutCredentialsOrExtensionNothingListens) {
  app->tovira_settings["singular_secret"] = "";
  start();
  EXPECT_FALSE(singular->initialized);
  EXPECT_TRUE(h.logged("missing credentials data"));
  // The module object still exists, but after a failed init a display leaves no state file, and no
  // first open was saved either.
  displayed("interstitial_event", "admob");
  EXPECT_FALSE(h.rt().storage().exists(kSingularFile));

  app->tovira_settings["native_plugins_enabled"] = false;
  h.rt().extensions().remove(kSingularExtension);
  start();
  EXPECT_FALSE(singular->has_extension());
  EXPECT_FALSE(singular->log_event("first_open"));
  EXPECT_FALSE(singular->log_impression("ironsource", Json::object()));
}

// TEST_F builds its fixture without arguments, so the device has to be chosen in a constructor of
// its own.
struct AttributionInSimulator : AttributionTest {
  AttributionInSimulator() : AttributionTest(on_device("simulator")) {}
};

// The simulator's stub says that it sent nothing, so no milestone is marked
// as reached.
TEST_F(AttributionInSimulator, TheStubSendsNothingAndSaysSo) {
  start();
  EXPECT_TRUE(h.logged("WARNING: Singular.SetDebugMode not available on simulator"));
  EXPECT_TRUE(h.logged("WARNING: Singular.init not available on simulator"));
  EXPECT_TRUE(h.logged("WARNING: Singular.log_event not available on simulator"));
  displayed("interstitial_event", "admob");
  // The display is counted, but the exact comparison shows that no "ads_displayed_01" mark stands
  // beside the count, unlike on a device where the event was sent.
  EXPECT_EQ(file()["ads_counter"], Json({{"cnt", 1}}));
  EXPECT_FALSE(h.rt().extensions().has(kSingularExtension));
  EXPECT_FALSE(singular->log_impression("ironsource", Json::object()));  // the stub has none
}

}  // namespace
}  // namespace duster::test
