#pragma once
// The ad library's test bench: an app on a headless harness, a loopback
// ad-settings server whose answer the test sets, and stand-in providers that
// answer their loads inside the call, after a delay, or never.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/session.h"
#include "core/utils.h"
#include "lib_ads/ad_settings.h"
#include "lib_ads/lib_ads.h"
#include "lib_ads/lib_ads_utils.h"
#include "platform/data/json.h"
#include "platform/net/http.h"
#include "platform/runtime/runtime.h"
#include "tests/net/loopback_server.h"
#include "tests/support/harness.h"

namespace duster::test {

// A loopback server whose one GET `path` answers `body` and records each
// query and raw target.
class RecordingServer {
 public:
  explicit RecordingServer(const std::string& path) {
    auto s = std::make_unique<httplib::Server>();
    s->Get(path, [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      std::map<std::string, std::string> q;
      for (const auto& [k, v] : req.params) q[k] = v;
      queries_.push_back(q);
      targets_.push_back(req.target);
      res.set_content(body_, "application/json");
    });
    loop_ = std::make_unique<pf::test::LoopbackServer>(std::move(s));
  }
  void answer(std::string body) {
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
  }
  std::vector<std::map<std::string, std::string>> queries() {
    std::lock_guard lock(mutex_);
    return queries_;
  }
  std::vector<std::string> targets() {
    std::lock_guard lock(mutex_);
    return targets_;
  }
  std::string host() const { return loop_->url("").substr(std::string("http://").size()); }

 private:
  std::mutex mutex_;
  std::string body_ = "{}";
  std::vector<std::map<std::string, std::string>> queries_;
  std::vector<std::string> targets_;
  std::unique_ptr<pf::test::LoopbackServer> loop_;  // stops first
};

// The ad settings: "/ads/get_settings_v3.php".
struct SettingsServer : RecordingServer {
  SettingsServer() : RecordingServer("/ads/get_settings_v3.php") {}
};

// A stand-in provider: each load answers "preload" with `fill` inside the
// call (delay < 0), after `delay_ms`, or never (`answer` false); a show
// answers "displayed" at once and "closed" after `close_ms`.
struct StandInProvider {
  std::string key;
  std::string event = "interstitial_event";
  bool fill = true;
  bool answer = true;
  double delay_ms = -1;
  double close_ms = 500;
  int inits = 0;
  std::vector<std::string> loads, shows;  // hook pids, in call order
  // Rewarded videos ("video_event"): readiness follows the last load's
  // fill; a show ends with `video_end` ("playback_ended" success true,
  // false, or none when null) and then "closed", `close_ms` later.
  bool video_ready = false, ready_check = true;
  pf::Json video_end = true;
  // Banners ("banner_event" "show" with `fill`) and panels.
  std::vector<std::string> banner_calls;  // "load pid", "hide pid", "destroy pid"
  std::vector<std::string> panel_calls;
  pf::Json init_params;

  ProviderLibPtr make(App& app) {
    auto lib = std::make_shared<ProviderLib>();
    lib->init = [this](const pf::Json& p) {
      ++inits;
      init_params = p;
    };
    auto load = [this, &app](const Hook& h) {
      loads.push_back(h.pid);
      if (!answer) return;
      pf::Json e = {{"name", event}, {"provider", h.p}, {"action", "preload"}, {"success", fill}};
      if (delay_ms < 0) app.rt.bus().dispatch(e);
      else app.rt.timers().after(delay_ms, [&app, e] { app.rt.bus().dispatch(e); });
    };
    lib->load_interstitial = load;
    lib->load_video = load;
    auto show = [this, &app](const Hook& h) {
      shows.push_back(h.pid);
      app.rt.bus().dispatch({{"name", event}, {"provider", h.p}, {"action", "displayed"}});
      const pf::Json closed = {{"name", event}, {"provider", h.p}, {"action", "closed"}};
      app.rt.timers().after(close_ms, [&app, closed] { app.rt.bus().dispatch(closed); });
    };
    lib->show_interstitial = show;
    lib->show_video = show;
    lib->load_rewarded_video = [this, &app](const Hook& h) {
      loads.push_back(h.pid);
      if (!answer) return;
      video_ready = fill;
      app.rt.bus().dispatch({{"name", "video_event"}, {"provider", h.p}, {"action", "preload"}, {"success", fill}});
    };
    lib->show_rewarded_video = [this, &app](const Hook& h) {
      shows.push_back(h.pid);
      video_ready = false;
      app.rt.bus().dispatch({{"name", "video_event"}, {"provider", h.p}, {"action", "displayed"}});
      const pf::Json end = video_end;
      const std::string p = h.p;
      app.rt.timers().after(close_ms, [&app, end, p] {
        if (!end.is_null())
          app.rt.bus().dispatch({{"name", "video_event"}, {"provider", p}, {"action", "playback_ended"}, {"success", end}});
        app.rt.bus().dispatch({{"name", "video_event"}, {"provider", p}, {"action", "closed"}});
      });
    };
    if (ready_check) lib->is_rewarded_video_ready = [this](const Hook&) { return video_ready; };
    lib->load_banner = [this, &app](const Hook& h) {
      banner_calls.push_back("load " + h.pid);
      if (answer) app.rt.bus().dispatch({{"name", "banner_event"}, {"provider", h.p}, {"action", "show"}, {"success", fill}});
    };
    lib->hide_banner = [this](const Hook& h) { banner_calls.push_back("hide " + h.pid); };
    lib->destroy_banner = [this](const Hook& h) { banner_calls.push_back("destroy " + h.pid); };
    lib->load_panel = [this, &app](const Hook& h) {
      panel_calls.push_back("load " + h.pid);
      if (answer) app.rt.bus().dispatch({{"name", "panel_event"}, {"provider", h.p}, {"action", "preload"}, {"success", fill}});
    };
    lib->show_panel = [this](const Hook& h) { panel_calls.push_back("show " + h.pid); };
    lib->hide_panel = [this](const Hook& h) { panel_calls.push_back("hide " + h.pid); };
    return lib;
  }
};

class AdsTest : public ::testing::Test {
 public:
  AdsTest() { ::setenv("no_proxy", "*", 1); }
  ~AdsTest() override { drop_lib(); }
  // The library goes before the app it was made for.
  void drop_lib() {
    lib.reset();
    if (app) app->lib_ads.reset();
  }

