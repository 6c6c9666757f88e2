// The ad settings document: the built-in copy, the cache, the request and
// its answer against a loopback server, validation, and the parse into
// provider records and waterfalls; the provider list per store and the
// staggered provider start.
#include "tests/lib_ads/ads_fixture.h"

namespace duster::test {
namespace {

// Tests here work on the settings document without a whole library: make() builds the utilities,
// the provider host and the settings in that order, since each needs the ones before it. A
// document comes from load_settings(), from the loopback server through get_remote_settings(), or
// straight from parse(), and parse_settings() then turns it into waterfalls in road_map and start
// values in the host's providers_data. The app's tovira_settings steer the provider list and the
// switches, so tests change them before the step that reads them.
class SettingsTest : public AdsTest {
 public:
  // Utilities, provider host (with stand-ins for every key of the build)
  // and the settings, on a booted app.
  void make(const std::string& store = "play", bool debug = false) {
    // The store and debug arguments count only when no app exists. A test for another store boots
    // it first and then calls make() without arguments.
    if (!app) boot(store, debug);
    utils = std::make_unique<LibAdsUtils>(*app);
    for (const auto& [key, name] : provider_modules_for(app->tovira_settings.value("ads_provider_mode", ""),
                                                        app->tovira_settings.value("targetPlatform", "")))
      stand_in(key);
    host = std::make_unique<ProviderHost>(*app, *utils, stand_in_catalog());
    settings = std::make_unique<AdSettings>(*app, *utils, *host);
    data = std::make_unique<AdDataFile>(*app);
  }
  std::vector<std::string> order(const std::string& unit) {
    std::vector<std::string> out;
    // at() throws for a unit without a waterfall, where the index operator would quietly add an
    // empty one and spoil later checks of the map.
    for (const auto& hk : settings->road_map.at(unit).hooks) out.push_back(hk.p + ":" + hk.pid);
    return out;
  }
  // Puts the document in place without validating it, so parse_settings() can be tried on its own.
  // It also edits the stored document, which is why the argument is a copy.
  void parse(pf::Json doc, ParseSwitches sw = {}) {
    settings->settings = std::move(doc);
    settings->parse_settings(sw);
  }

