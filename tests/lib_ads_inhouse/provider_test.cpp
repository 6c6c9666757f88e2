// The in-house provider against a loopback ad server: tokens, the start
// and its referrer ping, the load chain with both caches, the show, the
// pings, and hostile names and broken answers refused without a crash.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/session.h"
#include "lib_ads/lib_ads.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/tovira/lib_ads_tovira.h"
#include "lib_ads/providers/tovira/tokens.h"
#include "tests/display/test_images.h"
#include "tests/lib_ads_inhouse/inhouse_fixture.h"
#include "tests/lib_ads_inhouse/xp_server.h"

namespace duster::test {
namespace {

using tovira::LibAdsTovira;

// A fixed id makes the tokens repeatable; the fixture also hands it out as the advertising id.
constexpr const char* kId = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";

TEST(InhouseTokens, KnownAnswerOfTheServersRule) {
  // Made with the openssl command line from the same rule (key: SHA-256 of
  // the key text; iv: the first half of SHA-256 of that key).
  const auto c = tovira::token_cipher(kId);
  EXPECT_EQ(c.key.size(), 32u);
  EXPECT_EQ(c.iv.size(), 16u);
  // A failed call turns into an empty string here, so it shows up as a mismatch and not as an
  // exception.
  EXPECT_EQ(tovira::make_token(kId, kId).value_or(""), "cb7DQarEWgjjtsESk7ILVzwgakET4kiHmlR64aYWuxjOQ7DtdqD++Hhisu54vyQu");
  const std::string asku = tovira::make_token(std::string(kId) + "com.kettlewise.dusterlings", kId).value_or("");
  EXPECT_EQ(asku, "cb7DQarEWgjjtsESk7ILVzwgakET4kiHmlR64aYWuxhjcGMtpIB7VRzurajUVa+yGZ9+l4d5D5Stbo2u9iK5aA==");
  EXPECT_EQ(tovira::read_token(asku, kId).value_or(""), std::string(kId) + "com.kettlewise.dusterlings");
  // A wrong key has to give an empty optional, not garbled text, and so does input that is not
  // base64.
  EXPECT_FALSE(tovira::read_token(asku, "00000000-0000-0000-0000-000000000000").has_value());
  EXPECT_FALSE(tovira::read_token("not base64!", kId).has_value());
}

// Each test gets its own server and app folder. The provider is not built here but by make() or
// started(), so a test can first change settings, server answers or files on disk.
class InhouseProvider : public ::testing::Test {
 public:
  // The options go on to the app harness, which lets a derived fixture choose another screen. The
  // settings have to point at the loopback server before a provider is made.
  explicit InhouseProvider(pf::test::HarnessOptions o = {}) : server(), a(o) {
    ::setenv("no_proxy", "*", 1);
    auto& s = a.app->tovira_settings;
    s["network_mode"] = "http://";
    s["tovira_xp_host"] = server.host();
    utils = std::make_unique<LibAdsUtils>(*a.app);
    utils->ADID = kId;
    png = resource_png(a.h.rt(), "cross_v3/puddle_pals.png");
    // The same picture is served with and without "-hd", because the screen decides which of the
    // two names the provider asks for.
    for (const char* f : {"icon-hd.png", "banner-hd.png", "button-hd.png", "icon.png", "banner.png", "button.png"})
      server.image(f, png);
    server.creative(creative());
    server.tpl({{"success", true}, {"template", fixture_json("layout_basic.json")}});
  }
  // The provider goes first, while the server and the app still live; the frames after it let
  // requests in flight finish before either is torn down.
  ~InhouseProvider() override {
    lib.reset();
    settle();
  }

