// The ad library's readers: the settings document (answer and cached copy)
// and its state file "lib_ads_data.json", each followed by the waterfalls,
// caps and shows it drives, through stand-in providers that answer inside
// the call.
#include <memory>
#include <string>
#include <vector>

#include "core/utils.h"
#include "fuzz/targets.h"
#include "fuzz/world.h"
#include "lib_ads/lib_ads.h"

namespace duster::fuzz {

namespace {

// A stand-in fills a hook whose pid ends in an odd character, so that an
// input chooses.
bool fills(const Hook& h) { return !h.pid.empty() && (h.pid.back() & 1); }

// A provider that answers every load at once and closes a shown ad 500 ms
// later.
ProviderLibPtr stand_in(App& app) {
  auto lib = std::make_shared<ProviderLib>();
  auto answer = [&app](const Hook& h, const char* event) {
    app.rt.bus().dispatch({{"name", event}, {"provider", h.p}, {"action", "preload"}, {"success", fills(h)}});
  };
  auto show = [&app](const Hook& h, const char* event) {
    app.rt.bus().dispatch({{"name", event}, {"provider", h.p}, {"action", "displayed"}});
    const pf::Json closed = {{"name", event}, {"provider", h.p}, {"action", "closed"}};
    app.rt.timers().after(500, [&app, closed] { app.rt.bus().dispatch(closed); });
  };
  lib->init = [](const pf::Json&) {};
  lib->load_interstitial = [answer](const Hook& h) { answer(h, "interstitial_event"); };
  lib->load_video = lib->load_interstitial;
  lib->show_interstitial = [show](const Hook& h) { show(h, "interstitial_event"); };
  lib->show_video = lib->show_interstitial;
  lib->load_rewarded_video = [answer](const Hook& h) { answer(h, "video_event"); };
  lib->is_rewarded_video_ready = fills;
  lib->show_rewarded_video = [&app, show](const Hook& h) {
    show(h, "video_event");
    app.rt.bus().dispatch({{"name", "video_event"}, {"provider", h.p}, {"action", "playback_ended"}, {"success", true}});
  };
  lib->load_banner = [&app](const Hook& h) {
    app.rt.bus().dispatch({{"name", "banner_event"}, {"provider", h.p}, {"action", "show"}, {"success", true}});
  };
  lib->hide_banner = lib->destroy_banner = [](const Hook&) {};
  lib->load_panel = [answer](const Hook& h) { answer(h, "panel_event"); };
  lib->show_panel = lib->hide_panel = [](const Hook&) {};
  return lib;
}

// The library as start-up loads it, with every unit switched on.
std::shared_ptr<LibAdsV2> ad_library(World& w) {
  w.app().tovira_settings["banners_disabled"] = false;
  w.app().tovira_settings["force_show_rewarded"] = true;
  auto lib = std::make_shared<LibAdsV2>(w.app(), ProviderCatalog{});
  App& app = w.app();
  lib->providers.module_source = [&app](ProviderContext&, const ProviderCatalog&) { return stand_in(app); };
  w.app().lib_ads = lib;
  return lib;
}

// What the game asks of the library once it is serving: interstitials at
// every hook name the document allows, rewarded videos under the names
// their hooks cap, a banner and a panel.
void play(World& w, LibAdsV2& lib) {
  w.run(12000);
  std::vector<std::string> names(lib.ad_settings.hook_names.begin(), lib.ad_settings.hook_names.end());
  names.resize(std::min<size_t>(names.size(), 4));
  names.push_back("change_scene");
  std::vector<std::string> video_names = {""};
  if (auto it = lib.ad_settings.road_map.find("video"); it != lib.ad_settings.road_map.end())
    for (const auto& hook : it->second.hooks)
      for (const auto& [key, value] : hook.record.items())
        if (value.is_object() && video_names.size() < 4) video_names.push_back(key);
  for (int round = 0; round < 2; ++round) {
    for (const auto& name : names) {
      lib.show_interstitial(name);
      lib.change_scene(name);
      w.run(600);
    }
    for (const auto& name : video_names) {
      if (lib.is_video_ready(name).ready) lib.show_video(name);
      w.run(600);
    }
    lib.show_banner();
    lib.show_panel();
    w.run(1000);
    lib.hide_banner();
    lib.hide_panel();
    w.run(lib.WATERFALL_RETRY_TIME * 1000);
  }
}

// A start of the library on the documents as they are: it starts itself
// after a second, then serves.
void start_and_play(World& w) {
  auto lib = ad_library(w);
  w.run(1100);
  play(w, *lib);
  w.app().lib_ads.reset();
}

// A document that serves every unit: interstitials of both providers,
// rewarded videos capped by name, a banner and a panel.
pf::Json serving_document(const App& app) {
  auto hook = [](const char* p, const char* pid, int pr, const char* ty, const char* par = "") {
    return pf::Json{{"p", p},     {"pid", pid}, {"sid", "s"}, {"tid", ""}, {"pr", pr},  {"ty", ty},
                    {"s", 1},     {"cap", "2"}, {"mid", 0},   {"fpe", 0},  {"v", "9"}, {"par", par}};
  };
  const pf::Json hooks = {
      hook("tovira", "xp1", 1, "interstitial"),
      hook("admob", "int3", 2, "interstitial"),
      hook("admob", "vid5", 1, "rewarded_video",
           R"({"day3":{"shows_per_day":3},"hour1":{"shows_per_hour":"1"},"off":{"shows_per_hour":0}})"),
      hook("admob", "ban7", 1, "banner"),
      hook("admob", "pan9", 1, "panel"),
  };
  return {{"a", app.tovira_settings.value("more_games_app_id", pf::Json())},
          {"eu", "0"},
          {"uh", "6"},
          {"h", "change_scene,minigame_finished,minigame_exit"},
          {"tba", "1"},
          {"s", {{"play", hooks}}}};
}

}  // namespace

void ad_settings_answer(std::string_view input) {
  empty_documents();
  {
    World w;
    auto lib = ad_library(w);
    // As init does before it asks the server, then the answer and what its
    // callback runs.
    lib->autoinit(false);
    lib->initialized = true;
    lib->ad_settings.on_remote_settings(answer(input), lib->data);
    lib->on_settings_updated();
    play(w, *lib);
    w.app().lib_ads.reset();
  }
  // The next start reads the copy the answer left in the cache.
  {
    World w;
    start_and_play(w);
  }
  // The cache file itself, as a damaged disk leaves it, within its refresh
  // time.
  empty_documents();
  put_document(AdSettings::kCacheFile, input);
  World w;
  w.app().utils->saveTable({{"last_update", w.rt().clock().epoch_seconds()}}, AdDataFile::kFile);
  start_and_play(w);
}

void ads_data_file(std::string_view input) {
  empty_documents();
  {
    World w;
    if (!w.app().utils->saveTable(serving_document(w.app()), AdSettings::kCacheFile)) return;
  }
  put_document(AdDataFile::kFile, input);
  World w;
  start_and_play(w);
}

}  // namespace duster::fuzz
