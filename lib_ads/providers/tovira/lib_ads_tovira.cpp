/*
 * Requests an interstitial creative from the ad server, caches its template and images, and shows
 * it as a view. LibAdsTovira holds the settings, tokens and module start. Its ToviraInterstitial
 * runs each load as a chain: creative record, then layout template, then images one after another,
 * with a failure at any stage ending in a "noads" report. The interstitial puts its reports on the
 * bus as ToviraAdsEvent, and the module's listener turns those into the interstitial_event the
 * rest of the library reads. That listener is added by a successful start, so init must come
 * before load, and load must finish before show. Asynchronous callbacks hold weak pointers and do
 * nothing once their owner is gone.
 */
#include "lib_ads/providers/tovira/lib_ads_tovira.h"

#include <unistd.h>

#include <filesystem>
#include <optional>

#include "core/app.h"
#include "core/utils.h"
#include "lib_ads/ad_settings.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/tovira/tokens.h"
#include "lib_ads/providers/tovira/xp_files.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/storage/storage.h"
#include "platform/widget/button.h"

namespace duster::tovira {

namespace {

constexpr const char* kTag = "LIB_ADS_TOVIRA";
constexpr const char* kDefaultHost = "xp.kettlewise.com";
// Holds {"checked": true} once the server has acknowledged the referrer ping; see
// check_referrer().
constexpr const char* kReferrerFile = "lab_ref.json";

// 304 passes as well as 200, so a caller that needs content must still test for it: the JSON
// requests check the decoded body, the image check also asks whether the file was saved.
bool accepted(int status) { return status == 200 || status == 304; }

// A decoded answer that is a JSON object, or null.
pf::Json answer_object(const std::string& body) {
  // Text that does not parse and valid JSON of another kind, such as an array, both give null, so
  // callers need a single is_object() test.
  auto j = pf::parse_json(body);
  return j && j->is_object() ? *j : pf::Json();
}
// `success` present and not false.
bool served(const pf::Json& answer) { return answer.contains("success") && pf::truthy(answer["success"]); }
// Accepts the null that answer_object() gives for an unreadable body, so a failure report can be
// filled without checking first.
std::string info_of(const pf::Json& answer) {
  return answer.is_object() && answer.contains("info") ? pf::to_text(answer["info"]) : "";
}

}  // namespace

// ---- the module ----

LibAdsTovira::LibAdsTovira(ProviderContext& ctx) : app(ctx.app), utils(ctx.utils) {
  auto& s = app.tovira_settings;
  const std::string scheme = s.contains("network_mode") ? pf::to_text(s["network_mode"]) : "https://";
  const std::string host = s.contains("tovira_xp_host") ? pf::to_text(s["tovira_xp_host"]) : kDefaultHost;
  // The local variable hides the member of the same name, hence this->. Asset addresses are later
  // prefixed with this scheme too.
  this->scheme = scheme;
  endpoint = scheme + host + "/tovira_xp.php";
  // The device's id wins over the configured fallback. The id is both the text and the second
  // argument of the tokens below, so it must be settled before they are made; a token that cannot
  // be made becomes an empty string.
  adid = !utils.ADID.empty() ? utils.ADID : s.value("tovira_fallback_adid", std::string());
  aaid = make_token(adid, adid).value_or("");
  install_asku = make_token(adid + s.value("sku", std::string()), adid).value_or("");
  measures = screen_measures(app);
  suffix = app.rt.display().image_suffix();
  orientation = s.contains("orientation") ? pf::to_text(s["orientation"]) : "portrait";
}

LibAdsTovira::~LibAdsTovira() {
  if (listener_) app.rt.bus().remove(listener_);
}

// Kept apart from the constructor because weak_from_this() yields an empty pointer until a
// shared_ptr owns the object. Call it right after make_shared, as make_tovira_provider() does;
// before that the hooks are unset.
void LibAdsTovira::wire() {
  std::weak_ptr<LibAdsTovira> self = weak_from_this();
  init = [self](const pf::Json& p) {
    if (auto s = self.lock()) s->start_module(p);
  };
  load_interstitial = [self](const Hook& h) {
    if (auto s = self.lock()) s->load(h);
  };
  show_interstitial = [self](const Hook& h) {
    if (auto s = self.lock()) s->show(h);
  };
  onSystemEvent = [self](const std::string& type) {
    if (auto s = self.lock()) s->debug("system event: " + type);
  };
}

void LibAdsTovira::debug(const std::string& text) const { app.log(kTag, text); }

void LibAdsTovira::log_action(const std::string& action) const {
  utils.log({{"category", "ads_tovira"}, {"action", action}});
}

// Same recipe as install_asku, with the advertised creative's sku in place of this app's own.
std::string LibAdsTovira::click_asku(const std::string& creative_sku) const {
  return make_token(adid + creative_sku, adid).value_or("");
}

// Answers through the bus with one "initialize" report on every path. A repeated call reports
// success and leaves the listener and the referrer check alone; a failed start leaves initialized
// false, so a later call tries again.
void LibAdsTovira::start_module(const pf::Json& init_params) {
  pf::Json report = {{"name", "lib_ads_event"}, {"action", "initialize"}, {"provider", "tovira"},
                     {"ADID", adid},            {"AAID", aaid}};
  report["AppId"] = init_params.is_object() && init_params.contains("pid") ? pf::to_text(init_params["pid"]) : "";
  if (initialized) {
    report["success"] = true;
    report["info"] = "Already inititalized";
    app.rt.bus().dispatch(report);
    return;
  }
  log_action("init");
  auto& storage = app.rt.storage();
  const auto& docs = storage.documents_dir();
  // With an error code passed in, is_directory() answers false on a file system error instead of
  // throwing.
  std::error_code ec;
  std::string info;
  if (!std::filesystem::is_directory(docs, ec) || ::access(docs.c_str(), R_OK | W_OK | X_OK) != 0) {
    // Without a documents folder nothing can be cached or shown: the start
    // fails, so every load answers "not initialized".
    info = "Documents directory error";
  } else {
    if (!storage.folder_exists(kCacheFolder)) storage.make_folder(kCacheFolder);
    const auto cache = docs / kCacheFolder;
    // Tested even after make_folder(), whose result is not looked at: this check is what decides
    // whether the cache is usable. The execute bit matters because a directory without it cannot
    // be entered to reach its files.
    if (!std::filesystem::is_directory(cache, ec) || ::access(cache.c_str(), R_OK | W_OK | X_OK) != 0)
      info = "Cache directory error";
  }
  if (info.empty()) {
    initialized = true;
    if (listener_) app.rt.bus().remove(listener_);
    std::weak_ptr<LibAdsTovira> self = weak_from_this();
    // Must be in place before the first load, since the interstitial's reports reach the library
    // through this listener.
    listener_ = app.rt.bus().add("ToviraAdsEvent", [self](const pf::Json& e) {
      auto s = self.lock();
      return s ? s->on_adsRequest(e) : false;
    });
    if (app.debug()) {
      // The round trip of the token, without writing the id itself.
      auto back = read_token(aaid, adid);
      debug(std::string("aaid token round trip: ") + (back && *back == adid ? "ok" : "FAILED"));
    }
    check_referrer();
  } else {
    debug("start failed: " + info);
    report["info"] = info;
  }
  report["success"] = initialized;
  app.rt.bus().dispatch(report);
}

// Pings the server with the install token until it has been acknowledged once. An unreadable
// marker file, or one whose "checked" is not exactly true, counts as not done. The marker is
// written only after an answer with a good status and a true "success", so a failed ping is
// repeated by the next module start.
void LibAdsTovira::check_referrer() {
  auto text = app.rt.storage().read(kReferrerFile);
  if (text) {
    auto j = pf::parse_json(*text);
    if (j && j->is_object() && j->contains("checked") && (*j)["checked"] == true) return;
  }
  const std::string url = endpoint + "?ref=ref&asku=" + install_asku;
  std::weak_ptr<LibAdsTovira> self = weak_from_this();
  app.rt.http().get(url, [self](const pf::HttpResponse& r) {
    auto s = self.lock();
    if (!s) return;
    if (r.network_error || !accepted(r.status)) {
      s->debug("referrer ping failed: " + (r.network_error ? r.error : "status " + std::to_string(r.status)));
      return;
    }
    pf::Json a = answer_object(r.body);
    if (!a.is_object() || !served(a)) {
      s->debug("referrer ping not accepted: " + r.body.substr(0, 200));
      return;
    }
    if (!s->app.rt.storage().write(kReferrerFile, pf::Json{{"checked", true}}.dump()))
      s->debug("cannot write " + std::string(kReferrerFile) + "; the ping runs again next start");
  });
}

// A load before a successful start is answered with a failure, one without a pid is dropped
// without a report, and one while a creative is waiting is answered as a success without a new
// request.
void LibAdsTovira::load(const Hook& hook) {
  auto& bus = app.rt.bus();
  if (!initialized) {
    bus.dispatch({{"name", "interstitial_event"}, {"action", "preload"}, {"provider", "tovira"}, {"success", false},
                  {"info", "not initialized"}});
    return;
  }
  if (hook.pid.empty()) return;
  log_action("interstitial_load");
  // Created on the first load and kept, so the pid of that first load is the one in the request
  // address; later hooks contribute just their url_params.
  if (!interstitial) {
    interstitial = std::make_shared<ToviraInterstitial>(*this, hook.pid);
    interstitial->init();
  }
  if (interstitial->is_ready()) {
    bus.dispatch({{"name", "interstitial_event"}, {"action", "preload"}, {"provider", "tovira"}, {"success", true},
                  {"info", "already loaded"}});
    return;
  }
  interstitial->load_creative(hook);
}

// With nothing ready this returns without a report; callers that need an answer ask
// is_interstitial_loaded() first.
void LibAdsTovira::show(const Hook&) {
  if (!interstitial || !interstitial->is_ready()) return;
  log_action("interstitial_show");
  interstitial->show_creative();
}

// Gives the answer twice, as the return value and as an "is_loaded" event for listeners on the
// bus.
bool LibAdsTovira::is_interstitial_loaded() {
  const bool ready = interstitial && interstitial->is_ready();
  app.rt.bus().dispatch({{"name", "interstitial_event"}, {"action", "is_loaded"}, {"provider", "tovira"},
                         {"success", ready}});
  return ready;
}

// Translates the interstitial's status into the library's event: "loaded" becomes action "preload"
// with success true, "noads" the same action with success false and the info text. The source
// event travels along as _event, which is how request_id stays available to listeners.
bool LibAdsTovira::on_adsRequest(const pf::Json& e) {
  if (e.value("name", "") != "ToviraAdsEvent" || e.value("provider", "") != "tovira" ||
      e.value("type", "") != "interstitial")
    return false;
  if (app.debug() && app.utils) app.utils->print_r(e, "ToviraAdsEvent");
  const std::string status = e.value("status", "");
  pf::Json out = {{"name", "interstitial_event"}, {"provider", "tovira"}, {"_event", e}};
  if (status == "loaded") {
    log_action("interstitial_loaded");
    out["action"] = "preload", out["success"] = true;
  } else if (status == "noads") {
    log_action("interstitial_noads");
    out["action"] = "preload", out["success"] = false;
    if (e.contains("info")) out["info"] = e["info"];
  } else if (status == "displayed") {
    log_action("interstitial_displayed");
    out["action"] = "displayed";
  } else if (status == "clicked") {
    log_action("interstitial_clicked");
    out["action"] = "clicked";
  } else if (status == "closed") {
    log_action("interstitial_closed");
    out["action"] = "closed";
  } else {
    return false;  // display_error: the library hears nothing of a failed show
  }
  app.rt.bus().dispatch(out);
  return false;
}

// Builds a column of buttons that drive the hooks set by wire(), so a press takes the same path as
// a call from the library. The parameters come from lib_ads_settings_test, under the target
// platform and then "tovira"; if a level is absent, the hook has an empty record and no pid, and
// load() ignores it.
pf::GroupPtr LibAdsTovira::test(double x, double y) {
  debug("Generate test buttons");
  const auto& s = app.tovira_settings;
  const std::string store = s.value("targetPlatform", std::string());
  pf::Json params = pf::Json::object();
  if (s.contains("lib_ads_settings_test") && s["lib_ads_settings_test"].is_object()) {
    const auto& all = s["lib_ads_settings_test"];
    if (all.contains(store) && all[store].is_object() && all[store].contains("tovira") &&
        all[store]["tovira"].is_object())
      params = all[store]["tovira"].value("interstitial_params", pf::Json::object());
  }
  Hook hook;
  hook.p = "tovira";
  hook.record = params.is_object() ? params : pf::Json::object();
  if (hook.record.contains("pid")) hook.pid = pf::to_text(hook.record["pid"]);
  auto group = app.rt.display().new_group();
  group->x = x, group->y = y;
  std::weak_ptr<LibAdsTovira> self = weak_from_this();
  // Capturing by reference is fine here because add is used only within this call. The button's
  // handler outlives it and therefore copies the weak pointer and the action.
  auto add = [&](const std::string& label, double at, std::function<void(LibAdsTovira&)> action) {
    pf::ButtonOptions o;
    o.id = label;
    o.label = label;
    o.width = 150, o.height = 30, o.fontSize = 12;
    o.defaultFile = "images/parental_gate/button_inactive.png";
    o.overFile = "images/parental_gate/button_active.png";
    o.x = 75, o.y = at;
    o.onEvent = [self, action](pf::ButtonEvent& e) {
      if (auto s = self.lock(); s && e.phase == "ended") action(*s);
    };
    pf::new_image_button(app.rt, group.get(), o);
  };
  add("Init", 15, [params](LibAdsTovira& l) { l.init(params); });
  add("Load interstitial", 65, [hook](LibAdsTovira& l) { l.load_interstitial(hook); });
  add("Show interstitial", 90, [hook](LibAdsTovira& l) { l.show_interstitial(hook); });
  add("Interstitial ready", 115, [](LibAdsTovira& l) {
    l.debug(std::string("interstitial ready: ") + (l.is_interstitial_loaded() ? "true" : "false"));
  });
  return group;
}

ProviderLibPtr make_tovira_provider(ProviderContext& ctx) {
  auto lib = std::make_shared<LibAdsTovira>(ctx);
  lib->wire();
  return lib;
}

// ---- the interstitial ----

ToviraInterstitial::ToviraInterstitial(LibAdsTovira& lib, std::string id)
    : app_id(std::move(id)),
      lib_(lib),
      images_(lib.app.rt, kCacheFolder, [&lib](const std::string& text) { lib.debug(text); }) {}

ToviraInterstitial::~ToviraInterstitial() {
  if (download_request) lib_.app.rt.http().cancel(download_request);
  if (debug_listener_) lib_.app.rt.bus().remove(debug_listener_);
}

// Composes the part of the address that all requests of this interstitial share. It already
// contains the "?", so later additions start with "&": url_params for a creative, &tpl= for a
// template, &cn= and &rid= for a status ping.
void ToviraInterstitial::init() {
  auto& app = lib_.app;
  const auto& device = app.rt.native().device();
  const auto& s = app.tovira_settings;
  std::string u = lib_.endpoint;
  u += "?o=" + percent_encode(lib_.orientation);
  u += "&s=" + percent_encode(s.contains("targetPlatform") ? pf::to_text(s["targetPlatform"]) : "");
  u += "&aaid=" + lib_.aaid;
  u += "&w=" + pf::number_text(lib_.measures.W);
  u += "&h=" + pf::number_text(lib_.measures.H);
  u += "&a=" + percent_encode(app_id);
  u += "&q=" + percent_encode(lib_.suffix);
  u += "&app_version=" + percent_encode(s.contains("app_version") ? pf::to_text(s["app_version"]) : "");
  u += "&app_version_string=" + percent_encode(device.app_version);
  u += "&build=" + percent_encode(device.build);
  if (device.is_android()) u += "&api=" + std::to_string(device.api_level);
  request_url = u;
  _is_ready = false;
  start(true);
}

// Removes the old listener before adding one, so repeated calls leave at most one. The listener
// exists just in debug mode, where it lets a bus event close the view with or without a click.
void ToviraInterstitial::start(bool on) {
  auto& app = lib_.app;
  if (debug_listener_) app.rt.bus().remove(debug_listener_), debug_listener_ = 0;
  if (!on || !app.debug()) return;
  std::weak_ptr<ToviraInterstitial> self = weak();
  debug_listener_ = app.rt.bus().add("debug_close_creative", [self](const pf::Json& e) {
    if (auto s = self.lock()) s->debug_close_creative(e);
    return false;
  });
}

void ToviraInterstitial::destroy() {
  cancel_request();
  start(false);
}

void ToviraInterstitial::debug_close_creative(const pf::Json& event) {
  if (view) view->close(pf::truthy(event, "clicked"));
}

// Zero stands for no request in flight. Image fetches have their own cancel because they run
// through the image cache and not through download_request.
void ToviraInterstitial::cancel_request() {
  if (download_request) lib_.app.rt.http().cancel(download_request);
  download_request = 0;
  images_.cancel();
}

// The common exit of a failed load: it stops what is running, empties the queue and clears
// readiness before reporting, so a listener that starts a new load in reply begins from a clean
// state.
void ToviraInterstitial::noads(const std::string& info, pf::Json extra) {
  cancel_request();
  download_queue.clear();
  _is_ready = false;
  extra["info"] = info;
  notify("noads", extra);
}

void ToviraInterstitial::display_error(const std::string& info) { notify("display_error", {{"info", info}}); }

// Starts a load from scratch, dropping one still in progress. The return value says whether a
// request was sent, not whether a creative will come; that is told by the "loaded" or "noads"
// report.
bool ToviraInterstitial::load_creative(const Hook& hook) {
  if (app_id.empty()) {
    noads("Error: missing app_id");
    return false;
  }
  cancel_request();
  download_queue.clear();
  _is_ready = false;
  // Cleared at once so that a "noads" report of this load cannot carry the id of the previous
  // creative.
  request_id = nullptr;
  sku.clear();
  std::string url = request_url;
  if (hook.record.is_object() && hook.record.contains("url_params") && hook.record["url_params"].is_string())
    url += hook.record["url_params"].get<std::string>();
  std::weak_ptr<ToviraInterstitial> self = weak();
  download_request = lib_.app.rt.http().get(url, [self, url](const pf::HttpResponse& r) {
    if (auto s = self.lock()) s->on_creative(r, url);
  });
  return true;
}

void ToviraInterstitial::on_creative(const pf::HttpResponse& r, const std::string& url) {
  // The request is over, so its id must not be cancelled later. The same reset opens
  // on_template().
  download_request = 0;
  if (r.network_error) return noads(r.error);
  if (!accepted(r.status)) return noads("creative status: " + std::to_string(r.status), {{"url", url}});
  pf::Json a = answer_object(r.body);
  if (!a.is_object() || !served(a)) return noads("Creative request failed", {{"details", info_of(a)}});
  creative_data = a.contains("assets") ? a["assets"] : pf::Json();
  request_id = a.contains("request_id") ? a["request_id"] : pf::Json();
  sku = creative_data.is_object() && creative_data.contains("sku") ? pf::to_text(creative_data["sku"]) : "";
  load_template();
}

// Uses the cached template when its version is at least the one the creative asks for. With
// version 3 in the cache, a tpl_version of 2 or 3 goes straight to the images and 4 fetches the
// template again. If either number is absent or unreadable, it is fetched too.
void ToviraInterstitial::load_template() {
  const std::string name =
      creative_data.is_object() && creative_data.contains("template") && creative_data["template"].is_string()
          ? creative_data["template"].get<std::string>()
          : "";
  // The name comes from the server and becomes part of a file path, so it has to pass
  // plain_cache_name() before any read or write.
  if (name.empty() || !plain_cache_name(name)) {
    if (!name.empty()) lib_.debug("refused template name \"" + name + "\"");
    return noads("Error: template failed");
  }
  const std::string file = std::string(kCacheFolder) + name;
  if (auto text = lib_.app.rt.storage().read(file)) {
    auto cached = pf::parse_json(*text);
    if (cached && cached->is_object()) {
      auto have = cached->contains("version") ? pf::to_number((*cached)["version"]) : std::nullopt;
      auto need = creative_data.contains("tpl_version") ? pf::to_number(creative_data["tpl_version"]) : std::nullopt;
      if (have && need && *need <= *have) return load_images();
    }
  }
  const std::string url = request_url + "&tpl=" + percent_encode(name);
  std::weak_ptr<ToviraInterstitial> self = weak();
  download_request = lib_.app.rt.http().get(url, [self, url, name](const pf::HttpResponse& r) {
    if (auto s = self.lock()) s->on_template(r, url, name);
  });
}

void ToviraInterstitial::on_template(const pf::HttpResponse& r, const std::string& url, const std::string& name) {
  download_request = 0;
  if (r.network_error) return noads(r.error);
  if (!accepted(r.status)) return noads("template status: " + std::to_string(r.status), {{"url", url}});
  pf::Json a = answer_object(r.body);
  if (!a.is_object() || !served(a) || !a.contains("template") || !a["template"].is_object())
    return noads("Error: layout template failed", {{"details", info_of(a)}});
  // show_creative() reads the layout back from this file and not from memory, so it is written
  // before the images are started.
  if (!lib_.app.rt.storage().write(std::string(kCacheFolder) + name, a["template"].dump(), true))
    lib_.debug("cannot write the template " + name + "; the next load fetches it again");
  load_images();
}

// Queues the images that are not in the cache yet. If all are there, the queue stays empty and
// next_download() reports "loaded" without a request.
void ToviraInterstitial::load_images() {
  if (!creative_data.contains("assets") || !creative_data["assets"].is_object())
    return noads("Error: missing assets data");
  auto& storage = lib_.app.rt.storage();
  download_queue.clear();
  for (const auto& [key, value] : creative_data["assets"].items()) {
    auto file = value.is_string() ? asset_file(value.get<std::string>(), lib_.suffix) : std::nullopt;
    // One unusable asset fails the whole load, as the creative would otherwise be shown with a
    // gap; noads() also discards what was queued so far.
    if (!file) return noads("Error: bad asset data" + pf::to_text(value));
    if (images_.has(file->file)) continue;
    download_queue.push_back({file->file, lib_.scheme + file->address});
  }
  next_download();
}

// Takes one file per call, and on_download() calls it again after each stored image, so downloads
// run in sequence and the empty queue marks the end of the load.
void ToviraInterstitial::next_download() {
  if (download_queue.empty()) {
    // Set before the report so that a listener that shows the ad in reply finds it ready.
    _is_ready = true;
    notify("loaded");
    return;
  }
  // Copied, not referenced: pop_front() destroys the queue's element, and the callback needs the
  // name and address later.
  const Download d = download_queue.front();
  download_queue.pop_front();
  ImageFetchOptions o;
  o.tries = 1;
  // Returns the reason for refusing an answer, or nothing to accept it. The type is compared as a
  // whole, so "image/png; charset=binary" is refused as well as "image/jpeg"; an absent header is
  // reported as "nil".
  o.check = [](const pf::HttpResponse& r, bool saved) -> std::optional<std::string> {
    if (!accepted(r.status) || !saved) return "asset status: " + std::to_string(r.status);
    const auto type = r.header("Content-Type");
    if (!type || *type != "image/png") return "asset content_type error: " + type.value_or("nil");
    return std::nullopt;
  };
  std::weak_ptr<ToviraInterstitial> self = weak();
  images_.fetch(
      d.url, d.filename,
      [self, d](const ImageCache::Result& r) {
        if (auto s = self.lock()) s->on_download(r, d);
      },
      o);
}

// A stored image continues the queue; every other outcome ends the load through noads(). The
// address is added where the answer or its content was at fault, while a network error reports
// just its reason.
void ToviraInterstitial::on_download(const ImageCache::Result& r, const Download& d) {
  switch (r.outcome) {
    case ImageCache::Outcome::stored:
      return next_download();
    case ImageCache::Outcome::network_error:
      return noads(r.why);
    case ImageCache::Outcome::refused_answer:
      return noads(r.why, {{"url", d.url}});
    case ImageCache::Outcome::not_an_image:
      return noads("asset image error: " + r.why, {{"url", d.url}});
    case ImageCache::Outcome::refused_name:
    case ImageCache::Outcome::store_error:
      break;
  }
  noads("asset store error: " + d.filename);
}

// Takes down a view without reporting it. on_close is cleared first so that destroying the view
// cannot lead back into close_view() and send "closed".
void ToviraInterstitial::remove_view() {
  if (view) {
    view->on_close = nullptr;
    view->destroy();
    view.reset();
  }
  if (bg_overlay) bg_overlay->removeSelf(), bg_overlay.reset();
}

void ToviraInterstitial::show_creative() {
  if (!_is_ready) return display_error("Creative not ready");
  // Cleared before the checks below, so one load pays for one attempt: a show that fails here also
  // needs a new load.
  _is_ready = false;
  remove_view();
  keys_.release();
  auto& app = lib_.app;
  const std::string name = creative_data.is_object() && creative_data.contains("template") &&
                                   creative_data["template"].is_string()
                               ? creative_data["template"].get<std::string>()
                               : "";
  // Left empty by a refused name, an unreadable file or text that does not parse; all three end in
  // the same error.
  std::optional<pf::Json> tpl;
  if (!name.empty() && plain_cache_name(name))
    if (auto text = app.rt.storage().read(std::string(kCacheFolder) + name)) tpl = pf::parse_json(*text);
  if (!tpl) return display_error("Creative data error");
  view = new_creative_view(app, {.assets_data = creative_data, .template_data = *tpl, .suffix = lib_.suffix});
  if (!view) return display_error("Creative creation error");
  // Claimed after the view exists, so the error returns above leave no claim behind. close_view()
  // releases it.
  keys_ = app.KEY_EVENT_BLOCKED.claim("tovira_ads");
  auto& d = app.rt.display();
  view->x = d.contentWidth() / 2;
  view->y = d.contentHeight() / 2;
  // A black backdrop over the full visible height: with a content height of 480 and a screen
  // origin of -44 it is 480 + 88 = 568 high. measures.H would not do, because outside landscape it
  // covers the safe area alone.
  auto bg = d.new_rect(nullptr, lib_.measures.W, d.contentHeight() - 2 * d.screenOriginY());
  bg->fill = {0, 0, 0, 1};
  bg->x = view->x, bg->y = view->y;
  // Returning true marks the touch as handled, so a tap beside the creative does not reach the app
  // underneath.
  bg->add_touch_listener([](pf::TouchEvent&) { return true; });
  bg_overlay = bg;
  // The backdrop was created after the view and would cover it, so the view is raised again.
  d.stage()->toFront(view.get());
  std::weak_ptr<ToviraInterstitial> self = weak();
  view->on_close = [self](bool clicked) {
    if (auto s = self.lock()) s->close_view(clicked);
  };
  // Has to follow the assignment of view, because this report leads to on_displayed(), which reads
  // the view's view_url.
  notify("displayed");
  creative_data = nullptr;
}

// Runs from the view's own close(). Key events are handed back before the reports, and "clicked"
// precedes "closed", so listeners see the click while the ad still counts as open.
void ToviraInterstitial::close_view(bool clicked) {
  // Keeps the view alive to the end of this method, although the member is reset below.
  auto keep = view;
  keys_.release();
  if (clicked) notify("clicked");
  notify("closed");
  if (view) view->on_close = nullptr;  // the view destroys itself next
  view.reset();
  if (bg_overlay) bg_overlay->removeSelf(), bg_overlay.reset();
}

// Sends one status to the bus, then pings the ad server for the three statuses it counts; "noads",
// "closed" and "display_error" stay on the device. Fields in extra fill gaps and do not replace
// what is set here, so an extra "status" would be ignored.
void ToviraInterstitial::notify(const std::string& status, const pf::Json& extra) {
  pf::Json e = {{"name", "ToviraAdsEvent"}, {"type", "interstitial"}, {"provider", "tovira"}, {"status", status}};
  if (!request_id.is_null()) e["request_id"] = request_id;
  for (const auto& [k, v] : extra.items())
    if (!e.contains(k)) e[k] = v;
  lib_.app.rt.bus().dispatch(e);
  if (status == "loaded" || status == "displayed" || status == "clicked") notify_ad_server(status);
  if (status == "displayed") on_displayed();
}

// For a click on request 17 the address gains "&cn=clicked&rid=17", plus the sku token when the
// creative named a sku. Without a request id, rid is "nil". The answer is just logged, so a failed
// ping does not affect the ad.
void ToviraInterstitial::notify_ad_server(const std::string& status) {
  std::string url = request_url + "&cn=" + status + "&rid=" +
                    (request_id.is_null() ? std::string("nil") : percent_encode(pf::to_text(request_id)));
  if (status == "clicked" && !sku.empty()) url += "&asku=" + lib_.click_asku(sku);
  // Bound to the module and not to the interstitial, as the answer needs nothing but its debug
  // log.
  std::weak_ptr<LibAdsTovira> lib = lib_.weak_from_this();
  lib_.app.rt.http().get(url, [lib, status](const pf::HttpResponse& r) {
    if (auto l = lib.lock())
      l->debug("stats ping " + status + ": " +
               (r.network_error ? r.error : "status " + std::to_string(r.status)));
  });
}

// Calls the creative's own view address, separate from the status ping; a creative without one is
// skipped.
void ToviraInterstitial::on_displayed() {
  if (!view || view->view_url.empty()) return;
  std::weak_ptr<LibAdsTovira> lib = lib_.weak_from_this();
  lib_.app.rt.http().get(view->view_url, [lib](const pf::HttpResponse& r) {
    if (auto l = lib.lock())
      l->debug("view ping: " + (r.network_error ? r.error : "status " + std::to_string(r.status)));
  });
}

}  // namespace duster::tovira