  // A full creative answer built from the fixture file, with addresses of this server. The picture
  // names carry no "-hd": the provider adds that itself, so "icon.png" is requested as
  // "/img/icon-hd.png" on the default screen.
  pf::Json creative(pf::Json change = pf::Json::object()) {
    const std::string img = server.host() + "/img/";
    pf::Json assets = fixture_json("creative_basic.json");
    assets["assets"] = {{"icon", img + "icon.png"}, {"banner", img + "banner.png"}, {"button", img + "button.png"}};
    assets["url_view"] = "http://" + server.host() + "/view?c=1";
    // Keys are replaced whole, not merged: a change of {"assets", {{"x", ...}}} leaves one
    // picture, not four.
    for (const auto& [k, v] : change.items()) assets[k] = v;
    return {{"success", true}, {"request_id", "R1"}, {"assets", assets}};
  }
  // A second call replaces the provider but keeps the app and its documents folder, so it acts as
  // the next run of the game on the same device.
  LibAdsTovira& make() {
    ProviderContext ctx{*a.app, *utils, "tovira"};
    lib = std::dynamic_pointer_cast<LibAdsTovira>(tovira::make_tovira_provider(ctx));
    return *lib;
  }
  // Returns once the start and its referrer ping are through, so that ping is already in the
  // server's log.
  LibAdsTovira& started() {
    make().init({{"pid", "xp_1"}});
    settle();
    return *lib;
  }
  // Frames until the HTTP facility has nothing pending (real waits between).
  void settle() {
    // An answer delivered in a step may start the next request, which keeps the loop going, so one
    // call covers a whole load chain. After 400 rounds it gives up, so a stuck request fails the
    // test's checks and does not hang it.
    auto& rt = a.h.rt();
    for (int i = 0; i < 400 && rt.http().pending() > 0; ++i) {
      rt.http().wait(25);
      rt.step(0);
    }
    // One more frame runs even when nothing was pending, for work that waits for a frame and not
    // for an answer.
    rt.step(0);
  }
  // The record stands for the entry of the ad settings. With empty `url_params` the key is left
  // out altogether, and with the default the creative request ends in "&extra=1".
  static Hook hook(const std::string& pid = "xp_1", const std::string& url_params = "&extra=1") {
    Hook h;
    h.p = "tovira", h.pid = pid, h.ty = "interstitial";
    h.record = {{"p", "tovira"}, {"pid", pid}};
    if (!url_params.empty()) h.record["url_params"] = url_params;
    return h;
  }
  void load(const Hook& h = hook()) {
    lib->load_interstitial(h);
    settle();
  }
  // The events pile up over the whole test, so callers compare counts or take the last one.
  std::vector<pf::Json> ad_events(const std::string& action) {
    std::vector<pf::Json> out;
    for (const auto& e : a.events("interstitial_event"))
      if (e.value("action", "") == action) out.push_back(e);
    return out;
  }
  // Null when no load has reported yet, which equals neither true nor false, so a check on
  // "success" fails.
  pf::Json last_preload() {
    auto p = ad_events("preload");
    return p.empty() ? pf::Json() : p.back();
  }
  bool cached(const std::string& f) { return fs::exists(a.h.documents() / "xpcache" / f); }
  // Sorted, because a directory is listed in no fixed order; a missing folder gives an empty list.
  std::vector<std::string> cache_files() {
    std::vector<std::string> out;
    if (fs::exists(a.h.documents() / "xpcache"))
      for (const auto& e : fs::directory_iterator(a.h.documents() / "xpcache"))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  XpServer server;  // goes last: the app's connections close first
  InhouseApp a;
  std::unique_ptr<LibAdsUtils> utils;
  std::shared_ptr<LibAdsTovira> lib;
  // The bytes of a real picture, served whole, cut up for the broken answers and compared with the
  // cached file.
  std::string png;
};

// The file lab_ref.json is what carries a successful ping over to later runs; a refused ping must
// leave no such file, or the referrer would never be reported again.
TEST_F(InhouseProvider, StartMakesTheCacheAndPingsTheReferrerUntilOneSuccess) {
  server.referrer({{"success", false}});
  started();
  auto init = a.events("lib_ads_event");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0]["success"], true);
  EXPECT_FALSE(init[0].contains("info"));
  EXPECT_EQ(init[0]["AppId"], "xp_1");
  EXPECT_EQ(init[0]["AAID"], lib->aaid);
  EXPECT_TRUE(fs::is_directory(a.h.documents() / "xpcache"));
  auto pings = server.requests("ref=ref");
  ASSERT_EQ(pings.size(), 1u);
  // The whole target is compared, so any further parameter would fail here.
  EXPECT_EQ(pings[0], "/tovira_xp.php?ref=ref&asku=" + lib->install_asku);
  EXPECT_FALSE(fs::exists(a.h.documents() / "lab_ref.json"));

