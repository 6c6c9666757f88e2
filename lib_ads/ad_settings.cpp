#include "lib_ads/ad_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/app.h"
#include "core/utils.h"
#include "lib_ads/lib_ads_utils.h"
#include "platform/data/json.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {
constexpr const char* kTag = "LIB_ADS_V2";
constexpr const char* kDefaultHost = "ads.kettlewise.com";

std::string text_of(const pf::Json& record, const char* key) {
  if (!record.is_object() || !record.contains(key) || record[key].is_null()) return {};
  return pf::to_text(record[key]);
}

std::string unit_of(const std::string& ty) {
  if (ty == "interstitial" || ty == "interstitial_video") return "interstitial";
  if (ty == "banner") return "banner";
  if (ty == "rewarded_video") return "video";
  if (ty == "panel") return "panel";
  return {};
}
}  // namespace

// ---------------------------------------------------------------- helpers

std::optional<pf::Json> parse_lenient_json(std::string_view text) {
  // Drop every comma that only blanks separate from a closing brace or
  // bracket, outside strings.
  std::string out;
  out.reserve(text.size());
  bool in_string = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      out += c;
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    if (c == ',') {
      size_t j = i + 1;
      while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
      if (j < text.size() && (text[j] == '}' || text[j] == ']')) continue;
    }
    out += c;
  }
  return pf::parse_json(out);
}

std::map<std::string, std::string> provider_modules_for(const std::string& mode, const std::string& store) {
  std::map<std::string, std::string> m;
  auto add = [&m](const std::string& key) { m[key] = "lib_ads.lib_ads_" + key; };
  if (mode == "fyber") {
    add("fyber"), add("admob");
  } else if (mode == "appodeal") {
    add("appodeal"), add("chartboost");
  } else if (mode == "config") {
    const auto list = parse_lenient_json(builtin_provider_list_text());
    if (list && list->contains(store) && (*list)[store].is_object())
      for (const auto& [key, on] : (*list)[store].items())
        if (on.is_boolean() && on.get<bool>()) add(key);
  }
  return m;
}

double Hook::cap() const {
  auto n = record.contains("cap") ? pf::to_number(record["cap"]) : std::nullopt;
  return n ? *n : 1;
}
double Hook::mid() const {
  auto n = record.contains("mid") ? pf::to_number(record["mid"]) : std::nullopt;
  return n ? *n : 0;
}
bool Hook::fpe() const { return record.contains("fpe") && record["fpe"].is_number() && record["fpe"].get<double>() == 1; }
bool Hook::initial_show() const {
  auto n = record.contains("s") ? pf::to_number(record["s"]) : std::nullopt;
  return n && *n == 1;
}

bool ProviderLib::offers(const std::string& op) const {
  if (op == "init") return bool(init);
  if (op == "load_interstitial") return bool(load_interstitial);
  if (op == "load_video") return bool(load_video);
  if (op == "show_interstitial") return bool(show_interstitial);
  if (op == "show_video") return bool(show_video);
  if (op == "load_rewarded_video") return bool(load_rewarded_video);
  if (op == "show_rewarded_video") return bool(show_rewarded_video);
  if (op == "is_rewarded_video_ready") return bool(is_rewarded_video_ready);
  if (op == "load_banner") return bool(load_banner);
  if (op == "hide_banner") return bool(hide_banner);
  if (op == "destroy_banner") return bool(destroy_banner);
  if (op == "load_panel") return bool(load_panel);
  if (op == "show_panel") return bool(show_panel);
  if (op == "hide_panel") return bool(hide_panel);
  if (op == "onSystemEvent") return bool(onSystemEvent);
  return false;
}

// ---------------------------------------------------------------- providers

ProviderHost::ProviderHost(App& app, LibAdsUtils& utils, ProviderCatalog catalog, LibCmp* cmp)
    : provider_modules(provider_modules_for(app.tovira_settings.value("ads_provider_mode", std::string()),
                                            app.tovira_settings.value("targetPlatform", std::string()))),
      app_(app),
      utils_(utils),
      catalog_(std::move(catalog)),
      cmp_(cmp) {}

ProviderLibPtr ProviderHost::module(const std::string& key) {
  auto name = provider_modules.find(key);
  if (name == provider_modules.end()) return nullptr;
  if (auto it = loaded_.find(name->second); it != loaded_.end()) return it->second;
  if (module_source) {
    ProviderContext ctx{app_, utils_, key, cmp_};
    auto lib = module_source(ctx, catalog_);
    loaded_[name->second] = lib;
    return lib;
  }
  auto factory = catalog_.find(name->second);
  if (factory == catalog_.end() || !factory->second) {
    app_.log(kTag, "provider module missing from this build: " + name->second);
    return nullptr;
  }
  ProviderContext ctx{app_, utils_, key, cmp_};
  auto lib = factory->second(ctx);
  loaded_[name->second] = lib;
  return lib;
}

