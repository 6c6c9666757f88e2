// Every server answer is untrusted. One table of (endpoint, hostile answer)
// rows; each starts the whole game against the loopback servers, plays to
// where that data is used (the start for the configuration and the ad
// settings, the menu for the privacy notice and the more-games screen, the
// town for the promotion icon, a shown interstitial for the in-house ads),
// and checks: no crash and no error, the documented fallback, every state
// file still the game's own, nothing cached outside the documents folder;
// then the next start on those documents, two days later against good
// servers, shows that data again.
//
// Rows whose fault is mended elsewhere fail until that work lands: the body
// and download limits counted after decompression (50 MB, gzip bomb, never
// ending, million entries that exceed the body), the one depth-limited parse
// (the more-games list, the feed and the notice nested), entry bounds and
// image checks (truncated, junk and huge pictures, own file names, the
// version's line break, the notice's million lines).
#include <gtest/gtest.h>
#include <SDL_image.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/app.h"
#include "core/load_save.h"
#include "core/startup.h"
#include "lib_ads/lib_ads.h"
#include "lib_ads/providers/tovira/creative_view.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/net/http.h"
#include "platform/scene/scenes.h"
#include "services/more_games/lib_crosspromo_v3.h"
#include "services/promo/lib_crosspromo_icon.h"
#include "tests/hostile/maker_servers.h"
#include "tests/support/harness.h"