  lib->init({{"pid", "xp_1"}});  // a second start only reports
  EXPECT_EQ(a.events("lib_ads_event").back()["info"], "Already inititalized");
  settle();
  // Still one, although the first ping was refused: the retry belongs to the next run, not to a
  // second init().
  EXPECT_EQ(server.requests("ref=ref").size(), 1u);

  // The next run pings again; its success is stored, and then no more.
  server.referrer({{"success", true}});
  // A new provider on the same documents folder, hence the second ping; the third start below
  // finds the stored success and sends none.
  started();
  EXPECT_EQ(server.requests("ref=ref").size(), 2u);
  EXPECT_TRUE(fs::exists(a.h.documents() / "lab_ref.json"));
  started();
  EXPECT_EQ(server.requests("ref=ref").size(), 2u);
  // The key text never reaches the debug output.
  for (const auto& line : a.h.log_lines()) EXPECT_EQ(line.find(kId), std::string::npos) << line;
}

// Both ways a start can fail leave the provider uninitialized, and a load must then answer with a
// failure and not stay silent.
TEST_F(InhouseProvider, StartFailsWithoutDocumentsOrCacheFolder) {
  fs::create_directories(a.h.documents());
  // A plain file with the folder's name keeps the cache folder from being created.
  std::ofstream(a.h.documents() / "xpcache") << "a file where the folder goes";
  started();
  EXPECT_EQ(a.events("lib_ads_event").back()["success"], false);
  EXPECT_EQ(a.events("lib_ads_event").back()["info"], "Cache directory error");
  fs::remove(a.h.documents() / "xpcache");
  // Without a documents folder the start fails instead of reporting success.
  fs::remove_all(a.h.documents());
  started();
  EXPECT_EQ(a.events("lib_ads_event").back()["success"], false);
  EXPECT_EQ(a.events("lib_ads_event").back()["info"], "Documents directory error");
  load();
  EXPECT_EQ(last_preload()["success"], false);
  EXPECT_EQ(last_preload()["info"], "not initialized");
  // No request at all: a failed start sends no referrer ping, and the refused load asks for no
  // creative.
  EXPECT_TRUE(server.log().empty());
  fs::create_directories(a.h.documents());
}

// Walks one creative through its whole life: load, show, click, close, then a second load from the
// caches. The log is cleared between the stages so that each one's requests can be counted alone.
TEST_F(InhouseProvider, LoadShowAndActionWithPingsAndBothCaches) {
  started();
  // Drops the referrer ping, so that entry 0 below is the creative request.
  server.clear_log();
  lib->load_interstitial(hook("", ""));  // no pid: no answer at all
  settle();
  EXPECT_TRUE(ad_events("preload").empty());

  load();
  ASSERT_EQ(ad_events("preload").size(), 1u);
  EXPECT_EQ(last_preload()["success"], true);
  EXPECT_EQ(last_preload()["_event"]["status"], "loaded");
  EXPECT_EQ(last_preload()["_event"]["request_id"], "R1");
  // The creative and the template request share this beginning and differ only in what follows.
  const std::string base = "/tovira_xp.php?o=landscape&s=play&aaid=" + lib->aaid + "&w=480&h=320&a=xp_1&q=-hd";
  auto log = server.log();
  // Six requests: the creative, the template, three pictures and the "loaded" ping, in that order.
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0].rfind(base + "&app_version=1.40&app_version_string=", 0), 0u) << log[0];
  EXPECT_NE(log[0].find("&api=30&extra=1"), std::string::npos) << log[0];
  EXPECT_EQ(log[1].rfind(base, 0), 0u);
  // The template request ends right after its name, so the hook's "&extra=1" goes only to the
  // creative request.
  EXPECT_TRUE(log[1].ends_with("&api=30&tpl=layout_basic")) << log[1];
  // Images one at a time, under their "-hd" names.
  EXPECT_EQ(server.requests("/img/").size(), 3u);
  EXPECT_EQ(server.requests("/img/icon-hd.png").size(), 1u);
  // The template lies beside the pictures under its bare name, without an extension.
  EXPECT_EQ(cache_files(), (std::vector<std::string>{"banner-hd.png", "button-hd.png", "icon-hd.png", "layout_basic"}));
  EXPECT_TRUE(log.back().ends_with("&cn=loaded&rid=R1")) << log.back();

  // A second load answers at once from the ready creative.
  server.clear_log();
  load();
  EXPECT_EQ(last_preload()["info"], "already loaded");
  EXPECT_TRUE(server.log().empty());

  lib->show_interstitial(hook());
  settle();
  ASSERT_TRUE(lib->interstitial->view);
  // Set while the ad is up and cleared when it closes; left set, it would outlast the ad.
  EXPECT_TRUE(a.app->KEY_EVENT_BLOCKED);
  EXPECT_EQ(ad_events("displayed").size(), 1u);
  EXPECT_EQ(server.requests("&cn=displayed&rid=R1").size(), 1u);
  EXPECT_EQ(server.requests("/view?c=1").size(), 1u);
  auto& stage = *a.h.rt().display().stage();
  ASSERT_GE(stage.numChildren(), 2u);
  // The ad is the topmost child of the stage and its overlay lies directly below, over the game.
  EXPECT_EQ(stage.child(stage.numChildren() - 1).get(), lib->interstitial->view.get());
  EXPECT_EQ(stage.child(stage.numChildren() - 2).get(), lib->interstitial->bg_overlay.get());
  // Showing uses the creative up, so the second show below reports nothing.
  EXPECT_FALSE(lib->is_interstitial_loaded());
  lib->show_interstitial(hook());  // one show per load
  EXPECT_EQ(ad_events("displayed").size(), 1u);

  // The action (the gate is off on "play") opens the store: clicked, closed.
  server.clear_log();
  // The screen is 480 x 320 with its centre at 240, 160; the button lies 180 right and 140 down
  // from there, at 420, 300.
  a.h.tap(240 + 180, 160 + 140);
  settle();
  EXPECT_EQ(a.h.rt().native().opened_urls(), std::vector<std::string>{"https://store.test/app/puddle_pals"});
  EXPECT_EQ(ad_events("clicked").size(), 1u);
  EXPECT_EQ(ad_events("closed").size(), 1u);
  EXPECT_FALSE(a.app->KEY_EVENT_BLOCKED);
  EXPECT_FALSE(lib->interstitial->view);
  auto clicked = server.requests("&cn=clicked&rid=R1&asku=");
  ASSERT_EQ(clicked.size(), 1u);
  // The click token is made from the advertised app's package name, not from this game's.
  EXPECT_TRUE(clicked[0].ends_with("&asku=" + lib->click_asku("com.test.puddle")));
  EXPECT_EQ(server.log().size(), 1u);  // no ping for "closed"

  // The next creative needs no template and no image from the server.
  server.clear_log();
  // The files outlive the shown creative, so only the creative itself and the pings go to the
  // server.
  load();
  EXPECT_EQ(last_preload()["success"], true);
  EXPECT_EQ(server.requests("&tpl=").size(), 0u);
  EXPECT_EQ(server.requests("/img/").size(), 0u);
}

