// The more-games list, its icon cache and poll, the corner button and the
// grid screen, against a loopback list server and the built-in list.
#include <gtest/gtest.h>

#include "core/parental_gate.h"
#include "platform/storage/storage.h"
#include "platform/time/clock.h"
#include "platform/widget/scroll_view.h"
#include "services/image_cache/image_cache.h"
#include "services/more_games/lib_crosspromo_v3.h"
#include "tests/services/promo_server.h"
#include "tests/services/services_fixture.h"

namespace duster::test {
namespace {

constexpr const char* kListPath = "/kettlewise/list.php";

Json entry(const std::string& id) {
  return {{"app_id", id},
          {"app_name", "App " + id},
          {"url_icon", "HOST/icons/" + id + ".png"},
          {"url_icon_hd", "HOST/icons/" + id + "-hd.png"},
          {"url_store", "store.example/" + id}};
}

// The server outlives the runtime, whose connections it would otherwise
// wait for.
struct ServerFirst {
  PromoServer server;
};

// The order of the bases matters: they are built left to right and destroyed in reverse, so the
// server is up before the app and goes after it. The member lib goes before both.
struct MoreGamesFixture : ::testing::Test, ServerFirst, AppFixture {
  MoreGamesFixture() {
    app->tovira_settings["network_mode"] = "http://";
    app->tovira_settings["more_games_host"] = server.host();
    lib = std::make_shared<LibCrosspromoV3>(*app);
  }
  // Serves a list of these apps (and their icons) at version `version`.
  void serve(const std::vector<std::string>& ids, Json version = 1) {
    // Replaces whatever list was served before. The entries name icons under /icons/, but the
    // pictures are served under /new_icons/, where the library fetches them. The -hd addresses get
    // no route and would answer 404.
    Json games = Json::array();
    for (const auto& id : ids) {
      auto e = entry(id);
      for (const char* k : {"url_icon", "url_icon_hd"}) {
        std::string u = e[k];
        // Cuts the four letters of "HOST" and keeps the path, so "HOST/icons/a.png" becomes the
        // server's address followed by "/icons/a.png".
        e[k] = server.host() + u.substr(4);
      }
      games.push_back(e);
      server.image("/new_icons/" + id + ".png");
    }
    server.route(kListPath, 200, Json{{"version", version}, {"games", games}}.dump());
  }
  Json list_file() { return app->utils->loadTable(LibCrosspromoV3::kListFile); }
  // Good for a first list only: once a list is stored the file exists already, so tests that serve
  // a second one wait for a change in its contents instead.
  void wait_list() {
    pump([&] { return app->utils->fileExists(LibCrosspromoV3::kListFile) && h.rt().http().pending() == 0; });
  }
  void wait_idle() {
    pump([&] { return h.rt().http().pending() == 0; });
  }
  // A day later on the wall clock.
  void next_day() { h.rt().clock().set_epoch_seconds(h.rt().clock().epoch_seconds() + 86400); }

