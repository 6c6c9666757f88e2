// The promotion feed and its image cache, the toolbar icon and the
// carousel, against a loopback feed and image server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "core/parental_gate.h"
#include "game/lib_interface.h"
#include "platform/storage/storage.h"
#include "platform/time/clock.h"
#include "services/more_games/lib_crosspromo_v3.h"
#include "services/promo/lib_crosspromo_icon.h"
#include "services/remote_config/lib_remote_config.h"
#include "tests/services/promo_server.h"
#include "tests/services/services_fixture.h"

namespace duster::test {
namespace {

constexpr const char* kFeedPath = "/tovira_igxp.php";

// The server outlives the runtime, whose connections it would otherwise
// wait for.
struct ServerFirst {
  PromoServer server;
};

struct PromoFixture : ::testing::Test, ServerFirst, AppFixture {
  PromoFixture() {
    app->tovira_settings["crosspromo_host"] = "http://" + server.host();
    app->tovira_settings["show_crosspromo_icon"] = true;
    app->tovira_settings["showAds"] = true;
    app->tovira_settings["sku"] = "com.example.self";
    lib = std::make_shared<LibCrosspromoIcon>(*app);
  }
  Json asset(const std::string& id, double position, Json extra = Json::object()) {
    const std::string base = "http://" + server.host() + "/img/";
    for (const auto& f : {id + "_icon", id + "_land"}) {
      server.image("/img/" + f + ".png");
      server.image("/img/" + f + "-hd.png");
    }
    Json a = {{"app_sku", "com.example." + id},
              {"position", position},
              {"app_name", "App " + id},
              {"app_url", "https://store.example/" + id},
              {"view_url", "http://" + server.host() + "/view/" + id},
              {"icon", {{"image", base + id + "_icon.png"}, {"image_hd", base + id + "_icon-hd.png"}}},
              {"image_landscape", {{"image", base + id + "_land.png"}, {"image_hd", base + id + "_land-hd.png"}, {"width", 570}, {"height", 320}}},
              {"image_portrait", {{"image", base + id + "_port.png"}, {"image_hd", base + id + "_port-hd.png"}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) a[it.key()] = *it;
    return a;
  }
  // The entries as a list whatever their number (one braced Json is the
  // Json itself under some compilers, a list of one under others).
  void serve(const std::vector<Json>& assets, Json control = Json{{"v", 1}}) {
    Json doc = {{"assets_data", Json(assets)}};
    if (!control.is_null()) doc["control_data"] = control;
    server.route(kFeedPath, 200, doc.dump());
  }
  // Runs the feed's delay and every image download to its end.
  void settle() {
    h.advance(5000);
    for (int i = 0; i < 40; ++i) {
      h.advance(120);
      pump([&] { return h.rt().http().pending() == 0; });
    }
  }
  Json feed_file() { return app->utils->loadTable(LibCrosspromoIcon::kFeedFile); }
  std::vector<std::string> skus(const Json& feed) {
    std::vector<std::string> out;
    for (const auto& a : feed["assets_data"]) out.push_back(a["app_sku"]);
    return out;
  }
  std::shared_ptr<PromoIconButton> button() {
    return std::static_pointer_cast<PromoIconButton>(lib->new_crosspromo_button(1.1));
  }
  // Impressions the server saw, once every request sent has arrived.
  int views() {
    pump([&] { return h.rt().http().pending() == 0; });
    int n = 0;
    for (const auto& t : server.targets()) n += t.starts_with("/view/");
    return n;
  }

  std::shared_ptr<LibCrosspromoIcon> lib;
};

TEST_F(PromoFixture, FeedIsFilteredSortedAndBecomesReadyWithItsImages) {
  lib->installed_packages = [] { return std::string("com.example.b;com.other"); };
  serve({asset("c", 3), asset("self", 1, {{"app_sku", "com.example.self"}}), asset("a", 2), asset("b", 0)});
  auto b = button();
  EXPECT_FALSE(b->isVisible);
  settle();
  EXPECT_EQ(skus(feed_file()), (std::vector<std::string>{"com.example.a", "com.example.c"}));
  EXPECT_TRUE(lib->check_images_downloaded());
  EXPECT_TRUE(b->isVisible) << "shown once every image is in";
  EXPECT_EQ(b->icon_count(), 2u);
  EXPECT_TRUE(app->utils->fileExists(LibCrosspromoIcon::kStateFile));
  EXPECT_NE(server.targets().front().find("s=play&a=com.example.self"), std::string::npos);
}

TEST_F(PromoFixture, AllInstalledPromotesEveryOtherAppAndOwnAppOnlyStoresNothing) {
  lib->installed_packages = [] { return std::string("com.example.a;com.example.b"); };
  serve({asset("a", 1), asset("b", 2), asset("self", 0, {{"app_sku", "com.example.self"}})});
  lib->init();
  settle();
  EXPECT_EQ(skus(feed_file()), (std::vector<std::string>{"com.example.a", "com.example.b"}));

  auto other = std::make_shared<LibCrosspromoIcon>(*app);
  app->utils->saveTable({{"last_update", 5}}, LibCrosspromoIcon::kStateFile);
  app->rt.storage().remove(LibCrosspromoIcon::kFeedFile);
  serve({asset("self", 0, {{"app_sku", "com.example.self"}})});
  other->init();
  settle();
  EXPECT_FALSE(app->utils->fileExists(LibCrosspromoIcon::kFeedFile));
  EXPECT_EQ(app->utils->loadTable(LibCrosspromoIcon::kStateFile)["last_update"], 5);
}

// An error answer is a failed request, also when its body reads as a feed:
// nothing is stored and last_update does not move, so the next run asks again.
TEST_F(PromoFixture, AnErrorAnswerIsAFailedRequest) {
  server.route(kFeedPath, 503, Json{{"assets_data", Json::array({asset("a", 1)})}, {"control_data", {{"v", 1}}}}.dump());
  lib->init();
  settle();
  EXPECT_EQ(server.hits(kFeedPath), 1);
  EXPECT_FALSE(app->utils->fileExists(LibCrosspromoIcon::kFeedFile));
  EXPECT_FALSE(app->utils->fileExists(LibCrosspromoIcon::kStateFile));
}

TEST_F(PromoFixture, DailyRefreshComparesWithTheReadyFeed) {
  serve({asset("a", 1), asset("b", 2)});
  lib->init();
  settle();
  const int feeds = server.hits(kFeedPath);
  // The next run, before a day passed: no request, the icon from the cache.
  auto run2 = std::make_shared<LibCrosspromoIcon>(*app);
  run2->init();
  settle();
  EXPECT_EQ(server.hits(kFeedPath), feeds);
  EXPECT_TRUE(run2->ready_has_entries());

  // A day later the same feed only renews last_update.
  h.rt().clock().set_epoch_seconds(h.rt().clock().epoch_seconds() + 86400);
  const int64_t day = h.rt().clock().epoch_seconds();
  const auto before = app->rt.storage().read(LibCrosspromoIcon::kFeedFile);
  auto run3 = std::make_shared<LibCrosspromoIcon>(*app);
  run3->init();
  settle();
  EXPECT_EQ(server.hits(kFeedPath), feeds + 1);
  EXPECT_GE(app->utils->loadTable(LibCrosspromoIcon::kStateFile)["last_update"].get<int64_t>(), day);
  EXPECT_EQ(app->rt.storage().read(LibCrosspromoIcon::kFeedFile), before);

  // A day later again a third app: stored, its images fetched.
  h.rt().clock().set_epoch_seconds(h.rt().clock().epoch_seconds() + 86400);
  serve({asset("a", 1), asset("b", 2), asset("c", 3)});
  auto run4 = std::make_shared<LibCrosspromoIcon>(*app);
  run4->init();
  settle();
  EXPECT_EQ(feed_file()["assets_data"].size(), 3u);
  EXPECT_TRUE(lib->images.has(lib->image_file(feed_file()["assets_data"][2], "image_landscape")));
  const std::string a_icon = lib->image_file(feed_file()["assets_data"][0], "icon");
  EXPECT_EQ(server.hits("/img/" + a_icon), 1) << "images are fetched once";
}

// The two promotion modules write "TAG: (", the whole seconds, "): " and the
// text; every other module "TAG (seconds): text".
TEST_F(PromoFixture, DebugLinesTakeTheirModulesForm) {
  h.advance(1500);
  lib->init();
  app->tovira_settings["network_mode"] = "http://";
  app->tovira_settings["more_games_host"] = server.host();
  auto more = std::make_shared<LibCrosspromoV3>(*app);
  more->check_list();
  new_config(*app)->parse_config(Json::array());
  pump([&] { return h.rt().http().pending() == 0; });
  for (const char* form : {R"(LIB CROSSPROMO ICON: \(1\): Load from web because file doesnt exist)",
                           R"(MORE TOVIRA GAMES: \(1\): Load from web because file doesnt exist)",
                           R"(LIB_REMOTE_CONFIG \(1\.5\d\d\): error: parse_config: bad config data)"}) {
    const std::regex line(form);
    EXPECT_TRUE(std::any_of(h.log_lines().begin(), h.log_lines().end(),
                            [&](const std::string& l) { return std::regex_match(l, line); }))
        << form;
  }
}

TEST(PromoFeedCompare, FieldsRecordsAndControlData) {
  const Json a = {{"assets_data", {{{"app_sku", "x"}, {"icon", {{"image", "i"}}}}}}, {"control_data", {{"v", 1}}}};
  struct Case {
    const char* what;
    Json changed;
    bool same;
  };
  Json extra_field = a, other_icon = a, no_control = a, other_control = a, no_record = a;
  extra_field["assets_data"][0]["new_field"] = 1;
  other_icon["assets_data"][0]["icon"]["image"] = "j";
  no_control.erase("control_data");
  other_control["control_data"]["v"] = 2;
  no_record["assets_data"][0].erase("icon");
  for (const auto& c : std::vector<Case>{{"equal", a, true},
                                         {"field only in the new entry", extra_field, true},
                                         {"record field changed", other_icon, false},
                                         {"record missing", no_record, false},
                                         {"no control_data", no_control, false},
                                         {"control_data changed", other_control, false}})
    EXPECT_EQ(same_promo_feed(a, c.changed), c.same) << c.what;
}

TEST_F(PromoFixture, ImageFaultsNeverEnterTheCache) {
  // An entry whose addresses end in "..": dropped; an image that answers
  // an error page: tried a bounded number of times, never cached.
  Json bad = asset("bad", 1);
  bad["icon"]["image"] = "http://" + server.host() + "/img/..";
  Json broken = asset("broken", 2);
  for (const char* f : {"/img/broken_icon.png", "/img/broken_icon-hd.png"})
    server.route(f, 404, "<html>not found</html>", "text/html");
  serve({bad, broken});
  auto b = button();
  settle();
  EXPECT_EQ(skus(feed_file()), std::vector<std::string>{"com.example.broken"});
  const std::string file = lib->image_file(feed_file()["assets_data"][0], "icon");
  EXPECT_FALSE(lib->images.has(file));
  EXPECT_EQ(server.hits("/img/" + file), 3);
  EXPECT_FALSE(b->isVisible);
}

TEST_F(PromoFixture, ABrokenCachedImageIsFetchedAgainBeforeTheIconShows) {
  serve({asset("a", 1)});
  lib->init();
  settle();
  const Json entry = feed_file()["assets_data"][0];
  const std::string creative = lib->images.folder() + lib->image_file(entry, "image_landscape");
  const std::string png = test_png();
  // The next run finds the creative cut short on disk: it is fetched again,
  // and the icon, drawn from the cache, shows once it is whole.
  ASSERT_TRUE(app->rt.storage().write(creative, png.substr(0, png.size() / 2)));
  auto run2 = std::make_shared<LibCrosspromoIcon>(*app);
  lib = run2;
  auto b = button();
  EXPECT_FALSE(b->isVisible);
  settle();
  EXPECT_EQ(app->rt.storage().read(creative), png);
  EXPECT_EQ(server.hits("/img/" + lib->image_file(entry, "image_landscape")), 2);
  ASSERT_TRUE(b->isVisible);
  auto icon = std::dynamic_pointer_cast<pf::ImageNode>(b->items[Key{std::string("icon_1")}]);
  ASSERT_TRUE(icon);
  EXPECT_FALSE(icon->placeholder());
}

TEST_F(PromoFixture, AMillionEntriesKeepTheFirstFiftyAndADeepAnswerStoresNothing) {
  // Only the feed's answer matters here, not its images.
  auto answered = [&](auto& run) {
    const int sent = server.hits(kFeedPath);
    run->init();
    h.advance(5000);
    pump([&] { return server.hits(kFeedPath) > sent && h.rt().http().pending() == 0; });
  };
  // The first 60 real entries, then a million empty ones.
  std::string body = R"({"control_data": {"v": 1}, "assets_data": [)";
  for (int i = 0; i < 60; ++i) body += asset("e" + std::to_string(i), i).dump() + ",";
  for (int i = 0; i < 1'000'000; ++i) body += "{},";
  body.back() = ']';
  body += "}";
  // 3 MB: past the HTTP layer's limit, which would refuse it before the feed
  // sees it; the feed's own bound is what this tests.
  h.rt().http().set_limits({.max_body_bytes = 8 << 20});
  server.route(kFeedPath, 200, body);
  answered(lib);
  const Json stored = feed_file();
  ASSERT_EQ(stored["assets_data"].size(), 50u);
  EXPECT_EQ(stored["assets_data"][49]["app_sku"], "com.example.e49");
  EXPECT_TRUE(h.logged("feed of 1000060 entries: only the first 50 kept"));

  // A day later an answer nested deeper than any reader takes: nothing of
  // it is stored, and the refresh stays due.
  h.rt().clock().set_epoch_seconds(h.rt().clock().epoch_seconds() + 86400);
  const Json state = app->utils->loadTable(LibCrosspromoIcon::kStateFile);
  server.route(kFeedPath, 200,
               R"({"control_data": {"v": 2}, "assets_data": [)" + asset("deep", 1).dump() + R"(, {"x": )" +
                   std::string(10000, '[') + std::string(10000, ']') + "}]}");
  auto run2 = std::make_shared<LibCrosspromoIcon>(*app);
  answered(run2);
  EXPECT_EQ(feed_file(), stored);
  EXPECT_EQ(app->utils->loadTable(LibCrosspromoIcon::kStateFile), state);
}

TEST_F(PromoFixture, IconRotatesByDisplayTimeAndGoesOnWhereTheLastLeft) {
  serve({asset("a", 1, {{"display_time", 10}}), asset("b", 2, {{"display_time", 20}}), asset("c", 3)});
  lib->init();
  settle();
  auto b = button();
  ASSERT_TRUE(b->isVisible);
  EXPECT_EQ(b->icon_id, 1);
  h.advance(10050);
  EXPECT_EQ(b->icon_id, 2);
  h.advance(19900);
  EXPECT_EQ(b->icon_id, 2);
  h.advance(200);
  EXPECT_EQ(b->icon_id, 3);
  b->destroy();
  auto next = button();
  EXPECT_EQ(next->icon_id, 1) << "the app after the one shown last";
  // The remote configuration switches the icon off: it shrinks away.
  app->tovira_settings["show_crosspromo_icon"] = false;
  h.rt().bus().dispatch({{"name", "remote_config_event"}, {"status", "refresh"}});
  h.advance(200);
  EXPECT_FALSE(next->isVisible);
}

// The icon shows under showAds or force_show_crosspromo_icon, and only once
// show_crosspromo_icon is true: a button whose feed is ready before the
// remote configuration has answered waits for that answer.
TEST_F(PromoFixture, VisibilityFollowsTheAdSwitchesAndWaitsForTheRemoteConfiguration) {
  serve({asset("a", 1)});
  lib->init();
  settle();
  const struct {
    bool show_ads, force, shown;
  } cases[] = {{true, false, true}, {false, true, true}, {false, false, false}};
  for (const auto& c : cases) {
    app->tovira_settings["showAds"] = c.show_ads;
    app->tovira_settings["force_show_crosspromo_icon"] = c.force;
    auto b = button();
    EXPECT_EQ(b->isVisible, c.shown) << c.show_ads << c.force;
    b->destroy();
  }
  app->tovira_settings["showAds"] = true;
  app->tovira_settings.erase("show_crosspromo_icon");
  auto b = button();
  EXPECT_FALSE(b->isVisible);
  EXPECT_TRUE(b->can_be_visible);
  app->tovira_settings["show_crosspromo_icon"] = true;
  h.rt().bus().dispatch({{"name", "remote_config_event"}, {"status", "refresh"}});
  EXPECT_TRUE(b->isVisible);
}

struct CarouselFixture : PromoFixture {
  void open(int apps, int start) {
    std::vector<Json> assets;
    for (int i = 1; i <= apps; ++i) assets.push_back(asset(std::string(1, char('a' + i - 1)), i));
    serve(assets);
    lib->init();
    settle();
    icon = button();
    carousel = lib->new_crosspromo("com.example." + std::string(1, char('a' + start - 1)));
    h.advance(250);
    const auto e = screen_edges(*app);
    W = e.width, cx = e.cx, cy = e.cy;
  }
  int middle() { return carousel->get_middle_creative().page->id; }
  std::shared_ptr<PromoIconButton> icon;
  std::shared_ptr<PromoCarousel> carousel;
  double W = 0, cx = 0, cy = 0;
};

TEST_F(CarouselFixture, SlowDragPastHalfShowsTheNeighbourAndSnaps) {
  open(5, 3);
  EXPECT_EQ(middle(), 3);
  EXPECT_EQ(carousel->dot(), 3);
  EXPECT_EQ(views(), 1);
  // More than half the screen width to the right, slowly.
  auto& in = h.rt().input();
  in.touch("began", cx - 150, cy);
  for (int i = 1; i <= 36; ++i) {
    h.frames(1);
    in.touch("moved", cx - 150 + 300.0 * i / 36, cy);
  }
  EXPECT_EQ(carousel->dot(), 2) << "the dots follow the page nearest the centre";
  in.touch("ended", cx + 150, cy);
  h.advance(600);
  EXPECT_EQ(middle(), 2);
  EXPECT_NEAR(carousel->pages[1]->x, 0, 1e-6);
  EXPECT_NEAR(carousel->pages[0]->x, -W, 1e-6);
  EXPECT_NEAR(carousel->pages[2]->x, W, 1e-6);
  EXPECT_EQ(views(), 2);
}

TEST_F(CarouselFixture, FlickMovesOnePageAndSlowOrSteepStrokesSnapBack) {
  open(3, 1);
  // A quick flick of 100 points to the left: the next page.
  h.drag({{cx + 50, cy}, {cx - 50, cy}}, 150);
  h.advance(600);
  EXPECT_EQ(middle(), 2);
  // A slow drag of 100 points snaps back to the same page: no impression.
  EXPECT_EQ(views(), 2);
  h.drag({{cx + 50, cy}, {cx - 50, cy}}, 600);
  h.advance(300);
  EXPECT_EQ(middle(), 2);
  EXPECT_NEAR(carousel->pages[1]->x, 0, 1e-6);
  // A flick at 45 degrees snaps back as well.
  h.drag({{cx + 50, cy - 50}, {cx - 50, cy + 50}}, 150);
  h.advance(300);
  EXPECT_EQ(middle(), 2);
  h.frames(5);
  EXPECT_EQ(views(), 2);
}

TEST_F(CarouselFixture, ArrowsPageAndWrapAround) {
  open(3, 1);
  auto tap = [&](const pf::NodePtr& n) {
    const auto b = n->contentBounds();
    h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    h.advance(600);
  };
  tap(carousel->left_arrow);  // the previous page comes in from the left
  EXPECT_EQ(middle(), 3) << "past the first to the last";
  tap(carousel->right_arrow);
  EXPECT_EQ(middle(), 1);
  tap(carousel->right_arrow);
  EXPECT_EQ(middle(), 2);
}

TEST_F(CarouselFixture, OneAppHasNoArrowsAndDoesNotDrag) {
  open(1, 1);
  EXPECT_FALSE(carousel->left_arrow);
  h.drag({{cx + 50, cy}, {cx - 100, cy}}, 150);
  h.advance(300);
  EXPECT_EQ(carousel->pages[0]->x, 0);
}

TEST_F(CarouselFixture, DownloadGoesThroughTheGateAndBackKeyClosesUnderIt) {
  app->tovira_settings["parental_gate"] = true;
  app->parental_gate = std::make_unique<ParentalGate>(*app);
  open(2, 2);
  EXPECT_EQ(app->KEY_EVENT_BLOCKED.holders(), std::vector<std::string>{"crosspromo_carousel"});
  auto button = carousel->pages[1]->items[key("download_button")];
  const auto b = button->contentBounds();
  h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  h.advance(300);
  auto gate = app->parental_gate->open_dialog();
  ASSERT_TRUE(gate);
  EXPECT_TRUE(h.rt().native().opened_urls().empty());
  const auto logged = events("analytics_event");
  EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                          [](const Json& e) { return e["log_name"] == "crosspromo_creative_touched"; }));
  // The back key closes the gate first, which leaves the carousel's block.
  h.key("back");
  h.frames(2);
  EXPECT_FALSE(app->parental_gate->open_dialog());
  EXPECT_FALSE(carousel->destroyed());
  EXPECT_EQ(app->KEY_EVENT_BLOCKED.holders(), std::vector<std::string>{"crosspromo_carousel"});
  // Again: the carousel closes, and the icon moves on 250 ms later.
  const auto shown = icon->icon_id;
  h.key("back");
  h.advance(250);
  EXPECT_TRUE(carousel->destroyed());
  EXPECT_FALSE(app->KEY_EVENT_BLOCKED);
  EXPECT_EQ(events("on_crosspromo_open").back()["mode"], false);
  h.advance(300);
  EXPECT_NE(icon->icon_id, shown);
  EXPECT_TRUE(h.rt().native().opened_urls().empty());
}

}  // namespace
}  // namespace duster::test