// The cached template serves when its version is at least the one the creative names. Digits in a
// string count as a number, so "3" against 2 is new enough, while 2 against 3 is too old. When
// either side is no number, as "new" or "x", the template is fetched.
TEST_F(InhouseProvider, TemplateVersionDecidesTheFetch) {
  started();
  struct Case {
    pf::Json cached_version, tpl_version;
    bool fetch;
  } cases[] = {{3, 3, false}, {"3", 2, false}, {2, 3, true}, {3, "new", true}, {"x", 1, true}};
  for (const auto& c : cases) {
    pf::Json tpl = fixture_json("layout_basic.json");
    tpl["version"] = c.cached_version;
    // The cached file is written afresh for each case, since a fetch in the case before has
    // replaced it.
    fs::create_directories(a.h.documents() / "xpcache");
    std::ofstream(a.h.documents() / "xpcache" / "layout_basic") << tpl.dump();
    server.creative(creative({{"tpl_version", c.tpl_version}}));
    server.clear_log();
    load();
    EXPECT_EQ(server.requests("&tpl=layout_basic").size(), c.fetch ? 1u : 0u) << c.cached_version << " " << c.tpl_version;
    EXPECT_EQ(last_preload()["success"], true);
    // The ready creative has to be shown and closed, otherwise the next load would answer "already
    // loaded" and ask the server for nothing.
    lib->show_interstitial(hook());
    lib->interstitial->view->close(false);
  }
}