ProviderHost::InitSpan ProviderHost::init_providers() {
  cancel_provider_init_timers();
  InitSpan span;
  for (auto& [key, rec] : providers_data) {
    if (rec.initialized) continue;
    if (!rec.lib || rec.init_params.is_null() || !rec.lib->init) {
      app_.log(kTag, "provider initialization failed: " + key);
      continue;
    }
    const double delay = span.count * span.step_ms;
    span.last_delay_ms = delay;
    ++span.count;
    const std::string k = key;
    init_timers_.push_back(app_.rt.timers().after(delay, [this, k] {
      auto it = providers_data.find(k);
      if (it == providers_data.end() || !it->second.lib || !it->second.lib->init) return;
      auto lib = it->second.lib;
      const pf::Json params = it->second.init_params;
      it->second.initialized = true;
      app_.log(kTag, "init provider: " + k);
      lib->init(params);
    }));
  }
  return span;
}

bool ProviderHost::is_provider_ready(const std::string& key) const {
  auto it = providers_data.find(key);
  return it != providers_data.end() && it->second.lib && it->second.initialized;
}

void ProviderHost::cancel_provider_init_timers() {
  for (auto& t : init_timers_) t.cancel();
  init_timers_.clear();
}

void ProviderHost::forget_modules() {
  for (auto& [key, rec] : providers_data) {
    rec.initialized = false;
    rec.lib.reset();
  }
}

// ---------------------------------------------------------------- data file

void AdDataFile::load_data_file() {
  if (!app_.utils || !app_.utils->fileExists(kFile)) return;
  const pf::Json t = app_.utils->loadTable(kFile);
  data = t.is_object() ? t : pf::Json::object();
}

void AdDataFile::save_data_file() const {
  if (app_.utils) app_.utils->saveTable(data, kFile);
}

void AdDataFile::set_data(const std::string& key, const pf::Json& value, const std::string& category) {
  if (!data.is_object()) data = pf::Json::object();
  if (category.empty()) {
    data[key] = value;
  } else {
    if (!data[category].is_object()) data[category] = pf::Json::object();
    data[category][key] = value;
  }
  save_data_file();
}

pf::Json AdDataFile::get_data(const std::string& key, const std::string& category) const {
  const pf::Json* where = &data;
  if (!category.empty()) {
    if (!data.is_object() || !data.contains(category) || !data[category].is_object()) return nullptr;
    where = &data[category];
  }
  if (!where->is_object() || !where->contains(key)) return nullptr;
  return (*where)[key];
}

// ---------------------------------------------------------------- document

AdSettings::AdSettings(App& app, LibAdsUtils& utils, ProviderHost& providers)
    : app_(app), utils_(utils), providers_(providers), store_(app.tovira_settings.value("targetPlatform", std::string())) {}

void AdSettings::load_settings() {
  if (app_.utils && app_.utils->fileExists(kCacheFile)) {
    pf::Json cached = app_.utils->loadTable(kCacheFile);
    if (validate_settings(cached)) {
      settings = std::move(cached);
      app_.log(kTag, "settings loaded from cache");
      return;
    }
    app_.log(kTag, "cached settings not valid, using the built-in ones");
  }
  auto builtin = pf::parse_json(builtin_ad_settings_text());
  settings = builtin ? *builtin : pf::Json::object();
}

bool AdSettings::validate_settings(pf::Json& doc) const {
  const auto& s = app_.tovira_settings;
  if (!doc.is_object() || !s.contains("more_games_app_id") || !doc.contains("a") || doc["a"] != s["more_games_app_id"])
    return false;
  if (!doc.contains("s") || !doc["s"].is_object() || !doc["s"].contains(store_)) return false;
  auto& hooks = doc["s"][store_];
  if (!hooks.is_array()) return false;
  for (const auto& h : hooks) {
    if (!h.is_object()) return false;
    for (const char* key : {"p", "pid", "pr", "ty"})
      if (!h.contains(key) || h[key].is_null()) return false;
    if (!pf::to_number(h["pr"])) return false;
  }
  for (auto& h : hooks) h["pr"] = *pf::to_number(h["pr"]);
  return true;
}