  std::shared_ptr<LibCrosspromoV3> lib;
};

TEST(MoreGamesGrid, ColumnsCellsAndFirstCentre) {
  // Landscape, 570 points available on a 570-point screen.
  auto g = more_games_grid(570, 570, false);
  // Each column takes a 15-point gap and the sides 20 points together: 570 - 6 * 15 - 20 = 460,
  // and 460 / 6 = 76.667 per cell.
  EXPECT_EQ(g.columns, 6);
  EXPECT_NEAR(g.cell_w, 76.667, 0.01);
  EXPECT_NEAR(g.cell_h, 103.82, 0.01);
  EXPECT_NEAR(g.icon_scale, 0.7986, 0.001);
  EXPECT_NEAR(g.x0, (76.667 + 15) / 2 + 10, 0.01);
  EXPECT_NEAR(g.y0, (103.82 + 10) / 2 + 60, 0.01);
  // Portrait: four columns; a narrower available width centres the grid.
  auto p = more_games_grid(400, 360, true);
  EXPECT_EQ(p.columns, 4);
  EXPECT_NEAR(p.cell_w, (360.0 - 60 - 20) / 4, 1e-9);
  // The last 20 is half of the 400 - 360 points left over, which centres the grid. With cells of
  // (360 - 60 - 20) / 4 = 70 points the first centre is at 42.5 + 10 + 20 = 72.5.
  EXPECT_NEAR(p.x0, (p.cell_w + 15) / 2 + 10 + 20, 1e-9);
}

TEST_F(MoreGamesFixture, NewMarksFromTheSecondListOnAndKeptUntilShown) {
  serve({"a", "b"});
  lib->check_list();
  wait_list();
  wait_idle();
  EXPECT_TRUE(events("new_crosspromo_apps").empty()) << "the first web list marks nothing";
  auto first = list_file();
  EXPECT_EQ(first["from_web"], true);
  // An app that is not new has no "new" key at all, rather than one set to false.
  EXPECT_FALSE(first["1"].contains("new"));
  EXPECT_TRUE(lib->icons.has("a.png") && lib->icons.has("b.png"));

  // A day later the list has one more app: it is marked and announced.
  next_day();
  serve({"a", "b", "c"}, 2);
  lib->check_list();
  // The file is there from the first list, so the wait is for its third entry.
  pump([&] { return list_file().contains("3"); });
  wait_idle();
  EXPECT_EQ(list_file()["3"].value("new", false), true);
  EXPECT_FALSE(list_file()["1"].contains("new"));
  ASSERT_EQ(events("new_crosspromo_apps").size(), 1u);
  EXPECT_EQ(events("new_crosspromo_apps")[0]["status"], true);
  // Targets are kept in order of arrival with icon requests among them, so the last one with the
  // list's path is the latest refresh.
  std::string last_list;
  for (const auto& t : server.targets())
    if (t.starts_with(kListPath)) last_list = t;
  // The request left before version 2 was answered, so it carries the version of the first list.
  EXPECT_NE(last_list.find("&version=1"), std::string::npos) << "asks with the stored version";

  // Another refresh before any grid showed "c", with "b" gone: "c" keeps
  // its mark, "b" is not reported.
  next_day();
  serve({"a", "c"}, 3);
  lib->check_list();
  pump([&] { return !list_file().contains("3"); });
  // Entries are numbered by their place in the list: with "b" gone, "c" moves from "3" to "2" and
  // its mark has to move with it.
  EXPECT_EQ(list_file()["2"].value("app_id", ""), "c");
  EXPECT_EQ(list_file()["2"].value("new", false), true);
  // Still the one event from before: a mark carried over is not announced again.
  EXPECT_EQ(events("new_crosspromo_apps").size(), 1u);

  // The grid shows it once, then the mark is gone from the file.
  auto screen = lib->new_crosspromo();
  // Both icons are in the cache, so the cells are there at once, without a poll.
  EXPECT_EQ(screen->cells(), 2u);
  ASSERT_TRUE(screen->items.count(Key{std::string("icon_download_2")}));
  EXPECT_FALSE(list_file()["2"].contains("new"));
  // The closing event with status false is what takes the badge off the corner button.
  EXPECT_EQ(events("new_crosspromo_apps").back()["status"], false);
}

TEST_F(MoreGamesFixture, EmptyRefreshKeepsTheListAndPostponesTheNext) {
  serve({"a"});
  lib->check_list();
  wait_list();
  wait_idle();
  next_day();
  server.route(kListPath, 200, R"({"version": 7, "games": []})");
  lib->check_list();
  // The list file does not change here, so the stored version is the sign that the empty answer
  // has been handled.
  pump([&] { return app->utils->loadTable(LibCrosspromoV3::kVersionFile).value("version", 0) == 7; });
  EXPECT_EQ(list_file()["1"]["app_id"], "a");
  const int sent = server.hits(kListPath);
  lib->check_list();
  EXPECT_EQ(lib->shown.games.size(), 1u) << "not due again: the stored list shows";
  wait_idle();
  // Compared only after the connections are idle, so that a request sent by mistake would have
  // been counted.
  EXPECT_EQ(server.hits(kListPath), sent);
}

TEST_F(MoreGamesFixture, AtMostTwentyRefreshesARun) {
  serve({"a"});
  lib->check_list();
  wait_list();
  wait_idle();
  next_day();
  server.route(kListPath, 500, "{}");  // an error page is no answer
  // Taken after the first, answered refresh, which is therefore outside the twenty. A failed
  // answer leaves the refresh due, so each of the 25 checks would ask again: 20 do and the last 5
  // do not.
  const int before = server.hits(kListPath);
  for (int i = 0; i < 25; ++i) {
    lib->check_list();
    // Lets each request end before the next check, so that none is still open when the next
    // begins.
    wait_idle();
  }
  EXPECT_EQ(server.hits(kListPath) - before, 20);
  // Then the stored list is shown from its cached icons.
  EXPECT_EQ(lib->shown.games.size(), 1u);
}

TEST_F(MoreGamesFixture, OfflineScreenWaitsTwentyChecksThenShowsTheBuiltInList) {
  app->tovira_settings["more_games_host"] = "127.0.0.1:1";  // refused
  auto screen = lib->new_crosspromo();
  EXPECT_TRUE(screen->items.count(key("loading_image")));
  EXPECT_EQ(app->KEY_EVENT_BLOCKED.holders(), std::vector<std::string>{"more_games"});
  // Twenty checks half a second apart end at 10000 ms. The test looks before that, at 9400 ms, and
  // after it, at 10100 ms.
  h.advance(9400);
  EXPECT_EQ(screen->cells(), 0u);
  EXPECT_TRUE(lib->poll_running());
  h.advance(700);
  EXPECT_FALSE(lib->poll_running());
  EXPECT_EQ(screen->cells(), 4u) << "the play store's built-in list";
  EXPECT_FALSE(screen->items.count(key("loading_image")));
  // The built-in list is shown without being stored, so no list file is left behind.
  EXPECT_FALSE(app->utils->fileExists(LibCrosspromoV3::kListFile));
}

TEST_F(MoreGamesFixture, WaitingScreenIsServedByTheButtonsEarlyFetch) {
  // First run: the screen opens and waits; then the remote configuration
  // switches the button on, whose background check fetches the list too.
  app->tovira_settings["more_tovira_games"] = false;
  serve({"a", "b"});
  auto button = lib->new_crosspromo_button();
  EXPECT_FALSE(button->isVisible);
  auto screen = lib->new_crosspromo();
  app->tovira_settings["more_tovira_games"] = true;
  h.rt().bus().dispatch({{"name", "remote_config_event"}, {"status", "refresh"}});
  EXPECT_TRUE(button->isVisible);
  // The button's check runs in the background and needs no poll of its own, but it must not stop
  // the one the open screen depends on.
  EXPECT_TRUE(lib->poll_running()) << "the waiting screen keeps its poll";
  wait_list();
  wait_idle();
  // Long enough for one more check of the poll, which finds the list and its icons and fills the
  // grid.
  h.advance(600);
  EXPECT_EQ(screen->cells(), 2u);
  EXPECT_FALSE(screen->items.count(key("loading_image")));
}

TEST_F(MoreGamesFixture, BackgroundCheckStoresTheListWithoutIcons) {
  serve({"a"});
  auto button = lib->new_crosspromo_button();
  app->tovira_settings["more_tovira_games"] = true;
  h.rt().bus().dispatch({{"name", "remote_config_event"}, {"status", "refresh"}});
  wait_list();
  wait_idle();
  EXPECT_FALSE(lib->poll_running());
  // With no screen waiting, only the list is fetched; the icons are left until something needs to
  // draw them.
  EXPECT_FALSE(lib->icons.has("a.png"));
  // The remote configuration turns it off again: it shrinks away.
  app->tovira_settings["more_tovira_games"] = false;
  h.rt().bus().dispatch({{"name", "remote_config_event"}, {"status", "refresh"}});
  // The button stays visible while it shrinks, so the flag is read after the animation.
  h.advance(200);
  EXPECT_FALSE(button->isVisible);
}

TEST_F(MoreGamesFixture, BadgeFollowsNewApps) {
  auto button = lib->new_crosspromo_button();
  // The event is sent by hand: the badge depends on its status alone, and no list is needed.
  h.rt().bus().dispatch({{"name", "new_crosspromo_apps"}, {"status", true}});
  EXPECT_TRUE(button->items.count(key("exclamation")));
  h.rt().bus().dispatch({{"name", "new_crosspromo_apps"}, {"status", false}});
  EXPECT_FALSE(button->items.count(key("exclamation")));
}

TEST_F(MoreGamesFixture, CellLeadsThroughTheGateToTheStorePage) {
  app->tovira_settings["parental_gate"] = true;
  app->parental_gate = std::make_unique<ParentalGate>(*app);
  serve({"a", "b"});
  lib->check_list();
  wait_list();
  wait_idle();
  auto screen = lib->new_crosspromo();
  ASSERT_EQ(screen->cells(), 2u);
  h.advance(250);  // the opening fade
  auto cell = screen->items[Key{std::string("icon_2")}];  // the card of the second cell
  ASSERT_TRUE(cell);
  // The drag runs 40 points upwards from the middle of the card in 100 ms, so it begins as a touch
  // on the cell and must turn into a scroll.
  const auto b = cell->contentBounds();
  // A vertical drag that starts on a cell scrolls and opens nothing.
  h.drag({{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2}, {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2 - 40}}, 100);
  h.advance(400);
  EXPECT_FALSE(app->parental_gate->open_dialog());
  // Two quick taps open the gate once.
  const auto b2 = cell->contentBounds();
  // The bounds were read again because the scroll may have moved the card. The second tap lands on
  // the same point, before the gate has had any time to open.
  h.tap((b2.xMin + b2.xMax) / 2, (b2.yMin + b2.yMax) / 2);
  h.tap((b2.xMin + b2.xMax) / 2, (b2.yMin + b2.yMax) / 2);
  h.advance(400);
  auto gate = app->parental_gate->open_dialog();
  ASSERT_TRUE(gate);
  EXPECT_TRUE(h.rt().native().opened_urls().empty());
  // Types the number the gate expects one digit at a time, so 42 would be "4" and then "2".
  for (char c : std::to_string(gate->n)) gate->press_key(std::string(1, c));
  gate->press_continue();
  // The page opens some time after the right answer, not within the key press.
  h.advance(1100);
  ASSERT_EQ(h.rt().native().opened_urls().size(), 1u);
  EXPECT_EQ(h.rt().native().opened_urls()[0], "https://store.example/b");
  auto logged = events("analytics_event");
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back()["log_name"], "crosspromo_v3");
}

TEST_F(MoreGamesFixture, BackKeyClosesTheScreenOnly) {
  // No list is served, so the screen is still waiting when it closes, and closing has to end the
  // poll and release the key block as well.
  auto screen = lib->new_crosspromo();
  h.advance(250);
  EXPECT_TRUE(app->KEY_EVENT_BLOCKED);
  h.key("back");
  h.advance(250);
  EXPECT_TRUE(screen->destroyed());
  EXPECT_FALSE(app->KEY_EVENT_BLOCKED);
  EXPECT_FALSE(lib->crosspromo_obj.lock());
  EXPECT_FALSE(lib->poll_running());
}

TEST_F(MoreGamesFixture, ListEntriesWithHostileIconNamesAreDropped) {
  serve({"a"});
  // "a" is the one good entry. Each of the others has one icon address whose last part is no
  // usable picture name: "..", or the name of a JSON file.
  Json games = Json::array({entry("a"), entry("b"), entry("c"), entry("d")});
  games[0]["url_icon"] = server.host() + "/icons/a.png";
  games[0]["url_icon_hd"] = server.host() + "/icons/a-hd.png";
  games[1]["url_icon"] = server.host() + "/icons/..";
  games[2]["url_icon"] = server.host() + "/icons/crosspromo_icon.json";
  games[3]["url_icon_hd"] = server.host() + "/icons/gdpr_notice.json";
  // Replaces the list set by serve() above, which is called for the sake of the icon of "a".
  server.route(kListPath, 200, Json{{"version", 1}, {"games", games}}.dump());
  lib->check_list();
  wait_list();
  wait_idle();
  EXPECT_TRUE(list_file().contains("1"));
  // Kept entries are numbered without gaps, so a missing "2" shows that all three others were
  // dropped.
  EXPECT_FALSE(list_file().contains("2"));
  EXPECT_FALSE(app->utils->fileExists("gdpr_notice.json"));
}

TEST_F(MoreGamesFixture, ABrokenCachedIconIsFetchedAgainAndTheGridDrawsTheCachedOne) {
  serve({"a", "b"});
  lib->check_list();
  wait_list();
  wait_idle();
  const std::string png = test_png();
  // The first eight bytes are the PNG signature, so the file begins like a picture but does not
  // decode. A look at its presence or its first bytes would let it through.
  ASSERT_TRUE(h.rt().storage().write(std::string(LibCrosspromoV3::kIconFolder) + "b.png", png.substr(0, 8) + "junk"));
  auto screen = lib->new_crosspromo();
  EXPECT_EQ(screen->cells(), 0u) << "waits for the icon";
  wait_idle();
  h.advance(600);
  ASSERT_EQ(screen->cells(), 2u);
  // One fetch for the first download and one for the repair.
  EXPECT_EQ(server.hits("/new_icons/b.png"), 2);
  auto card = std::dynamic_pointer_cast<pf::ImageNode>(screen->items[Key{std::string("icon_2")}]);
  ASSERT_TRUE(card);
  // A placeholder would mean that the card was made without a picture that decodes.
  EXPECT_FALSE(card->placeholder());
}

TEST_F(MoreGamesFixture, AMillionEntryListKeepsItsFirstTwoHundred) {
  std::string body = R"({"version": 1, "games": [)";
  // The first 210 entries are well formed, so the 201st can be missing only because of the limit,
  // not because it was unusable.
  for (int i = 0; i < 210; ++i) {
    Json e = entry("app" + std::to_string(i));
    e["url_icon"] = server.host() + "/icons/app" + std::to_string(i) + ".png";
    e["url_icon_hd"] = server.host() + "/icons/app" + std::to_string(i) + "-hd.png";
    body += e.dump() + ",";
  }
  for (int i = 210; i < 1'000'000; ++i) body += "{},";
  // Turns the comma after the last entry into the closing bracket.
  body.back() = ']';
  body += "}";
  server.route(kListPath, 200, body);
  lib->background_check = true;  // the list alone, without its icons
  lib->check_list();
  wait_list();
  const Json stored = list_file();
  EXPECT_TRUE(stored.contains("200"));
  EXPECT_FALSE(stored.contains("201"));
  EXPECT_TRUE(h.logged("list of 1000000 entries: only the first 200 kept"));
}

TEST_F(MoreGamesFixture, AVersionGoesBackEncodedOrAsZeroAndNeverBricksTheRefresh) {
  // Pairs a version as the server gives it with the text expected in the next request. Short text
  // is percent-encoded, so a line feed becomes %0A, and a number goes as it is. The overlong text,
  // the object and the boolean go as 0.
  struct Case {
    Json version;
    std::string sent;
  } cases[] = {
      {"3\n4", "3%0A4"},       {"1 2", "1%202"}, {"a&b#c", "a%26b%23c"}, {1.5, "1.5"},
      {std::string(100000, '9'), "0"}, {{{"x", 1}}, "0"},      {true, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    // Waits for a new hit on the list rather than for the file, which exists from the second
    // refresh on. The day is moved first so that the check is due.
    auto refresh = [&] {
      const int sent = server.hits(kListPath);
      next_day();
      lib->check_list();
      pump([&] { return server.hits(kListPath) > sent && h.rt().http().pending() == 0; });
    };
    serve({"a"}, c.version);
    refresh();
    // The next refresh sends it back and is answered.
    serve({"a"}, 2);
    refresh();
    // Version 2 can be stored only if the request carrying the odd version got through and was
    // answered.
    EXPECT_EQ(app->utils->loadTable(LibCrosspromoV3::kVersionFile)["version"], 2);
    std::string last_list;
    for (const auto& t : server.targets())
      if (t.starts_with(kListPath)) last_list = t;
    // The version is the last parameter, so comparing the end also shows that nothing follows the
    // encoded value.
    EXPECT_TRUE(last_list.ends_with("&version=" + c.sent)) << last_list;
  }
}

}  // namespace
}  // namespace duster::test