// Each case breaks one step of the load chain and expects one failed "preload" event with its own
// message. The same provider runs through all of them, so a failure must also leave it able to
// load again.
TEST_F(InhouseProvider, HostileNamesAndBrokenAnswersEndInOneNoads) {
  started();
  const std::string img = server.host() + "/img/";
  server.image("text-hd.png", "<html>", "text/html");
  server.image("gone.png", "", "image/png", 404);
  // Half of a real picture: the signature is right, but the data stops early.
  server.image("cut-hd.png", png.substr(0, png.size() / 2));
  // The first 8 bytes are the PNG signature, so a check of the signature alone would let this
  // through.
  server.image("junk-hd.png", png.substr(0, 8) + std::string(100, 'j'));
  // A small file that declares 144 million pixels, 576 MB at four bytes each; it has to be refused
  // by its header, before any decoding.
  server.image("huge-hd.png", pf::testing::png_declaring(12000, 12000));
  // `what` names the case in a failure message, and `info` is only the beginning of the expected
  // text.
  struct Case {
    const char* what;
    std::function<void()> set;
    const char* info;
  } cases[] = {
      {"creative status", [&] { server.creative(creative(), 500); }, "creative status: 500"},
      {"creative not JSON", [&] { server.creative_text("<html>"); }, "Creative request failed"},
      {"creative refused", [&] { server.creative({{"success", false}, {"info", "none"}}); }, "Creative request failed"},
      {"template climbing out", [&] { server.creative(creative({{"template", "../layout_basic"}})); },
       "Error: template failed"},
      {"no template", [&] { server.creative(creative({{"template", ""}})); }, "Error: template failed"},
      {"template refused", [&] {
         // The name must be one that is not in the cache, or no template request would be sent and
         // the refusal never seen.
         server.creative(creative({{"template", "other"}}));
         server.tpl({{"success", false}, {"info", "gone"}});
       }, "Error: layout template failed"},
      {"template status", [&] {
         server.creative(creative({{"template", "other"}}));
         server.tpl({{"success", true}}, 404);
       }, "template status: 404"},
      {"asset climbing out", [&] { server.creative(creative({{"assets", {{"x", img + ".."}}}})); },
       "Error: bad asset data"},
      {"asset without file", [&] { server.creative(creative({{"assets", {{"x", img}}}})); }, "Error: bad asset data"},
      {"assets not an object", [&] { server.creative(creative({{"assets", "x"}})); }, "Error: missing assets data"},
      {"image refused", [&] { server.creative(creative({{"assets", {{"x", img + "gone.png"}}}})); },
       "asset status: 404"},
      {"image not png", [&] { server.creative(creative({{"assets", {{"x", img + "text.png"}}}})); },
       "asset content_type error: text/html"},
      {"image cut short", [&] { server.creative(creative({{"assets", {{"x", img + "cut.png"}}}})); },
       "asset image error: cut short"},
      {"junk after the signature", [&] { server.creative(creative({{"assets", {{"x", img + "junk.png"}}}})); },
       "asset image error: not a PNG"},
      {"12000 x 12000 pixels", [&] { server.creative(creative({{"assets", {{"x", img + "huge.png"}}}})); },
       "asset image error: it declares 12000 x 12000 pixels"},
      {"asset named as a state file", [&] { server.creative(creative({{"assets", {{"x", img + "lab_ref.json"}}}})); },
       "Error: bad asset data"},
  };
  for (const auto& c : cases) {
    // Puts the good template back after cases that spoiled it. It comes before set(), which may
    // spoil it again; the creative needs no reset because every case sets its own.
    server.tpl({{"success", true}, {"template", fixture_json("layout_basic.json")}});
    c.set();
    const size_t before = ad_events("preload").size();
    load();
    // Exactly one more event: neither silence nor a second report for the same load.
    ASSERT_EQ(ad_events("preload").size(), before + 1) << c.what;
    EXPECT_EQ(last_preload()["success"], false) << c.what;
    EXPECT_EQ(last_preload()["info"].get<std::string>().rfind(c.info, 0), 0u)
        << c.what << ": " << last_preload()["info"];
    EXPECT_FALSE(lib->interstitial->is_ready());
  }
  // Nothing of the refused answers is in the cache, nothing left the folder.
  for (const auto& f : cache_files())
    for (const char* refused : {"gone", "text", "cut", "junk", "huge", "lab_ref", ".download"})
      EXPECT_EQ(f.find(refused), std::string::npos) << f;
  // This is where "../layout_basic" would have landed from inside xpcache.
  EXPECT_FALSE(fs::exists(a.h.documents() / "layout_basic"));
  EXPECT_TRUE(a.h.errors().empty());
  // "noads" sends no ping.
  EXPECT_TRUE(server.requests("cn=noads").empty());
}