pf::Json AdSettings::get_settings_version() {
  pf::Json copy = settings;
  if (validate_settings(copy)) {
    const auto& hooks = copy["s"][store_];
    if (!hooks.empty() && hooks[0].contains("v")) return hooks[0]["v"];
  }
  return 0;
}

bool AdSettings::should_update_settings(const AdDataFile& data, bool remote_disabled) const {
  if (app_.debug() && remote_disabled) return false;
  const pf::Json last = data.get_data("last_update");
  if (last.is_null()) return true;
  if (app_.debug()) return true;
  const double uh = settings.is_object() && settings.contains("uh") ? pf::to_number(settings["uh"]).value_or(0) : 0;
  const double now = double(app_.rt.clock().epoch_seconds());
  return std::fabs(now - pf::to_number(last).value_or(0)) >= 3600 * uh;
}

std::string AdSettings::remote_settings_url() const {
  const auto& s = app_.tovira_settings;
  const std::string app_id = text_of(s, "more_games_app_id");
  if (store_.empty() || app_id.empty()) return {};
  const auto& device = app_.rt.native().device();
  const std::string scheme = s.value("network_mode", std::string("https://"));
  const std::string host = s.value("lib_ads_settings_host", std::string(kDefaultHost));
  std::vector<std::pair<std::string, std::string>> q = {
      {"app", app_id},
      {"store", store_},
      {"version", pf::to_text(const_cast<AdSettings*>(this)->get_settings_version())},
      {"app_version", text_of(s, "app_version")},
      {"app_version_string", device.app_version},
      {"build", device.build},
  };
  if (device.is_android()) q.emplace_back("api", std::to_string(device.api_level));
  const pf::Json coppa = app_.session.is_object() && app_.session.contains("coppa") ? app_.session["coppa"] : pf::Json();
  q.emplace_back("as", !coppa.is_null() && pf::to_text(coppa) == "false" ? "1" : "0");
  if (app_.setting("admob_mediation") || app_.setting("ironsource_mediation")) q.emplace_back("med", "1");
  std::string url = url_override.empty() ? scheme + host + "/ads/get_settings_v3.php" : url_override;
  char sep = '?';
  for (const auto& [k, v] : q) {
    url += sep + k + "=" + percent_encode(v);
    sep = '&';
  }
  return url;
}

bool AdSettings::get_remote_settings(AdDataFile& data, std::function<void()> done) {
  const std::string url = remote_settings_url();
  if (url.empty()) {
    app_.log(kTag, "no store or app id: settings not requested");
    return false;
  }
  app_.log(kTag, "get_remote_settings: " + url);
  std::weak_ptr<bool> alive = alive_;
  app_.rt.http().get(url, [this, alive, &data, done = std::move(done)](const pf::HttpResponse& answer) {
    if (alive.expired()) return;
    on_remote_settings(answer, data);
    if (done) done();
  });
  return true;
}

void AdSettings::on_remote_settings(const pf::HttpResponse& answer, AdDataFile& data) {
  if (answer.network_error) {
    app_.log(kTag, "settings request failed: " + answer.error);
    return;
  }
  data.set_data("last_update", app_.rt.clock().epoch_seconds());
  auto decoded = pf::parse_json(answer.body);
  if (decoded && validate_settings(*decoded)) {
    if (app_.utils && !app_.utils->saveTable(*decoded, kCacheFile)) app_.log(kTag, "settings not cached");
    // The decoded document is current even when caching it failed.
    settings = std::move(*decoded);
    app_.log(kTag, "new settings applied");
  } else {
    app_.log(kTag, "settings answer not valid, kept the current ones");
  }
}