  // Makes the app (store and debug as given) on the harness; the library of
  // a former app goes first.
  App& boot(const std::string& store = "play", bool debug = false) {
    drop_lib();
    app = std::make_unique<App>(rt, AppOptions{.targetPlatform = store, .debug = debug});
    app->make_utils();
    load_session(*app);
    app->tovira_settings["network_mode"] = "http://";
    app->tovira_settings["lib_ads_settings_host"] = server.host();
    rt.bus().set_recording(true);
    return *app;
  }
  // A catalogue whose modules are the stand-ins, by provider key.
  ProviderCatalog stand_in_catalog() {
    ProviderCatalog c;
    for (auto& [key, p] : stand_ins)
      c["lib_ads.lib_ads_" + key] = [this, k = key](ProviderContext&) { return stand_ins[k].make(*app); };
    return c;
  }
  StandInProvider& stand_in(const std::string& key) {
    auto& p = stand_ins[key];
    p.key = key;
    return p;
  }

  // Frames until the HTTP facility has nothing pending (real waits between).
  void settle_http(int max_rounds = 400) {
    for (int i = 0; i < max_rounds && rt.http().pending() > 0; ++i) {
      rt.http().wait(25);
      rt.step(0);
    }
    rt.step(0);
  }
  std::vector<pf::Json> events(const std::string& name) {
    std::vector<pf::Json> out;
    for (const auto& e : rt.bus().recorded())
      if (e.value("name", "") == name) out.push_back(e);
    return out;
  }
  // The analytics events logged, as "name" or "name network ad_type".
  std::vector<std::string> analytics() {
    std::vector<std::string> out;
    for (const auto& e : events("analytics_event")) {
      std::string line = e.value("log_name", "");
      const auto& p = e["log_params"];
      if (p.is_object())
        for (const char* k : {"network", "ad_type"})
          if (p.contains(k)) line += " " + p[k].get<std::string>();
      out.push_back(line);
    }
    return out;
  }

  // A document for "play" with the given hooks (and `h`).
  static pf::Json document(pf::Json hooks, const std::string& h = "change_scene,minigame_finished,minigame_exit",
                           const std::string& store = "play") {
    return {{"a", "dusterlings"}, {"eu", "0"}, {"uh", "6"}, {"h", h}, {"tba", "120"}, {"s", {{store, hooks}}}};
  }
  // The hooks written in braces: always a list. A braced single value would
  // otherwise make the hook itself under clang and a list of it under g++.
  static pf::Json document(std::initializer_list<pf::Json> hooks,
                           const std::string& h = "change_scene,minigame_finished,minigame_exit",
                           const std::string& store = "play") {
    pf::Json list = pf::Json::array();
    for (const auto& hook : hooks) list.push_back(hook);
    return document(list, h, store);
  }
  static pf::Json hook(const std::string& p, const std::string& pid, double pr, const std::string& ty = "interstitial",
                       pf::Json extra = pf::Json::object()) {
    pf::Json h = {{"p", p}, {"pid", pid}, {"sid", "sid_" + pid}, {"tid", ""}, {"pr", pr}, {"ty", ty},
                  {"s", 0}, {"cap", "1"}, {"mid", 0}, {"fpe", 0}, {"v", "9"}, {"par", ""}};
    for (const auto& [k, v] : extra.items()) h[k] = v;
    return h;
  }

  SettingsServer server;
  pf::test::Harness h;
  pf::Runtime& rt = h.rt();
  std::unique_ptr<App> app;
  std::map<std::string, StandInProvider> stand_ins;
  std::shared_ptr<LibAdsV2> lib;
};

}  // namespace duster::test