TEST_F(InhouseProvider, SecondLoadCancelsTheFirstAndRidDefaultsToNil) {
  started();
  pf::Json answer = creative();
  // Without a request id in the answer the pings carry the text "nil".
  answer.erase("request_id");
  server.creative(answer);
  // No frames run between the two calls, so the first request is still open when the second
  // replaces it; only one of them may report.
  lib->load_interstitial(hook());
  lib->load_interstitial(hook());  // before the first answer came
  settle();
  ASSERT_EQ(ad_events("preload").size(), 1u);
  EXPECT_EQ(last_preload()["success"], true);
  EXPECT_EQ(server.requests("&cn=loaded&rid=nil").size(), 1u);
}

TEST_F(InhouseProvider, AShowWithoutAViewReportsNothingToTheLibrary) {
  started();
  load();
  // The cached template loses its layout before the show.
  std::ofstream(a.h.documents() / "xpcache" / "layout_basic") << R"({"version": 3})";
  // The show reads the template from disk again, so a creative that loaded well can still fail to
  // build its view.
  lib->show_interstitial(hook());
  EXPECT_TRUE(ad_events("displayed").empty());
  EXPECT_FALSE(a.app->KEY_EVENT_BLOCKED);
  // The failure appears only in the module's raw event; no "displayed" goes out and the keys stay
  // free.
  auto raw = a.events("ToviraAdsEvent");
  ASSERT_FALSE(raw.empty());
  EXPECT_EQ(raw.back()["status"], "display_error");
  EXPECT_EQ(raw.back()["info"], "Creative creation error");
}

// Here LibAdsV2 makes the provider from the catalog and decides when to load, so the fixture's
// `lib` stays null.
TEST_F(InhouseProvider, TheLibraryDrivesTheWholeChainToInterstitialClose) {
  load_session(*a.app);
  pf::Json hook = {{"p", "tovira"}, {"pid", "xp_1"}, {"sid", ""}, {"tid", ""}, {"pr", 1}, {"ty", "interstitial"},
                   {"s", 1}, {"cap", "1"}, {"mid", 0}, {"fpe", 0}, {"v", "9"}, {"par", ""}};
  pf::Json doc = {{"a", "dusterlings"}, {"eu", "0"}, {"uh", "6"}, {"h", "minigame_finished"}, {"tba", "120"},
                  {"s", {{"play", {hook}}}}};
  // Both files have to be on disk before the library is constructed below.
  ASSERT_TRUE(a.app->utils->saveTable(doc, "lib_ads_settings.json"));
  ASSERT_TRUE(a.app->utils->saveTable({{"last_update", a.h.rt().clock().epoch_seconds()}}, "lib_ads_data.json"));
  auto ads = std::make_shared<LibAdsV2>(*a.app, default_provider_catalog());
  a.app->lib_ads = ads;
  // advance() moves the game's clock and settle() waits for real network traffic, so both are
  // needed. The loop covers at most 120 x 100 = 12000 ms of game time.
  for (int i = 0; i < 120 && ad_events("preload").empty(); ++i) {
    a.h.advance(100);
    settle();
  }
  ASSERT_EQ(ad_events("preload").size(), 1u);
  EXPECT_EQ(last_preload()["success"], true);
  ASSERT_TRUE(ads->check_will_show_interstitial("minigame_finished"));
  ASSERT_TRUE(ads->show_interstitial("minigame_finished"));
  settle();
  EXPECT_EQ(ad_events("displayed").size(), 1u);
  EXPECT_TRUE(a.app->KEY_EVENT_BLOCKED);
  a.h.advance(1000);
  // The close event may come only from closing the ad, not from time passing while it is shown.
  EXPECT_TRUE(a.events("interstitialClose").empty());
  // The back key closes the ad although KEY_EVENT_BLOCKED is set, and the library turns that into
  // one interstitialClose.
  EXPECT_TRUE(a.h.key("back"));
  EXPECT_EQ(a.events("interstitialClose").size(), 1u);
  EXPECT_FALSE(a.app->KEY_EVENT_BLOCKED);
  EXPECT_EQ(server.requests("&cn=displayed&rid=R1").size(), 1u);
  // The local `ads` is then the last holder named here and goes at the end of the test body,
  // before the fixture's app.
  a.app->lib_ads.reset();
}