void AdSettings::parse_settings(const ParseSwitches& sw) {
  auto& pd = providers_.providers_data;
  pd.clear();
  road_map.clear();
  hook_names.clear();
  const bool show_ads = app_.setting("showAds");

  is_eu = settings.is_object() && settings.contains("eu") && pf::to_text(settings["eu"]) == "1";
  utils_.gdpr_request = is_eu;

  interstitials_disabled = true;
  if (show_ads && settings.is_object() && settings.contains("h") && settings["h"].is_string()) {
    std::string h;
    for (char c : settings["h"].get<std::string>())
      if (!std::isspace(static_cast<unsigned char>(c))) h += c;
    size_t start = 0;
    while (start <= h.size()) {
      size_t end = h.find(',', start);
      if (end == std::string::npos) end = h.size();
      if (end > start) hook_names.insert(h.substr(start, end - start));
      start = end + 1;
    }
    if (!hook_names.empty()) interstitials_disabled = false;
  }

  if (!settings.is_object() || !settings.contains("s") || !settings["s"].is_object() ||
      !settings["s"].contains(store_) || !settings["s"][store_].is_array())
    return;
  auto& hooks = settings["s"][store_];

  for (size_t n = hooks.size(); n-- > 0;) {
    auto& el = hooks[n];
    if (!el.is_object()) {
      hooks.erase(n);
      continue;
    }
    const std::string p = text_of(el, "p");
    if (p == "mobvista") {
      el["p"] = "mobvista_disabled";
    } else if (p == "mobvista3") {
      el["p"] = "mobvista", el["p_orig"] = p;
    } else if (p == "chartboost" && !text_of(el, "tid").empty()) {
      el["p"] = "tovira", el["p_orig"] = p;
      el["pid"] = el["tid"], el["sid"] = el["tid"];
    } else if (p == "superawesome") {
      el["p"] = "superawesome_disabled";
    } else if (p == "superawesome2") {
      el["p"] = "superawesome", el["p_orig"] = p;
    }
    const std::string key = text_of(el, "p"), ty = text_of(el, "ty");
    bool drop = !providers_.provider_modules.contains(key);
    if (!drop) drop = sw.banners_disabled && ty == "banner";
    if (!drop) drop = interstitials_disabled && (ty == "interstitial" || ty == "interstitial_video");
    if (!drop) drop = sw.rewarded_videos_disabled && ty == "rewarded_video";
    if (!drop) {
      if (sw.check_provider_disabled) drop = sw.check_provider_disabled(key);
      else drop = !show_ads && !(ty == "rewarded_video" && sw.show_rewarded);
    }
    if (drop) hooks.erase(n);
  }

  std::map<std::string, std::vector<Hook>> units;
  for (const auto& el : hooks) {
    Hook hook;
    hook.record = el;
    hook.p = text_of(el, "p");
    hook.ty = text_of(el, "ty");
    hook.pid = text_of(el, "pid"), hook.sid = text_of(el, "sid"), hook.tid = text_of(el, "tid");
    if (el.contains("p_orig")) hook.p_orig = text_of(el, "p_orig");
    hook.pr = pf::to_number(el["pr"]).value_or(0);

    auto it = pd.find(hook.p);
    if (it == pd.end()) {
      ProviderRecord rec;
      rec.provider = hook.p;
      rec.lib = providers_.module(hook.p);
      rec.init_params = {{"pid", el.value("pid", pf::Json())}, {"sid", el.value("sid", pf::Json())},
                         {"tid", el.value("tid", pf::Json())}};
      if (hook.p == "adcolony" || hook.p == "vungle") rec.init_params["sid"] = pf::Json::array({el.value("sid", pf::Json())});
      if (hook.p == "appodeal") rec.init_params[hook.ty] = true;
      pd.emplace(hook.p, std::move(rec));
    } else {
      auto& ip = it->second.init_params;
      if (hook.p == "appodeal") ip[hook.ty] = true;
      if (hook.p == "adcolony" || hook.p == "vungle") ip["sid"].push_back(el.value("sid", pf::Json()));
      if (hook.p == "admob" && hook.ty == "interstitial")
        for (const char* k : {"pid", "sid", "tid"}) ip[k] = el.value(k, pf::Json());
    }

    const std::string unit = unit_of(hook.ty);
    if (unit.empty()) continue;
    if (el.contains("par") && el["par"].is_string() && !el["par"].get<std::string>().empty()) {
      auto par = pf::parse_json(el["par"].get<std::string>());
      if (par && par->is_object())
        for (const auto& [k, v] : par->items())
          if (!hook.record.contains(k) || hook.record[k].is_null()) hook.record[k] = v;
    }
    units[unit].push_back(std::move(hook));
  }

  for (auto& [unit, list] : units) {
    std::stable_sort(list.begin(), list.end(), [](const Hook& a, const Hook& b) { return a.pr < b.pr; });
    RoadMap rm;
    rm.hooks = std::move(list);
    road_map[unit] = std::move(rm);
    reset_road_map(unit);
  }
}

void AdSettings::reset_road_map(const std::string& unit) {
  auto it = road_map.find(unit);
  if (it == road_map.end()) return;
  auto& rm = it->second;
  for (auto& h : rm.hooks) h.displayed = 0;
  rm.counter = 0;
  rm.listen_to.reset();
  rm.last_provider_shown.reset();
  rm.skipped.reset();
  rm.mode_skipped = false;
}

}  // namespace duster