  std::unique_ptr<LibAdsUtils> utils;
  std::unique_ptr<ProviderHost> host;
  std::unique_ptr<AdSettings> settings;
  std::unique_ptr<AdDataFile> data;
};

TEST_F(SettingsTest, ProviderListPerStoreAndMode) {
  using M = std::map<std::string, std::string>;
  EXPECT_EQ(provider_modules_for("config", "play"),
            (M{{"admob", "lib_ads.lib_ads_admob"}, {"tovira", "lib_ads.lib_ads_tovira"}}));
  EXPECT_EQ(provider_modules_for("config", "amazon"),
            (M{{"adcolony", "lib_ads.lib_ads_adcolony"}, {"admob", "lib_ads.lib_ads_admob"},
               {"tovira", "lib_ads.lib_ads_tovira"}}));
  EXPECT_EQ(provider_modules_for("config", "itunes").size(), 8u);
  // A store without a list gives an empty result and not a default one, and so does an unknown
  // store or an empty mode.
  EXPECT_TRUE(provider_modules_for("config", "windows").empty());
  EXPECT_TRUE(provider_modules_for("config", "solvaranto").empty());
  EXPECT_EQ(provider_modules_for("fyber", "play"), (M{{"admob", "lib_ads.lib_ads_admob"}, {"fyber", "lib_ads.lib_ads_fyber"}}));
  EXPECT_EQ(provider_modules_for("appodeal", "play").size(), 2u);
  EXPECT_TRUE(provider_modules_for("", "play").empty());
  // Every module the play build names is in the build's catalogue.
  const auto catalog = default_provider_catalog();
  // Modules are looked up by their name as text, so a name that differs between the list and the
  // catalogue would pass the compiler and be noticed only here.
  for (const auto& [key, name] : provider_modules_for("config", "play")) EXPECT_TRUE(catalog.contains(name)) << name;
}

TEST_F(SettingsTest, BuiltInDocumentGivesInHouseThenAdmobAndOnlyChangeScene) {
  make();
  // No cache file exists in this test, so the built-in document is loaded.
  settings->load_settings();
  settings->parse_settings({});
  ASSERT_TRUE(settings->road_map.contains("interstitial"));
  EXPECT_EQ(settings->road_map.size(), 1u);
  const auto& hooks = settings->road_map["interstitial"].hooks;
  ASSERT_EQ(hooks.size(), 2u);
  EXPECT_EQ(hooks[0].p, "tovira");
  // The document lists this hook under another provider and the parse hands it to the in-house
  // one. The name it came with is kept in p_orig.
  EXPECT_EQ(hooks[0].p_orig, "chartboost");
  EXPECT_EQ(hooks[0].pid, "417");
  EXPECT_EQ(hooks[0].sid, "417");
  EXPECT_EQ(hooks[1].p, "admob");
  EXPECT_EQ(settings->hook_names, (std::set<std::string>{"change_scene"}));
  EXPECT_FALSE(settings->interstitials_disabled);
  EXPECT_FALSE(settings->is_eu);
  // The replaced id must reach the start values too, since the provider is started from these and
  // not from its hook.
  EXPECT_EQ(host->providers_data.at("tovira").init_params["pid"], "417");
  EXPECT_EQ(settings->get_settings_version(), "9");
}

TEST_F(SettingsTest, HookNamesAndWhatSwitchesInterstitialsOff) {
  make();
  pf::Json hooks = {hook("admob", "a1", 1)};
  // Names are split at commas, blanks, tabs and line breaks around them are trimmed, and the empty
  // entry between two commas is dropped, which leaves three.
  parse(document(hooks, " change_scene ,\tminigame_finished,, minigame_exit\n"));
  EXPECT_EQ(settings->hook_names, (std::set<std::string>{"change_scene", "minigame_finished", "minigame_exit"}));
  for (const pf::Json& doc : {document(hooks, ""), document(hooks, " , "), [&] {
         auto d = document(hooks);
         d.erase("h");
         return d;
       }()}) {
    parse(doc);
    EXPECT_TRUE(settings->interstitials_disabled);
    // The parse before this loop did build an interstitial waterfall, so its absence shows that
    // each parse starts from an empty map.
    EXPECT_FALSE(settings->road_map.contains("interstitial"));
  }
  app->tovira_settings["showAds"] = false;
  parse(document(hooks));
  EXPECT_TRUE(settings->interstitials_disabled);
  // With ads off the map stays empty even though this document has valid hook names and a hook
  // that could serve.
  EXPECT_TRUE(settings->road_map.empty());
}

TEST_F(SettingsTest, ParseRewritesDropsMergesAndOrders) {
  boot("itunes");
  app->tovira_settings["showAds"] = true;
  app->tovira_settings["ads_provider_mode"] = "config";
  make();
  pf::Json hooks = {
      hook("vungle", "v3", 3),
      hook("superawesome", "sa", 1),
      hook("superawesome2", "sa2", 2),
      hook("chartboost", "cb", 0.5, "interstitial", {{"tid", "77"}}),
      hook("chartboost", "cb_plain", 0.7),          // no module on this store
      hook("mystery", "m", 1),                      // unknown provider
      hook("admob", "ban", 4, "banner", {{"par", R"({"yAlign":"bottom","pid":"other"})"}}),
      hook("kidoz", "native", 1, "native_ad"),      // no unit takes it
      hook("admob", "rv", 1, "rewarded_video", {{"par", "{not json"}}),
      hook("unityads", "iv", 2, "interstitial_video"),
  };
  const std::string names = "change_scene";
  parse(document(hooks, names, "itunes"), {.banners_disabled = true});
  // The chartboost hook with a tid of 77 becomes the in-house hook and leads with 0.5.
  // superawesome2 takes the place of superawesome, and the video interstitial joins the same
  // waterfall. Those two share priority 2 and keep their order in the document, and 3 comes last.
  EXPECT_EQ(order("interstitial"),
            (std::vector<std::string>{"tovira:77", "superawesome:sa2", "unityads:iv", "vungle:v3"}));
  EXPECT_EQ(settings->road_map["interstitial"].hooks[1].p_orig, "superawesome2");
  // Banners are off (as in this build).
  EXPECT_FALSE(settings->road_map.contains("banner"));
  // The par text of this hook is not valid JSON. It is ignored and the hook is kept.
  EXPECT_EQ(order("video"), (std::vector<std::string>{"admob:rv"}));
  // The native-ad provider is started all the same.
  EXPECT_TRUE(host->providers_data.contains("kidoz"));
  EXPECT_FALSE(host->providers_data.contains("superawesome_disabled"));
  // The document in memory lost its dropped hooks.
  EXPECT_EQ(settings->settings["s"]["itunes"].size(), 6u);

  parse(document(hooks, names, "itunes"), {.banners_disabled = false});
  ASSERT_TRUE(settings->road_map.contains("banner"));
  const auto& banner = settings->road_map["banner"].hooks[0];
  // Fields from par are added to the record but do not replace what the hook already has: yAlign
  // is taken over, while pid stays ban and does not become other.
  EXPECT_EQ(banner.record["yAlign"], "bottom");
  EXPECT_EQ(banner.record["pid"], "ban");
  // Rewarded videos alone, with ads off but rewarded forced.
  app->tovira_settings["showAds"] = false;
  parse(document(hooks, names, "itunes"), {.show_rewarded = true});
  EXPECT_EQ(settings->road_map.size(), 1u);
  EXPECT_TRUE(settings->road_map.contains("video"));
  // The switch that turns rewarded videos off wins over the one that forces them.
  parse(document(hooks, names, "itunes"), {.rewarded_videos_disabled = true, .show_rewarded = true});
  EXPECT_TRUE(settings->road_map.empty());
}

TEST_F(SettingsTest, InitParamsFollowEachProvidersRule) {
  boot("amazon");
  app->tovira_settings["showAds"] = true;
  app->tovira_settings["ads_provider_mode"] = "config";
  make();
  parse(document({hook("admob", "ban", 1, "banner"), hook("admob", "int", 2), hook("adcolony", "c1", 1),
                  hook("adcolony", "c2", 2), hook("adcolony", "c3", 3, "rewarded_video")},
                 "change_scene", "amazon"));
  // The interstitial's id is used for the start although the banner comes first in the list. The
  // reversed order below gives the same result.
  EXPECT_EQ(host->providers_data["admob"].init_params["pid"], "int");
  EXPECT_EQ(host->providers_data["admob"].init_params["sid"], "sid_int");
  // This provider is started once for all its placements, so its start value is a list with the
  // sid of each hook, the rewarded one included.
  EXPECT_EQ(host->providers_data["adcolony"].init_params["sid"], (pf::Json{"sid_c1", "sid_c2", "sid_c3"}));
  parse(document({hook("admob", "int", 1), hook("admob", "ban", 2, "banner")}, "change_scene", "amazon"));
  EXPECT_EQ(host->providers_data["admob"].init_params["pid"], "int");
}

TEST_F(SettingsTest, ValidationRefusesHostileDocumentsAndNumbersPriorities) {
  make();
  auto doc = document({hook("admob", "a", 1, "interstitial", {{"pr", " 2.5 "}})});
  ASSERT_TRUE(settings->validate_settings(doc));
  // Validation rewrites the document it is given: the text with blanks around it becomes the
  // number 2.5, and sorting later relies on numbers.
  EXPECT_EQ(doc["s"]["play"][0]["pr"], 2.5);
  // Each case starts from a valid document and changes one thing, so a refusal can only come from
  // that change.
  auto with = [&](auto change) {
    auto d = document({hook("admob", "a", 1)});
    change(d);
    return d;
  };
  std::vector<pf::Json> bad = {
      pf::Json::array(), "text", nullptr,
      with([](pf::Json& d) { d["a"] = "another_app"; }),
      with([](pf::Json& d) { d["a"] = 5; }),
      with([](pf::Json& d) { d.erase("s"); }),
      with([](pf::Json& d) { d["s"] = "play"; }),
      with([](pf::Json& d) { d["s"] = {{"amazon", pf::Json::array()}}; }),
      with([](pf::Json& d) { d["s"]["play"] = {{"p", "admob"}}; }),
      with([](pf::Json& d) { d["s"]["play"] = pf::Json::array({1, 2}); }),
      with([](pf::Json& d) { d["s"]["play"][0].erase("ty"); }),
      with([](pf::Json& d) { d["s"]["play"][0]["pr"] = "first"; }),
      with([](pf::Json& d) { d["s"]["play"][0]["pr"] = {{"n", 1}}; }),
      with([](pf::Json& d) { d["s"]["play"][0]["pid"] = nullptr; }),
  };
  for (auto& d : bad) EXPECT_FALSE(settings->validate_settings(d)) << d.dump();
  // An empty store array is a valid document with nothing to show.
  auto empty = with([](pf::Json& d) { d["s"]["play"] = pf::Json::array(); });
  EXPECT_TRUE(settings->validate_settings(empty));
  // Validation only judges the document passed to it and never makes it the current one.
  EXPECT_EQ(settings->settings, nullptr);
  settings->settings = empty;
  // A document without hooks has no version to report, so the answer is 0.
  EXPECT_EQ(settings->get_settings_version(), 0);
}

TEST_F(SettingsTest, CacheFileIsUsedWhenValidAndReplacedByTheBuiltInOtherwise) {
  make();
  auto doc = document({hook("admob", "cached", 1)});
  ASSERT_TRUE(app->utils->saveTable(doc, "lib_ads_settings.json"));
  settings->load_settings();
  EXPECT_EQ(settings->settings["s"]["play"][0]["pid"], "cached");
  // The file is still well-formed, but it belongs to another app, so the built-in document with
  // its two hooks is used instead.
  doc["a"] = "some_other_app";
  ASSERT_TRUE(app->utils->saveTable(doc, "lib_ads_settings.json"));
  settings->load_settings();
  EXPECT_EQ(settings->settings["s"]["play"].size(), 2u);  // the built-in one
  ASSERT_TRUE(rt.storage().write("lib_ads_settings.json", "{\"a\": \"dusterlings\", \"s\": "));
  settings->load_settings();
  // Loading does not parse, so the first hook still carries the provider name written in the
  // document and not the in-house one.
  EXPECT_EQ(settings->settings["s"]["play"][0]["p"], "chartboost");
  // Loading never rewrites the cache.
  EXPECT_EQ(*rt.storage().read("lib_ads_settings.json"), "{\"a\": \"dusterlings\", \"s\": ");
}

TEST_F(SettingsTest, RefreshRuleFollowsTheDocumentsPeriod) {
  make();
  settings->load_settings();  // uh "6"
  // Without a stamp from an earlier answer a fetch is due at once.
  EXPECT_TRUE(settings->should_update_settings(*data));
  const double now = double(rt.clock().epoch_seconds());
  // Six hours are 21600 s. At an age of 21599 s the document is still fresh, and at exactly 21600
  // it is due.
  data->data["last_update"] = now - 6 * 3600 + 1;
  EXPECT_FALSE(settings->should_update_settings(*data));
  data->data["last_update"] = now - 6 * 3600;
  EXPECT_TRUE(settings->should_update_settings(*data));
  // A stamp in the future counts as due. Otherwise a clock that had been set back would hold off
  // the next fetch until it caught up.
  data->data["last_update"] = now + 6 * 3600;  // a clock set back
  EXPECT_TRUE(settings->should_update_settings(*data));
  data->data["last_update"] = now;
  // A period that is zero, not a number or absent gives no usable time, so a fetch is due even
  // though the stamp is from this moment.
  for (pf::Json uh : {pf::Json("0"), pf::Json("soon"), pf::Json()}) {
    if (uh.is_null()) settings->settings.erase("uh");
    else settings->settings["uh"] = uh;
    EXPECT_TRUE(settings->should_update_settings(*data)) << uh;
  }
  // A period of years: fetched again a week after the last answer.
  settings->settings["uh"] = "1e12";
  // The longest period is 168 hours, or 604800 s, so one second less is still fresh.
  data->data["last_update"] = now - 7 * 24 * 3600 + 1;
  EXPECT_FALSE(settings->should_update_settings(*data));
  data->data["last_update"] = now - 7 * 24 * 3600;
  EXPECT_TRUE(settings->should_update_settings(*data));
  EXPECT_TRUE(h.logged("refresh period of 1000000000000 hours: fetched after 168 at the latest"));
  boot("play", true);
  make();
  data->data["last_update"] = now;
  settings->load_settings();
  // A debug build fetches every time, even with a stamp from this moment. Passing true as the
  // second argument brings the normal period back.
  EXPECT_TRUE(settings->should_update_settings(*data));
  EXPECT_FALSE(settings->should_update_settings(*data, true));
}

TEST_F(SettingsTest, RequestCarriesEscapedQueryAndAValidAnswerIsCachedAndApplied) {
  make();
  settings->load_settings();
  auto answer = document({hook("admob", "server", 1, "interstitial", {{"v", "10 &x=1#"}})});
  // The priority is sent as text so that the cached copy can show it was stored after validation
  // had turned it into a number.
  answer["s"]["play"][0]["pr"] = "1";
  server.answer(answer.dump());
  int done = 0;
  // True means that a request was sent. The callback runs later, once the answer has been handled.
  ASSERT_TRUE(settings->get_remote_settings(*data, [&] { ++done; }));
  settle_http();
  ASSERT_EQ(done, 1);
  auto q = server.queries().at(0);
  EXPECT_EQ(q["app"], "dusterlings");
  EXPECT_EQ(q["store"], "play");
  // This is the version of the document in use when the request goes out, here the built-in one,
  // and not that of the answer.
  EXPECT_EQ(q["version"], "9");
  EXPECT_EQ(q["app_version"], "1.40");
  EXPECT_EQ(q["api"], "30");
  EXPECT_EQ(q["as"], "0");
  EXPECT_FALSE(q.contains("med"));
  EXPECT_EQ(settings->settings["s"]["play"][0]["pid"], "server");
  // Cached with a numeric priority, and the data file stamped.
  auto cached = app->utils->loadTable("lib_ads_settings.json");
  EXPECT_EQ(cached["s"]["play"][0]["pr"], 1);
  EXPECT_EQ(app->utils->loadTable("lib_ads_data.json")["last_update"], rt.clock().epoch_seconds());

  // The server's version goes back escaped; plain values stay as they are.
  app->tovira_settings["ironsource_mediation"] = true;
  // An empty callback is allowed. This second request reports the version that the first answer
  // brought.
  ASSERT_TRUE(settings->get_remote_settings(*data, {}));
  settle_http();
  // The raw target is checked because the decoded query cannot show the escaping. Left as it is,
  // the & in the version would end the value early and the # would cut off the rest.
  const auto target = server.targets().at(1);
  EXPECT_NE(target.find("version=10%20%26x%3D1%23&"), std::string::npos) << target;
  EXPECT_NE(target.find("app_version=1.40&"), std::string::npos) << target;
  EXPECT_EQ(server.queries().at(1)["version"], "10 &x=1#");
  EXPECT_EQ(server.queries().at(1)["med"], "1");
}

TEST_F(SettingsTest, BadAnswersKeepTheCurrentDocumentAndTransportErrorsStampNothing) {
  make();
  settings->load_settings();
  const pf::Json builtin = settings->settings;
  for (const std::string body : {"<html>busy</html>", "", "[]", R"({"a":"dusterlings","s":{"play":"x"}})",
                                 R"({"a":"other","s":{"play":[]}})"}) {
    // The stamp is removed from storage and from memory, so the one found below must come from
    // this answer.
    rt.storage().remove("lib_ads_data.json");
    data->data = pf::Json::object();
    server.answer(body);
    settings->get_remote_settings(*data, {});
    settle_http();
    EXPECT_EQ(settings->settings, builtin) << body;
    EXPECT_FALSE(rt.storage().exists("lib_ads_settings.json")) << body;
    // A bad answer is still an answer and is stamped, so the library waits a full period before
    // asking again.
    EXPECT_FALSE(data->get_data("last_update").is_null()) << body;
  }
  pf::test::RefusingPort refusing;
  // Cuts the scheme and address off the front, and the next line cuts at the first slash, which
  // leaves the bare port for the host setting.
  const std::string port = refusing.url().substr(std::string("http://127.0.0.1:").size());
  app->tovira_settings["lib_ads_settings_host"] = "127.0.0.1:" + port.substr(0, port.find('/'));
  data->data = pf::Json::object();
  int done = 0;
  settings->get_remote_settings(*data, [&] { ++done; });
  settle_http();
  // The callback runs after a failed connection too, so whoever waits for the settings can go on.
  EXPECT_EQ(done, 1);
  // Nothing was received and nothing is stamped, so the next check finds a fetch still due.
  EXPECT_TRUE(data->get_data("last_update").is_null());
  // No request at all without an app id.
  app->tovira_settings.erase("more_games_app_id");
  // When no request is sent the result is false and the callback is not called, so the caller must
  // go on by itself.
  EXPECT_FALSE(settings->get_remote_settings(*data, [&] { ++done; }));
  EXPECT_EQ(done, 1);
}

TEST_F(SettingsTest, AValidAnswerIsUsedEvenWhenTheCacheCannotBeWritten) {
  make();
  settings->load_settings();
  // A folder with the file's name makes the write fail. The answer must still become the current
  // document, since the cache only serves later starts.
  ASSERT_TRUE(rt.storage().make_folder("lib_ads_settings.json"));  // blocks the file
  server.answer(document({hook("admob", "fresh", 1)}).dump());
  settings->get_remote_settings(*data, {});
  settle_http();
  EXPECT_EQ(settings->settings["s"]["play"][0]["pid"], "fresh");
}

TEST_F(SettingsTest, ProvidersStartOneSecondApart) {
  make();
  settings->load_settings();
  settings->parse_settings({});
  auto span = host->init_providers();
  EXPECT_EQ(span.count, 2);
  // The first provider starts without delay and the second 1000 ms later, so the last delay is (2
  // - 1) * 1000.
  EXPECT_EQ(span.last_delay_ms, 1000);
  // Nothing starts inside the call itself. Even the provider without a delay waits for the next
  // frame.
  EXPECT_FALSE(host->is_provider_ready("admob"));
  h.frames(1);
  // The sum is used so that the test does not depend on which provider comes first.
  int started = stand_ins["admob"].inits + stand_ins["tovira"].inits;
  EXPECT_EQ(started, 1);
  h.advance(1000);
  EXPECT_EQ(stand_ins["admob"].inits + stand_ins["tovira"].inits, 2);
  EXPECT_TRUE(host->is_provider_ready("admob") && host->is_provider_ready("tovira"));
  EXPECT_EQ(stand_ins["tovira"].init_params["sid"], "417");
  // Already started providers are passed over; with none nothing is scheduled.
  span = host->init_providers();
  // Both providers are already started, so the count is 0 and there is no delay to add to a later
  // preload.
  EXPECT_EQ(span.count, 0);
  EXPECT_EQ(span.last_delay_ms, 0);
}

}  // namespace
}  // namespace duster::test