TEST_F(InhouseProvider, TestPanelDrivesTheModulesOwnOperations) {
  // The panel takes its pid from this entry, so "xp_test" in the events and requests shows which
  // settings were used.
  a.app->tovira_settings["lib_ads_settings_test"] = {{"play", {{"tovira", {{"interstitial_params", {{"pid", "xp_test"}}}}}}}};
  make();
  auto panel = lib->test();
  ASSERT_EQ(panel->numChildren(), 4u);
  // The buttons lie 50 points apart, at 15, 65 and 115. The order matters: a load needs the init,
  // and "ready" needs the load.
  a.h.tap(75, 15);  // Init
  settle();
  EXPECT_EQ(a.events("lib_ads_event").back()["AppId"], "xp_test");
  a.h.tap(75, 65);  // Load interstitial
  settle();
  EXPECT_EQ(last_preload()["success"], true);
  EXPECT_NE(server.requests("&a=xp_test").size(), 0u);
  a.h.tap(75, 115);  // Interstitial ready
  EXPECT_TRUE(a.h.logged("interstitial ready: true"));
  panel->removeSelf();
}

TEST_F(InhouseProvider, ATemplateNameGoesIntoTheAddressEncoded) {
  started();
  server.creative(creative({{"template", "lay out#2"}}));
  load();
  EXPECT_EQ(last_preload()["success"], true);
  // A bare "#" would start a fragment and cut the name off in the address. The file on disk keeps
  // the name as it was given.
  EXPECT_EQ(server.requests("&tpl=lay%20out%232").size(), 1u);
  EXPECT_TRUE(cached("lay out#2"));
}

TEST_F(InhouseProvider, ACachedImageThatIsNoWholePngIsFetchedAgain) {
  started();
  load();
  // Uses up the ready creative, so that the next load goes through the cache again.
  lib->show_interstitial(hook());
  lib->interstitial->view->close(false);
  // Cut short on disk: the next load fetches it again and is served.
  std::ofstream(a.h.documents() / "xpcache" / "icon-hd.png", std::ios::binary | std::ios::trunc)
      << png.substr(0, png.size() - 20);
  load();
  EXPECT_EQ(last_preload()["success"], true);
  // One request from each load, while the undamaged banner still has only its first.
  EXPECT_EQ(server.requests("/img/icon-hd.png").size(), 2u);
  EXPECT_EQ(server.requests("/img/banner-hd.png").size(), 1u);
  std::ifstream in(a.h.documents() / "xpcache" / "icon-hd.png", std::ios::binary);
  // The cached file must match byte for byte, so the fetched picture has replaced the short one
  // completely.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), png);
}

// Runs the same setup on a 480 x 320 screen, where the pictures are asked for without "-hd".
class InhouseProviderPlainScreen : public InhouseProvider {
 public:
  InhouseProviderPlainScreen() : InhouseProvider({.width = 480, .height = 320}) {}
};

TEST_F(InhouseProviderPlainScreen, ImagesKeepTheirNamesWithoutSuffix) {
  started();
  load();
  EXPECT_EQ(last_preload()["success"], true);
  EXPECT_EQ(server.requests("/img/icon.png").size(), 1u);
  EXPECT_TRUE(cached("icon.png"));
  EXPECT_FALSE(cached("icon-hd.png"));
}

}  // namespace
}  // namespace duster::test