namespace duster::test::hostile {
namespace {

namespace fs = std::filesystem;
using pf::Json;

// The first node below `g` (depth first) that is a T and passes `pick`.
template <class T>
std::shared_ptr<T> find(const pf::Group& g, const std::function<bool(const T&)>& pick = nullptr) {
  for (const auto& c : g.children()) {
    if (auto t = std::dynamic_pointer_cast<T>(c); t && (!pick || pick(*t))) return t;
    if (auto sub = std::dynamic_pointer_cast<pf::Group>(c))
      if (auto t = find<T>(*sub, pick)) return t;
  }
  return nullptr;
}

// True when every picture below `g` was drawn from its file: a picture
// that did not load shows as a placeholder, which a player does not count
// as shown.
bool drawn(const pf::Group& g) {
  for (const auto& c : g.children()) {
    if (auto image = std::dynamic_pointer_cast<pf::ImageNode>(c); image && image->placeholder()) return false;
    if (auto sub = std::dynamic_pointer_cast<pf::Group>(c); sub && !drawn(*sub)) return false;
  }
  return true;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The whole game as the binary starts it, on a harness whose hosts are the
// loopback servers; `after` (a former game, exited) gives its documents,
// and the clock stands two days after its own.
class Game {
 public:
  Game(MakerServers& servers, Game* after = nullptr) : servers_(servers) {
    for (int e = 0; e <= int(Endpoint::privacy_notice); ++e)
      asked_before_[Endpoint(e)] = servers.requests(Endpoint(e)).size();
    h.rt().bus().set_recording(true);
    if (after) {
      fs::copy(after->h.documents(), h.documents(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      h.rt().clock().set_epoch_seconds(after->h.rt().clock().epoch_seconds() + 2 * 86400);
    }
    app = std::make_unique<App>(h.rt());
    auto& s = app->tovira_settings;
    s["network_mode"] = "http://";
    for (const char* key : {"remote_config_host", "lib_ads_settings_host", "gdpr_notice_host", "more_games_host",
                            "tovira_xp_host"})
      s[key] = servers.host();
    s["crosspromo_host"] = "http://" + servers.host();
    startup = std::make_unique<Startup>(*app, game_startup_hooks(), StartupOptions{.seed_from_clock = false});
    startup->launch();
    frames(700);  // the menu
  }
  ~Game() { exit(); }
  // The app ends as the binary ends it; its documents stay.
  void exit() {
    if (!app) return;
    h.rt().post_system_event("applicationExit");
    startup.reset();
    app.reset();
  }

  // Frames of `step` ms. While a transfer is under way a frame lasts at
  // least a tenth of its virtual time in real time, the network moving
  // meanwhile, so that a big answer arrives at its own pace and not after
  // a time-out (30 s of virtual time) that frames stepped back to back
  // would bring early; a never-ending answer then costs 3 s.
  void frames(double ms, double step = pf::Clock::kFrameMs) {
    auto& http = h.rt().http();
    for (double t = 0; t < ms; t += step) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(int64_t(step * 100));
      h.rt().step(step);
      while (http.pending() > 0 && std::chrono::steady_clock::now() < end) {
        http.wait(1);
        http.poll();
      }
    }
  }
  // Frames until `done`, at most `ms`; whether it came.
  bool until(const std::function<bool()>& done, double ms, double step = pf::Clock::kFrameMs) {
    for (double t = 0; t < ms; t += step) {
      if (done()) return true;
      frames(step, step);
    }
    return done();
  }
  // Frames until this game asked the endpoint and the network has been
  // quiet for a second (a never-ending answer takes its time-out, 30 s).
  // Nothing on screen moves meanwhile, so the frames are long.
  void settle(Endpoint e) {
    constexpr double kStep = 100;
    until([&] { return servers_.requests(e).size() > asked_before_[e]; }, 40000, kStep);
    double quiet = 0;
    until([&] {
      quiet = h.rt().http().pending() == 0 ? quiet + kStep : 0;
      return quiet >= 1000;
    }, 40000, kStep);
  }
  std::vector<Json> events(const std::string& name) {
    std::vector<Json> out;
    for (const auto& e : h.rt().bus().recorded())
      if (e.value("name", "") == name) out.push_back(e);
    return out;
  }
  const pf::Group& stage() { return *h.rt().display().stage(); }
  LibAdsV2* ads() { return dynamic_cast<LibAdsV2*>(app->lib_ads.get()); }

  void tap(const pf::Node& n) {
    const pf::Bounds b = n.contentBounds();
    h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
  void to_town() {
    if (auto play = find<pf::Node>(stage(), [](const pf::Node& n) { return n.name == "button_start"; })) tap(*play);
    until([&] { return h.rt().scenes().current_name() == "game_town"; }, 3000);
    frames(500);
  }

  pf::test::Harness h;
  std::unique_ptr<App> app;
  std::unique_ptr<Startup> startup;

 private:
  MakerServers& servers_;
  std::map<Endpoint, size_t> asked_before_;
};

// ---- What each endpoint's data is for, as a player meets it ----

struct Reached {
  bool shown = false;  // the data is on screen (or in use)
  std::string what;    // for the failure message
};

// Plays to where the endpoint's data is used, and says whether it shows.
Reached reach(Game& g, Endpoint e) {
  switch (e) {
    case Endpoint::remote_config: {
      g.settle(e);
      const auto ev = g.events("remote_config_event");
      const std::string status = ev.empty() ? "none" : ev.back().value("status", "");
      return {status == "refresh" && g.app->setting("show_crosspromo_icon"), "configuration event " + status};
    }
    case Endpoint::ad_settings: {
      g.until([&] { return g.ads() && g.ads()->initialized.value_or(false); }, 3000);
      g.settle(e);
      const auto* ads = g.ads();
      const bool ours = ads && ads->ad_settings.settings.is_object() &&
                        ads->ad_settings.settings.value("tba", Json()) == Json("1");
      return {ours, ours ? "the server's document" : "the built-in or cached document"};
    }
    case Endpoint::inhouse_creative:
    case Endpoint::inhouse_template:
    case Endpoint::inhouse_image: {
      // The first interstitial preload asks the in-house server; the exit
      // popup of a mini-game asks the library to show one.
      g.until([&] {
        for (const auto& ev : g.events("interstitial_event"))
          if (ev.value("provider", "") == "tovira" && ev.value("action", "") == "preload") return true;
        return false;
      }, 45000, 100);
      g.settle(e);
      g.to_town();
      const bool shown = g.ads() && g.ads()->show_interstitial("minigame_exit");
      g.frames(500);
      auto view = find<tovira::CreativeView>(g.stage());
      const bool on_stage = view && drawn(*view);
      g.h.key("back");  // closes a creative, after its first second
      g.frames(1500);
      g.h.key("back");
      g.frames(500);
      return {shown && on_stage, shown ? "an in-house interstitial" : "no interstitial"};
    }
    case Endpoint::promo_feed:
    case Endpoint::promo_image: {
      g.to_town();
      g.settle(e == Endpoint::promo_image ? Endpoint::promo_image : Endpoint::promo_feed);
      g.frames(1000);
      auto icon = find<PromoIconButton>(g.stage());
      const bool shown = icon && icon->isVisible && icon->icon_count() > 0 && drawn(*icon);
      return {shown, shown ? "the promotion icon" : "no promotion icon"};
    }
    case Endpoint::more_games_list:
    case Endpoint::more_games_icon: {
      g.until([&] { return !g.events("remote_config_event").empty(); }, 5000);
      g.frames(500);
      auto button = find<MoreGamesButton>(g.stage());
      if (!button || !button->isVisible) return {false, "no more-games button"};
      g.tap(*button);
      g.frames(500);
      g.settle(e);
      g.frames(10500, 100);  // the screen's checks, then its built-in list
      auto screen = find<MoreGamesScreen>(g.stage());
      if (!screen) return {false, "no more-games screen"};
      const size_t cells = screen->cells();
      // The server's list has one app; the built-in list four.
      return {cells == 1 && drawn(*screen), std::to_string(cells) + " cells" + (drawn(*screen) ? "" : ", not drawn")};
    }
    case Endpoint::privacy_notice: {
      g.settle(e);
      g.frames(500);
      // The strip, whatever it says: its close button.
      const bool shown = find<pf::ImageNode>(g.stage(), [](const pf::ImageNode& i) {
                           return i.path == "images/gdpr_notice/cancel.png";
                         }) != nullptr;
      return {shown, shown ? "a notice" : "no notice"};
    }
  }
  return {};
}

// The state files are the game's own after any answer: each that exists
// reads as its kind, none holds a picture, and no picture in the documents
// folder is one the game could not draw.
std::vector<std::string> state_faults(const fs::path& docs) {
  std::vector<std::string> faults;
  for (const auto& name : own_file_names()) {
    const fs::path p = docs / name;
    if (!fs::exists(p)) continue;
    const std::string bytes = read_file(p);
    bool ok;
    if (name == "car_stats.db") ok = bytes.starts_with(std::string("SQLite format 3\0", 16));
    else if (name == "options.data") ok = well_formed_key_values(bytes);
    else ok = pf::parse_json(bytes).has_value();
    if (!ok || bytes.starts_with("\x89PNG")) faults.push_back(name + " is no longer the game's own");
  }
  for (const auto& entry : fs::recursive_directory_iterator(docs)) {
    if (!entry.is_regular_file()) continue;
    if (entry.file_size() > (8u << 20)) {
      faults.push_back(entry.path().filename().string() + " holds " + std::to_string(entry.file_size()) + " bytes");
      continue;
    }
    const std::string bytes = read_file(entry.path());
    if (!bytes.starts_with("\x89PNG") && entry.path().extension() != ".png") continue;
    // Width and height from the header first: decoding 12000 x 12000 to
    // look at it would be the fault itself.
    const auto be32 = [&](size_t at) {
      return bytes.size() < at + 4 ? 0u : (unsigned(uint8_t(bytes[at])) << 24 | unsigned(uint8_t(bytes[at + 1])) << 16 |
                                           unsigned(uint8_t(bytes[at + 2])) << 8 | unsigned(uint8_t(bytes[at + 3])));
    };
    SDL_Surface* s = nullptr;
    if (be32(16) <= 4096 && be32(20) <= 4096)
      s = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
    if (!s) faults.push_back(entry.path().filename().string() + " is cached but is no picture the game can draw");
    SDL_FreeSurface(s);
  }
  return faults;
}

struct Row {
  Endpoint endpoint;
  Answer answer;
};

std::vector<Row> rows() {
  std::vector<Row> out;
  for (Endpoint e : {Endpoint::remote_config, Endpoint::ad_settings, Endpoint::inhouse_creative,
                     Endpoint::inhouse_template, Endpoint::promo_feed, Endpoint::more_games_list,
                     Endpoint::privacy_notice})
    for (Answer a : {Answer::nested_10k, Answer::nested_100k, Answer::million_entries, Answer::fifty_mb,
                     Answer::gzip_bomb, Answer::never_ends})
      out.push_back({e, a});
  for (Endpoint e : {Endpoint::inhouse_image, Endpoint::promo_image, Endpoint::more_games_icon})
    for (Answer a : {Answer::truncated_png, Answer::junk_png, Answer::huge_png, Answer::fifty_mb, Answer::gzip_bomb,
                     Answer::never_ends})
      out.push_back({e, a});
  for (Endpoint e : {Endpoint::inhouse_creative, Endpoint::promo_feed, Endpoint::more_games_list})
    out.push_back({e, Answer::own_file_names});
  for (Endpoint e : {Endpoint::ad_settings, Endpoint::more_games_list}) out.push_back({e, Answer::version_line_break});
  return out;
}

// What the game shows after the hostile answer: the fallback, unless the
// answer is one it may take (a valid document whose only fault is what it
// asks the game to do with it).
bool may_show(const Row& r) {
  return r.answer == Answer::version_line_break || r.answer == Answer::own_file_names ||
         (r.answer == Answer::million_entries &&
          (r.endpoint == Endpoint::privacy_notice || r.endpoint == Endpoint::remote_config));
}

void PrintTo(const Row& r, std::ostream* os) { *os << name_of(r.endpoint) << " answering " << name_of(r.answer); }

class HostileServerTable : public ::testing::TestWithParam<Row> {};

TEST_P(HostileServerTable, FallsBackKeepsItsFilesAndRecovers) {
  const Row row = GetParam();
  MakerServers servers;
  servers.serve(row.endpoint, row.answer);
  auto game = std::make_unique<Game>(servers);
  const Reached hostile = reach(*game, row.endpoint);
  for (const auto& error : game->h.errors()) ADD_FAILURE() << error;
  if (!may_show(row)) {
    EXPECT_FALSE(hostile.shown) << hostile.what;
  }
  for (const auto& fault : state_faults(game->h.documents())) ADD_FAILURE() << fault;
  for (const auto& name : servers.served_file_names())
    EXPECT_FALSE(fs::exists(game->h.documents().parent_path() / name)) << name << " written outside";

  servers.serve(row.endpoint, Answer::good);
  const size_t asked = servers.requests(row.endpoint).size();
  game->exit();
  Game next(servers, game.get());
  game.reset();
  const Reached again = reach(next, row.endpoint);
  if (row.endpoint == Endpoint::privacy_notice && hostile.shown) {
    // A notice shown is seen for good: the server is not asked again.
    EXPECT_FALSE(again.shown) << "the next start: " << again.what;
    EXPECT_EQ(servers.requests(row.endpoint).size(), asked) << "the next start asked for a notice already seen";
  } else {
    EXPECT_TRUE(again.shown) << "the next start: " << again.what;
    EXPECT_GT(servers.requests(row.endpoint).size(), asked) << "the next start did not ask the server again";
  }
  for (const auto& error : next.h.errors()) ADD_FAILURE() << "the next start: " << error;
  for (const auto& fault : state_faults(next.h.documents())) ADD_FAILURE() << "the next start: " << fault;
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileServerTable, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(name_of(info.param.endpoint)) + "_" + name_of(info.param.answer);
                         });

}  // namespace
}  // namespace duster::test::hostile
