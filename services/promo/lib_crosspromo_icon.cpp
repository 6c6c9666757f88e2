/*
 * Promotes other apps through a rotating menu icon and a full-screen carousel. LibCrosspromoIcon
 * takes a feed from disk or web, filters it, fetches the images one after another and fills
 * `ready` once the needed files are there; show_icon() then lets PromoIconButton build its icons
 * from it. A tap opens PromoCarousel at the tapped app; it lays its pages out as a ring and leads
 * to the app's address through the parental gate. A downloaded feed goes to the file first and is
 * read back from there. Callbacks hold these objects weakly, since button and carousel can go
 * while timers run.
 */
#include "services/promo/lib_crosspromo_icon.h"

#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/geometry.h"
#include "core/parental_gate.h"
#include "core/text.h"
#include "core/ui_effects.h"
#include "core/utils.h"
#include "game/front_util.h"
#include "game/lib_interface.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/native/native.h"
#include "platform/runtime/runtime.h"
#include "platform/time/clock.h"
#include "platform/tween/easing.h"
#include "services/image_cache/image_cache.h"

namespace duster {

using pf::Json;

namespace {
constexpr const char* kTag = "LIB CROSSPROMO ICON";
constexpr const char* kDir = "cross_icon/";
// The promotion host, unless the settings name another.
constexpr const char* kDefaultHost = "promo.kettlewise.com";
// Entries kept of a feed: a feed promotes a handful of apps (each with a
// full-screen creative to download and a page in the carousel); a million
// would exhaust memory before the first is shown.
constexpr size_t kMaxFeedEntries = 50;

// The length limit keeps std::stol in load_feed_file() from overflowing: nine digits reach at most
// 999999999, which fits a 32-bit long.
bool all_digits(const std::string& s) {
  return !s.empty() && s.size() < 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Numbers written as text become numbers (the stored file may carry them).
Json numbers_from_text(const Json& v) {
  if (!v.is_string()) return v;
  const std::string s = v.get<std::string>();
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  // The whole text has to be consumed: "34" becomes 34, while "34px" and an empty text are
  // returned as they were.
  if (!s.empty() && end && *end == '\0') return d;
  return v;
}

// Orders the entries by `position`. An entry without a usable one counts as 1e300 and goes last,
// and the stable sort keeps the given order among equals: positions "2", none, 1 become 1, "2",
// none.
void sort_assets(Json& doc) {
  if (!doc.is_object() || !doc.contains("assets_data") || !doc["assets_data"].is_array()) return;
  auto& a = doc["assets_data"];
  std::stable_sort(a.begin(), a.end(), [](const Json& x, const Json& y) {
    auto pos = [](const Json& e) {
      auto p = e.is_object() ? numbers_from_text(e.value("position", Json())) : Json();
      return p.is_number() ? p.get<double>() : 1e300;
    };
    return pos(x) < pos(y);
  });
}

std::string str(const Json& j, const char* key) {
  if (!j.is_object()) return {};
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double num(const Json& j, const char* key, double fallback) {
  if (!j.is_object()) return fallback;
  auto v = numbers_from_text(j.value(key, Json()));
  return v.is_number() ? v.get<double>() : fallback;
}

size_t count(const Json& feed) {
  return feed.is_object() && feed.contains("assets_data") && feed["assets_data"].is_array() ? feed["assets_data"].size()
                                                                                          : 0;
}

}  // namespace

// Decides whether a refreshed feed may be ignored. Both feeds must hold an `assets_data` list in
// sorted order, since entries are compared by index. An asset's fields are walked from the old
// side and the control data from the new side, so a field that only the new asset has does not
// count as a change. If either feed lacks `control_data`, they count as different.
bool same_promo_feed(const Json& old_feed, const Json& new_feed) {
  if (count(old_feed) != count(new_feed)) return false;
  const auto& olds = old_feed["assets_data"];
  const auto& news = new_feed["assets_data"];
  for (size_t i = 0; i < olds.size(); ++i) {
    const auto& o = olds[i];
    const auto& n = news[i];
    if (!o.is_object() || !n.is_object()) {
      if (o != n) return false;
      continue;
    }
    for (auto it = o.begin(); it != o.end(); ++it) {
      auto nt = n.find(it.key());
      if (it->is_object()) {
        if (nt == n.end() || !nt->is_object()) return false;
        for (auto f = it->begin(); f != it->end(); ++f) {
          auto nf = nt->find(f.key());
          if (nf == nt->end() || *nf != *f) return false;
        }
      } else if (nt == n.end() || *nt != *it) {
        return false;
      }
    }
  }
  if (!new_feed.contains("control_data") || !old_feed.contains("control_data")) return false;
  const auto& nc = new_feed["control_data"];
  const auto& oc = old_feed["control_data"];
  if (!nc.is_object() || !oc.is_object()) return nc == oc;
  for (auto it = nc.begin(); it != nc.end(); ++it) {
    auto ot = oc.find(it.key());
    if (ot == oc.end() || *ot != *it) return false;
  }
  return true;
}

// --- The data side ---

LibCrosspromoIcon::LibCrosspromoIcon(App& a)
    : app(a), images(a.rt, kImageFolder, [this](const std::string& text) { log(text); }) {
  // With an interval of 0 a stored feed counts as due on the first load of a run, whatever its
  // age.
  if (app.debug()) refresh_interval = 0;
  const auto e = screen_edges(app);
  orientation = e.width < e.height ? "portrait" : "landscape";
  suffix = app.utils ? app.utils->getSuffix().suffix : app.suffix;
}

LibCrosspromoIcon::~LibCrosspromoIcon() {
  download_data_delay_timer.cancel();
  download_images_delay_timer.cancel();
}

void LibCrosspromoIcon::log(const std::string& text) const { app.log(kTag, text); }

// Turns "cat-hd.png" into "cat.png" and leaves other names alone. The shortened name goes to
// new_image() through drawn_file(); cache lookups and downloads keep the full name from
// image_file().
std::string LibCrosspromoIcon::drawing_name(const std::string& file) {
  const std::string hd = "-hd.png";
  if (file.size() >= hd.size() && file.compare(file.size() - hd.size(), hd.size(), hd) == 0)
    return file.substr(0, file.size() - hd.size()) + ".png";
  return file;
}

// The name is the last part of the address given for this suffix, or "" when the record or field
// is missing. download_images() chooses the address by the same suffix test; the two must stay in
// step, or a file would be stored under the name of the other size.
std::string LibCrosspromoIcon::image_file(const Json& asset, const std::string& record) const {
  if (!asset.is_object() || !asset.contains(record)) return {};
  return last_segment(str(asset[record], suffix == "-hd" ? "image_hd" : "image"));
}

std::string LibCrosspromoIcon::drawn_file(const Json& asset, const std::string& record) const {
  return images.folder() + drawing_name(image_file(asset, record));
}

bool LibCrosspromoIcon::ready_has_entries() const { return count(ready) > 0; }

void LibCrosspromoIcon::keep_first_entries(Json& doc) const {
  if (count(doc) <= kMaxFeedEntries) return;
  log("feed of " + std::to_string(count(doc)) + " entries: only the first " + std::to_string(kMaxFeedEntries) +
      " kept");
  auto& a = doc["assets_data"];
  a.erase(a.begin() + std::ptrdiff_t(kMaxFeedEntries), a.end());
}

// Entries whose images the cache would not take by their names (a path out
// of its folder, a name of the game's own files) are never kept.
void LibCrosspromoIcon::drop_unsafe_assets(Json& doc) const {
  if (!count(doc)) return;
  auto& a = doc["assets_data"];
  // Backwards, so erasing an entry does not shift those still to be looked at. The names are
  // checked in all three records and both sizes, including images this screen will not load.
  for (size_t i = a.size(); i-- > 0;) {
    bool ok = a[i].is_object();
    for (const char* record : {"icon", "image_portrait", "image_landscape"})
      for (const char* field : {"image", "image_hd"}) {
        if (!ok || !a[i].contains(record)) continue;
        const auto address = str(a[i][record], field);
        if (!address.empty() && !ImageCache::accepts(last_segment(address))) ok = false;
      }
    // An entry without its icon or this screen's creative could never be
    // complete, and would keep the whole feed from becoming ready.
    if (ok && (image_file(a[i], "icon").empty() || image_file(a[i], creative_record()).empty())) {
      log("entry dropped: no icon or no creative for this screen");
      a.erase(i);
      continue;
    }
    if (!ok) {
      log("entry dropped: an image file name is not one the cache takes");
      a.erase(i);
    }
  }
}

// Reads the stored feed and brings it into the shape the rest relies on: a capped, filtered and
// sorted list, or an object without `assets_data`. The cap comes before the filter, so 60 stored
// entries with 2 unfit ones among the first 50 give 48, not 50. A missing file gives an empty
// object.
Json LibCrosspromoIcon::load_feed_file() const {
  Json doc = app.utils && app.utils->fileExists(kFeedFile) ? app.utils->loadTable(kFeedFile) : Json::object();
  if (!doc.is_object()) return Json::object();
  for (auto it = doc.begin(); it != doc.end(); ++it) *it = numbers_from_text(*it);
  if (doc.contains("assets_data") && doc["assets_data"].is_object()) {
    // Entries kept under their index as text: back into a list.
    std::vector<std::pair<long, Json>> rows;
    for (auto it = doc["assets_data"].begin(); it != doc["assets_data"].end(); ++it)
      if (all_digits(it.key())) rows.emplace_back(std::stol(it.key()), *it);
    // Compared as numbers, since as text "10" would come before "2" and change the display order.
    std::sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    Json list = Json::array();
    for (auto& r : rows) list.push_back(std::move(r.second));
    doc["assets_data"] = std::move(list);
  }
  if (doc.contains("assets_data") && !doc["assets_data"].is_array()) doc.erase("assets_data");
  keep_first_entries(doc);
  drop_unsafe_assets(doc);
  sort_assets(doc);
  return doc;
}

// Needs the icon and this screen's creative of each entry in the cache. An empty list passes too,
// which is why load_crosspromo() still asks ready_has_entries().
bool LibCrosspromoIcon::check_images_downloaded() {
  const Json doc = load_feed_file();
  if (!doc.contains("assets_data")) return false;
  for (const auto& asset : doc["assets_data"])
    for (const auto& record : {std::string("icon"), creative_record()})
      if (!images.has(image_file(asset, record))) return false;
  return true;
}

// The old value of `initialized` is passed on: the first call may go to the web, while later ones,
// such as for a rebuilt button, only show what is stored and complete.
void LibCrosspromoIcon::init() {
  load_crosspromo(initialized);
  initialized = true;
}

// Shows the stored feed if its images are complete and then, on the first call, decides about the
// web. A missing file or an empty list asks for the feed, a feed that is due is refreshed even
// while its icon shows, and a current one with missing images resumes the downloads. `ready` is
// emptied first, so an incomplete feed is not offered.
void LibCrosspromoIcon::load_crosspromo(bool later) {
  ready = Json::object();
  if (!app.utils) return;
  if (!app.utils->fileExists(kFeedFile) && !later) {
    log("Load from web because file doesnt exist");
    download_creatives_data(false);
    return;
  }
  const bool all_present = check_images_downloaded();
  if (all_present) {
    ready = load_feed_file();
    if (ready_has_entries()) {
      show_icon(later);
    } else if (!later) {
      download_creatives_data(false);
      return;
    }
  }
  if (later) return;
  const Json state = app.utils->loadTable(kStateFile);
  const double now = double(app.rt.clock().epoch_seconds());
  const double last_update = num(state, "last_update", now);
  // A refresh takes precedence over missing images. `ready` is then empty, so the answer is saved
  // without comparison and its image downloads fill the gaps.
  if (last_update + refresh_interval <= now) {
    log("Refresh data file after 1 day");
    download_creatives_data(true);
  } else if (!all_present) {
    log("Download missing images from web");
    download_images();
  }
}

std::string LibCrosspromoIcon::feed_url() const {
  const auto host_setting = app.tovira_settings.value("crosspromo_host", Json());
  std::string host = host_setting.is_string() ? host_setting.get<std::string>() : kDefaultHost;
  // Always https; a host given with its scheme (a development server) keeps it.
  if (!host.starts_with("https://") && !host.starts_with("http://")) host = "https://" + host;
  return host + "/tovira_igxp.php?s=" + app.tovira_settings.value("targetPlatform", std::string()) +
         "&a=" + app.tovira_settings.value("sku", std::string());
}

// `refresh` is remembered for the answer, where it allows an unchanged feed to be skipped. The
// request goes out after 5000 ms, and a newer call replaces one still waiting. The library may be
// gone before the timer or the answer comes, hence the weak pointer in both callbacks.
void LibCrosspromoIcon::download_creatives_data(bool refresh) {
  reloading_creatives_data = refresh;
  const std::string url = feed_url();
  download_data_delay_timer.cancel();
  std::weak_ptr<LibCrosspromoIcon> weak = shared_from_this();
  download_data_delay_timer = app.rt.timers().after(5000, [weak, url] {
    auto self = weak.lock();
    if (!self) return;
    self->app.rt.http().get(url, [weak](const pf::HttpResponse& r) {
      if (auto s = weak.lock()) s->on_feed_answer(r);
    });
  });
}

// Turns an answer into the stored feed. Nothing is written until a usable entry is left,
// `last_update` included, so after a failure the stored feed and its age stay as they were and a
// later load can ask again.
void LibCrosspromoIcon::on_feed_answer(const pf::HttpResponse& r) {
  if (r.network_error) {
    log("Download_creatives_data_callback - network error!");
    return;
  }
  if (r.status != 200) {
    log("feed answer with status " + std::to_string(r.status) + " ignored");
    return;
  }
  auto parsed = pf::parse_json(r.body);
  if (!parsed || !parsed->is_object() || !parsed->contains("assets_data") || !(*parsed)["assets_data"].is_array())
    return;
  Json body = std::move(*parsed);
  keep_first_entries(body);
  std::vector<std::string> installed;
  if (installed_packages) {
    const std::string text = installed_packages();
    for (const auto& p : split(text, ";")) installed.push_back(p);
  }
  const std::string sku = app.tovira_settings.value("sku", std::string());
  // Takes the document by value because a second pass may need the untouched body. The app itself
  // is removed in both passes, installed apps only in the first: with two promoted apps, both
  // installed, the first pass leaves 0 entries and the second brings both back.
  auto filter = [&](Json doc, bool drop_installed) {
    auto& a = doc["assets_data"];
    for (size_t i = a.size(); i-- > 0;) {
      const auto id = str(a[i], "app_sku");
      if (id == sku || (drop_installed && std::find(installed.begin(), installed.end(), id) != installed.end()))
        a.erase(i);
    }
    drop_unsafe_assets(doc);
    return doc;
  };
  Json doc = filter(body, true);
  if (!count(doc)) {
    log("Seems like all games were removed because they are installed - put everything back");
    doc = filter(body, false);
  }
  if (!count(doc)) return;
  // Written before the comparison, so an unchanged feed also starts a new interval.
  app.utils->saveTable({{"last_update", app.rt.clock().epoch_seconds()}}, kStateFile);
  sort_assets(doc);
  if (reloading_creatives_data) {
    reloading_creatives_data = false;
    if (ready_has_entries()) {
      if (same_promo_feed(ready, doc)) {
        log("Refresh successful - got same data");
        return;
      }
      log("Refresh successful - got different data");
    }
  }
  // `ready` keeps the old feed until download_images() finds the files of the new one present, so
  // the icon goes on working meanwhile.
  data = doc;
  app.utils->saveTable(doc, kFeedFile);
  download_images();
}

// Fetches the missing images one at a time. A pass starts the download of the first missing file
// and returns; once that is stored, the next pass begins from the top. With two apps, four files
// and one of them cached, three passes download and the fourth falls through the loops, fills
// `ready` and shows the icon. A failed download ends the chain; a later load resumes with the
// files still missing.
void LibCrosspromoIcon::download_images() {
  const Json doc = load_feed_file();
  if (!doc.contains("assets_data")) return;
  download_images_delay_timer.cancel();
  for (const auto& asset : doc["assets_data"])
    for (const auto& record : {std::string("icon"), creative_record()}) {
      const auto file = image_file(asset, record);
      if (file.empty() || images.has(file)) continue;
      const auto url = str(asset[record], suffix == "-hd" ? "image_hd" : "image");
      std::weak_ptr<LibCrosspromoIcon> weak = shared_from_this();
      download_images_delay_timer = app.rt.timers().after(100, [weak, url, file] {
        auto self = weak.lock();
        if (!self) return;
        self->images.fetch(url, file, [weak](const ImageCache::Result& r) {
          auto s = weak.lock();
          if (!s) return;
          if (r.stored()) s->download_images();
          else s->log("Download_image_listener - network error - download failed");
        });
      });
      return;
    }
  ready = load_feed_file();
  show_icon(false);
}

// `can_be_visible` becomes true in one case: the ads condition holds but the icon setting is off.
// remote_config_event() then knows that switching the setting on is enough to come back here.
void LibCrosspromoIcon::show_icon(bool no_bounce) {
  auto button = crosspromo_button_obj.lock();
  if (!button || button->destroyed()) return;
  button->can_be_visible = false;
  if (!app.setting("showAds") && !app.setting("force_show_crosspromo_icon")) return;
  if (app.setting("show_crosspromo_icon")) {
    button->load_icons();
    button->show(no_bounce);
  } else {
    button->can_be_visible = true;
  }
}

pf::NodePtr LibCrosspromoIcon::new_crosspromo_button(double icon_scale) {
  auto b = std::make_shared<PromoIconButton>(app, weak_from_this());
  b->create(icon_scale);
  // Registered before init(), which may reach show_icon() in the same call and finds the button
  // through this pointer.
  crosspromo_button_obj = b;
  init();
  return b;
}

std::shared_ptr<PromoCarousel> LibCrosspromoIcon::new_crosspromo(const std::string& start_sku) {
  auto c = std::make_shared<PromoCarousel>(app, weak_from_this());
  crosspromo_obj = c;
  app.rt.display().stage()->insert(c);
  c->create(start_sku);
  return c;
}

void LibCrosspromoIcon::destroy() {
  if (auto c = crosspromo_obj.lock()) c->destroy();
}

// --- The icon button ---

std::weak_ptr<PromoIconButton> PromoIconButton::weak_self() {
  return std::static_pointer_cast<PromoIconButton>(shared_from_this());
}

void PromoIconButton::create(double scale) {
  add_layer("icons");
  enabled = true;
  isVisible = false;
  icon_scale = scale;
  auto& bus = app.rt.bus();
  for (auto id : listeners_) bus.remove(id);
  listeners_.clear();
  auto weak = weak_self();
  listeners_.push_back(bus.add("remote_config_event", [weak](const Json& ev) {
    if (auto s = weak.lock()) s->remote_config_event(ev);
    return false;
  }));
  listeners_.push_back(bus.add("change_crosspromo_icon", [weak](const Json&) {
    if (auto s = weak.lock()) s->change_crosspromo_icon();
    return false;
  }));
  listeners_.push_back(bus.add("show_crosspromo_icon", [weak](const Json& ev) {
    if (auto s = weak.lock()) s->show_crosspromo_icon(ev);
    return false;
  }));
}

// Does nothing when the button is already showing, so further calls after finished downloads do
// not replay the bounce.
void PromoIconButton::show(bool no_bounce) {
  if (!isVisible) isVisible = true;
  else return;
  if (no_bounce) return;
  cancel_transition();
  set_scale(0.01);
  BounceParams b;
  b.name = "transition";
  b.scales = {1.1, 0.9, 1};
  b.times = {150, 70, 60};
  bounce(app, shared_from_this(), b);
}

void PromoIconButton::load_icons() {
  // Icons already built are not swapped at once: the flag makes change_crosspromo_icon() rebuild
  // them when the current icon's turn ends.
  if (icons_loaded) {
    reload_on_icon_change = true;
    return;
  }
  auto lib = lib_.lock();
  if (!lib) return;
  icons_loaded = true;
  std::vector<Key> keys;
  for (const auto& [k, v] : items) keys.push_back(k);
  for (const auto& k : keys) destroy_item(k);
  icon_count_ = 0;
  const Json& feed = lib->ready;
  auto& d = app.rt.display();
  auto weak = weak_self();
  for (size_t i = 0; i < count(feed); ++i) {
    const auto& asset = feed["assets_data"][i];
    const Json icon = asset.value("icon", Json::object());
    const double w = num(icon, "width", 34) * icon_scale, h = num(icon, "height", 34) * icon_scale;
    auto img = d.new_image(layers["icons"].get(), lib->drawn_file(asset, "icon"), w, h, pf::ImageBase::Documents);
    fields(*img).params = {{"sku", str(asset, "app_sku")}};
    img->isVisible = false;
    std::weak_ptr<pf::Node> wimg = img;
    img->add_touch_listener([weak, wimg](pf::TouchEvent& e) {
      auto s = weak.lock();
      auto n = wimg.lock();
      return s && n ? s->touch(n, e) : true;
    });
    items[Key{"icon_" + std::to_string(i + 1)}] = img;
    ++icon_count_;
  }
  if (lib->last_icon_id) {
    // The rotation carries on from the previous button: a remembered 2 of 3 becomes 3, because
    // change_crosspromo_icon() steps before it shows.
    icon_id = lib->last_icon_id;
    lib->last_icon_id.reset();
  }
  change_crosspromo_icon();
}

// Shows the next icon and arms the timer for the one after. The number wraps: of 3 icons, 3 leads
// to 4 and so to 1, no number yet leads to 1, and a 5 left over from a longer feed also falls back
// to 1. A single entry needs no timer. `display_time` is in seconds, 60 when missing.
void PromoIconButton::change_crosspromo_icon() {
  if (destroyed()) return;
  auto lib = lib_.lock();
  if (!lib) return;
  if (reload_on_icon_change) {
    lib->ready = lib->load_feed_file();
    reload_on_icon_change = false;
    // Cleared before load_icons(), which would otherwise only ask for another reload. That method
    // ends by calling this one again, and the second call picks the icon.
    icons_loaded = false;
    load_icons();
    return;
  }
  const size_t n = count(lib->ready);
  if (!n) return;
  int id = icon_id.value_or(0) + 1;
  if (id > int(n) || id < 1) id = 1;
  icon_id = id;
  for (size_t i = 1; i <= icon_count_; ++i)
    if (auto it = items.find(Key{"icon_" + std::to_string(i)}); it != items.end() && it->second)
      it->second->isVisible = int(i) == id;
  cancel_timer(duster::key("auto_icon_change"));
  if (n > 1) {
    const double seconds = num(lib->ready["assets_data"][size_t(id - 1)], "display_time", 60);
    auto weak = weak_self();
    start_timer(duster::key("auto_icon_change"), seconds * 1000, [weak] {
      if (auto s = weak.lock()) s->change_crosspromo_icon();
    });
  }
}

// Switching on goes through show_icon(), so its ads condition is tested again. Switching off
// shrinks the button first and hides it when the tween completes.
void PromoIconButton::remote_config_event(const Json&) {
  if (destroyed()) return;
  const bool on = app.setting("show_crosspromo_icon");
  if (on && !isVisible) {
    if (can_be_visible)
      if (auto lib = lib_.lock()) lib->show_icon(false);
  } else if (!on && isVisible) {
    cancel_transition();
    std::weak_ptr<pf::Node> weak = shared_from_this();
    f().transition = app.rt.tweens().to(shared_from_this(), {{"xScale", 0.01}, {"yScale", 0.01}},
                                        {.time = 150, .onComplete = [weak] {
                                           if (auto n = weak.lock()) n->isVisible = false;
                                         }});
  }
}

// Switches the icon layer and leaves the button's own `isVisible` alone, so remote_config_event()
// and show() still see whether the button is up.
void PromoIconButton::show_crosspromo_icon(const Json& event) {
  if (destroyed()) return;
  const bool mode = event.value("mode", false) == true;
  layers["icons"]->isVisible = mode;
  if (mode && event.value("bounce", false) == true && isVisible) {
    cancel_transition();
    set_scale(0.01);
    BounceParams b;
    b.name = "transition";
    b.scales = {1.1, 0.9, 1};
    b.times = {150, 70, 60};
    bounce(app, shared_from_this(), b);
  }
}

// Follows a press on one icon from focus to release. A release outside the icon gives the focus
// back and does nothing more. A hit disables the button until the bounce has ended, so a second
// tap cannot start another opening, and keeps the focus until then.
bool PromoIconButton::touch(const pf::NodePtr& icon, pf::TouchEvent& e) {
  if (!enabled) return true;
  auto& input = app.rt.input();
  if (e.phase == "began") {
    input.set_focus(icon);
    focused_ = icon.get();
  } else if ((e.phase == "ended" || e.phase == "cancelled") && focused_ == icon.get()) {
    focused_ = nullptr;
    if (!icon->contentBounds().contains(e.x, e.y)) {
      input.release_focus(icon.get());
      return true;
    }
    enabled = false;
    play_effect(app, "button_sound");
    // Copied now, because the rotation may rebuild the icons before the bounce callback runs.
    const std::string sku = fields(*icon).params.value("sku", "");
    auto weak = weak_self();
    std::weak_ptr<pf::Node> wicon = icon;
    BounceParams b;
    b.scales = {0.9, 1.1, 1};
    b.times = {80, 70, 60};
    b.callback = [weak, wicon, sku] {
      auto self = weak.lock();
      if (!self || self->destroyed()) return;
      auto lib = self->lib_.lock();
      if (lib && !lib->crosspromo_obj.lock()) {
        lib->new_crosspromo(sku);
        // The rotation pauses while the carousel is up; PromoCarousel::on_destroy() starts it
        // again.
        self->cancel_timer(duster::key("auto_icon_change"));
      }
      if (self->app.utils) self->app.utils->logEvent("crosspromo_opened", {{"opened", true}});
      if (auto i = wicon.lock()) self->app.rt.input().release_focus(i.get());
      self->enabled = true;
      self->app.rt.bus().dispatch({{"name", "on_crosspromo_open"}, {"mode", true}});
    };
    bounce(app, shared_from_this(), b);
  }
  return true;
}

void PromoIconButton::on_destroy() {
  for (auto id : listeners_) app.rt.bus().remove(id);
  listeners_.clear();
  auto lib = lib_.lock();
  // A newer button may have registered itself by now, so the pointer is cleared only if it is
  // still this one.
  if (lib && lib->crosspromo_button_obj.lock().get() == this) lib->crosspromo_button_obj.reset();
  if (!enabled && focused_) app.rt.input().release_focus(focused_);
  if (lib && icon_id) lib->last_icon_id = icon_id;
}

// --- The carousel's pages ---

void PromoPage::animate_download_button() {
  auto button = items[duster::key("download_button")];
  if (!button) return;
  cancel_transition(duster::key("bounce_download"));
  // Cancelling can leave the button at some size between 1 and 1.1, so the scale is reset before
  // the pulse starts anew.
  button->xScale = button->yScale = 1;
  start_transition(duster::key("bounce_download"), button, {{"xScale", 1.1}, {"yScale", 1.1}},
                   {.time = 1500, .easing = pf::easing::continuousLoop, .iterations = 0});
}

// Reports a view by requesting `view_url`; the answer is ignored. on_creative_displayed() calls
// this when the middle page has changed, not when a page springs back.
void PromoPage::on_displayed() {
  const auto url = str(asset, "view_url");
  if (!url.empty()) app.rt.http().get(url, [](const pf::HttpResponse&) {});
}

// --- The carousel ---

std::weak_ptr<PromoCarousel> PromoCarousel::weak_self() {
  return std::static_pointer_cast<PromoCarousel>(shared_from_this());
}

// Builds the pages from the carousel's own copy of `ready`, so a feed that arrives meanwhile does
// not alter them. Without entries the background and close button are still built, so the screen
// can be left. The end of the fade-in sets `enabled`, which the touch handlers test.
void PromoCarousel::create(const std::string& start_sku) {
  claim_ = app.KEY_EVENT_BLOCKED.claim("crosspromo_carousel");
  auto weak = weak_self();
  key_listener_ = app.rt.input().add_key_listener([weak](const pf::KeyEvent& e) {
    auto self = weak.lock();
    return self ? self->key(e) : false;
  });
  auto lib = lib_.lock();
  feed = lib ? lib->ready : Json::object();
  const auto e = screen_edges(app);
  screen_w_ = e.width;
  auto& d = app.rt.display();
  for (const char* name : {"back", "middle", "front"}) add_layer(name);
  auto bg = d.new_rect(layers["back"].get(), e.width, e.height);
  bg->x = e.cx, bg->y = e.cy;
  bg->fill = {0, 0, 0, 1};
  bg->add_touch_listener([](pf::TouchEvent&) { return true; });
  items[duster::key("bg")] = bg;
  current_creative_id = 0;

  auto clip = d.new_container(layers["middle"].get(), e.width, e.height);
  clip->x = e.cx, clip->y = e.cy;
  items[duster::key("middle_clip")] = clip;
  middle = d.new_group(clip.get());
  const size_t n = count(feed);
  int k = 1;
  for (size_t i = 0; i < n; ++i)
    if (str(feed["assets_data"][i], "app_sku") == start_sku) {
      k = int(i) + 1;
      break;
    }
  const bool portrait = lib && lib->orientation == "portrait";
  for (size_t i = 0; i < n; ++i) {
    const auto& asset = feed["assets_data"][i];
    auto page = std::make_shared<PromoPage>(app, asset, int(i) + 1);
    page->width = e.width;
    auto layer = page->add_layer("creative");
    auto pclip = d.new_container(layer.get(), e.width, e.height);
    page->layers["creative_clip"] = pclip;
    const std::string record = lib ? lib->creative_record() : "image_landscape";
    const Json rec = asset.value(record, Json::object());
    if (lib) {
      auto creative = d.new_image(pclip.get(), lib->drawn_file(asset, record), num(rec, "width", e.width),
                                  num(rec, "height", e.height), pf::ImageBase::Documents);
      page->items[duster::key("creative")] = creative;
    }
    auto button = d.new_image(page.get(), std::string(kDir) + "xp_download_now_red.png", 180, 56);
    // Page coordinates start at the screen's centre. The 180 by 56 button counts with 1.1 times
    // its half size, the peak of its pulse, so 10 units to the edge remain: on a height of 320, y
    // is 160 - 30.8 - 10 = 119.2.
    button->x = portrait ? 0 : e.width / 2 - 90 * 1.1 - 10 - e.safe;
    button->y = e.height / 2 - 28 * 1.1 - 10;
    page->items[duster::key("download_button")] = button;
    std::weak_ptr<PromoPage> wpage = page;
    button->add_touch_listener([weak, wpage](pf::TouchEvent& ev) {
      auto self = weak.lock();
      auto p = wpage.lock();
      return self && p ? self->download_touch(p, ev) : true;
    });
    page->animate_download_button();
    // The start page k lands at 0: with k = 2 of 3 the pages stand at -1, 0 and +1 screen widths.
    // The wrap-around comes later from fix_middles_neighbours().
    page->x = double(int(i) + 1 - k) * e.width;
    middle->insert(page);
    items[Key{"creative_" + std::to_string(i + 1)}] = page;
    pages.push_back(page);
  }
  clip->add_touch_listener([weak](pf::TouchEvent& ev) {
    auto self = weak.lock();
    return self ? self->touch(ev) : true;
  });

  auto& front = *layers["front"];
  if (n > 1) {
    // Direction +1 moves the pages to the right and so belongs to the left arrow, which is the
    // same drawing mirrored by an xScale of -1.
    for (int dir : {+1, -1}) {
      auto arrow = d.new_image(&front, std::string(kDir) + "xp_arrow.png", 30, 35);
      arrow->xScale = dir > 0 ? -1 : 1;
      arrow->x = dir > 0 ? e.left + e.safe + 20 + 15 : e.right - e.safe - 20 - 15;
      arrow->y = e.cy;
      std::weak_ptr<pf::Node> wa = arrow;
      arrow->add_touch_listener([weak, wa, dir](pf::TouchEvent& ev) {
        auto self = weak.lock();
        auto a = wa.lock();
        return self && a ? self->arrow_touch(a, dir, ev) : true;
      });
      items[Key{std::string(dir > 0 ? "arrow_left" : "arrow_right")}] = arrow;
      (dir > 0 ? left_arrow : right_arrow) = arrow;
    }
    auto dots = d.new_group(&front);
    dots->x = e.cx, dots->y = e.bottom - 10 - 5;
    items[duster::key("dots")] = dots;
    for (size_t i = 1; i <= n; ++i) {
      auto g = d.new_group(dots.get());
      // Centres the row: 3 dots stand at -15, 0 and 15, 4 dots at -22.5, -7.5, 7.5 and 22.5.
      g->x = (double(i) - double(n) / 2 - 0.5) * 15;
      auto empty = d.new_image(g.get(), std::string(kDir) + "xp_spot_empty.png", 10, 10);
      auto full = d.new_image(g.get(), std::string(kDir) + "xp_spot_full.png", 10, 10);
      dots_.emplace_back(empty, full);
    }
    set_dot(k);
  }
  if (n > 0) on_creative_displayed();

  auto sticker = d.new_image(&front, std::string(kDir) + "xp_ad_sticker.png", 45, 31);
  sticker->x = e.left + e.safe + 22.5, sticker->y = e.bottom - 15.5;
  items[duster::key("ad_sticker")] = sticker;
  const double lower = portrait && app.utils ? app.utils->get_safe_offset("portrait") : 0;
  close_button = d.new_image(&front, std::string(kDir) + "xp_cancel.png", 40, 40);
  close_button->x = e.right - e.safe - 25, close_button->y = e.top + 25 + lower;
  items[duster::key("close")] = close_button;
  std::weak_ptr<pf::Node> wclose = close_button;
  close_button->add_touch_listener([weak, wclose](pf::TouchEvent& ev) {
    auto self = weak.lock();
    auto btn = wclose.lock();
    if (!self || !btn || !self->enabled) return true;
    auto& input = self->app.rt.input();
    if (ev.phase == "began") {
      input.set_focus(btn);
    } else if ((ev.phase == "ended" || ev.phase == "cancelled") && input.focus().get() == btn.get()) {
      if (!btn->contentBounds().contains(ev.x, ev.y)) {
        input.release_focus(btn.get());
        return true;
      }
      self->enabled = false;
      play_effect(self->app, "button_sound");
      BounceParams b;
      b.scales = {0.9, 1.1, 1};
      b.times = {80, 70, 60};
      b.callback = [weak] {
        if (auto s = weak.lock()) s->close();
      };
      bounce(self->app, btn, b);
    }
    return true;
  });

  alpha = 0.01;
  f().transition = app.rt.tweens().to(shared_from_this(), {{"alpha", 1}},
                                      {.time = 200, .easing = pf::easing::inSine, .onComplete = [weak] {
                                         if (auto s = weak.lock()) s->enabled = true;
                                       }});
}

void PromoCarousel::set_dot(int index) {
  dot_ = index;
  for (size_t i = 0; i < dots_.size(); ++i) {
    dots_[i].first->isVisible = int(i) + 1 != index;
    dots_[i].second->isVisible = int(i) + 1 == index;
  }
}

// Picks the first page within half a screen of the centre. The side is where a gap opens: a page
// at x = 100 has moved right and needs its neighbour on the left, one at 0 or below on the right.
// If none is near, the first page is taken; without pages the pointer is null.
PromoCarousel::Middle PromoCarousel::get_middle_creative() const {
  for (const auto& p : pages)
    if (std::fabs(p->x) <= screen_w_ / 2) return {p, p->x > 0 ? "left" : "right"};
  return {pages.empty() ? nullptr : pages.front(), "left"};
}

// Keeps the neighbours attached to the middle page, which makes the row an endless ring: of 3
// pages, page 1 has page 3 before it and page 2 after it. With 2 pages the one neighbour can stand
// on one side only, chosen by `side`; with 1 page nothing moves. Tweens pass their own page and
// side, so the layout stays tied to the moving page after another has become the nearest, while
// the dot follows the nearest.
void PromoCarousel::fix_middles_neighbours(std::shared_ptr<PromoPage> m, std::string side, std::optional<double> x) {
  if (pages.empty()) return;
  auto found = get_middle_creative();
  if (found.page) set_dot(found.page->id);
  if (m && !side.empty()) found = {m, side};
  auto mid = found.page;
  const int n = int(pages.size());
  auto prev = pages[size_t(mid->id == 1 ? n - 1 : mid->id - 2)];
  auto next = pages[size_t(mid->id == n ? 0 : mid->id)];
  const double X = x.value_or(mid->x);
  if (prev == next) {
    if (prev != mid) prev->x = found.side == "left" ? X - prev->width : X + mid->width;
  } else {
    prev->x = X - prev->width;
    next->x = X + mid->width;
  }
  for (auto& p : {prev, mid, next}) middle->toFront(p.get());
}

void PromoCarousel::on_creative_displayed() {
  auto m = get_middle_creative().page;
  if (!m) {
    app.log(kTag, "ERROR: middle creative not found");
    return;
  }
  if (m->id != current_creative_id) {
    current_creative_id = m->id;
    m->on_displayed();
  }
}

// Drags the row with the finger and settles it on release. `last_x_` is renewed after the press
// and after each move, so a move adds just the distance since the previous event. A press also
// cancels a running slide, which lets the finger catch the row midway.
bool PromoCarousel::touch(pf::TouchEvent& e) {
  if (pages.size() <= 1 || !enabled) return true;
  auto& input = app.rt.input();
  auto clip = items[duster::key("middle_clip")];
  if (e.phase == "began") {
    input.set_focus(clip);
    dragging_ = true;
    cancel_transition(duster::key("snap_middle"));
    start_time = e.time;
  } else if (e.phase == "moved" && dragging_) {
    const double dx = e.x - last_x_;
    for (auto& p : pages) p->x += dx;
    fix_middles_neighbours();
  } else if ((e.phase == "ended" || e.phase == "cancelled") && dragging_) {
    dragging_ = false;
    input.release_focus(clip.get());
    auto [m, side] = get_middle_creative();
    const double duration = e.time - start_time;
    const double dx = e.x - e.xStart;
    const double angle = angleBetweenPoints(pf::Point{e.xStart, e.yStart}, pf::Point{e.x, e.y});
    // Folds the angle into the distance from the horizontal, in degrees: 170 and 350 both give 10,
    // and 90 stays 90.
    const double from_horizontal = std::min({angle, std::fabs(angle - 180), 360 - angle});
    const bool swipe = duration < 250 && std::fabs(dx) > 15 && from_horizontal < 30;
    // A swipe steps one page only while the middle page has moved the same way as the finger;
    // otherwise the nearest page slides to the centre. On a screen 480 wide, a quick 60 to the
    // right steps to the previous page, while a drag of 300 has already brought that page to -180,
    // from where it settles in 180 + 100 = 280 ms.
    if (swipe && std::fabs(dx) < screen_w_ / 2 && ((dx > 0 && m->x > 0) || (dx < 0 && m->x < 0))) {
      arrow_move(dx > 0 ? +1 : -1, true);
      return true;
    }
    auto weak = weak_self();
    std::weak_ptr<PromoPage> wm = m;
    const std::string s = side;
    start_transition(duster::key("snap_middle"), m, {{"x", 0}},
                     {.time = std::fabs(m->x) + 100, .easing = pf::easing::inOutSine,
                      .onComplete =
                          [weak, wm, s] {
                            auto self = weak.lock();
                            auto p = wm.lock();
                            if (!self || !p) return;
                            self->fix_middles_neighbours(p, s, p->x);
                            self->on_creative_displayed();
                          },
                      .onStep =
                          [weak, wm, s](double) {
                            auto self = weak.lock();
                            auto p = wm.lock();
                            if (self && p) self->fix_middles_neighbours(p, s, p->x);
                          }});
  }
  last_x_ = e.x;
  return true;
}

bool PromoCarousel::arrow_touch(const pf::NodePtr& arrow, int direction, pf::TouchEvent& e) {
  if (arrows_disabled || !enabled || pages.size() <= 1) return true;
  auto& input = app.rt.input();
  if (e.phase == "began") {
    input.set_focus(arrow);
  } else if ((e.phase == "ended" || e.phase == "cancelled") && input.focus().get() == arrow.get()) {
    input.release_focus(arrow.get());
    if (!arrow->contentBounds().contains(e.x, e.y)) return true;
    play_effect(app, "button_sound");
    const double sx = arrow->xScale, sy = arrow->yScale;
    BounceParams b;
    b.name = "arrow_bounce";
    // The arrow's own scale is multiplied in, because the left arrow has an xScale of -1 and plain
    // factors would flip it.
    b.scales_x = std::vector<double>{0.9 * sx, 1.1 * sx, sx};
    b.scales_y = std::vector<double>{0.9 * sy, 1.1 * sy, sy};
    b.times = {80, 70, 60};
    b.end_scale_x = sx, b.end_scale_y = sy;
    bounce(app, arrow, b);
    arrow_move(direction, false);
  }
  return true;
}

// Slides the middle page one width away while onStep keeps the neighbour attached: with direction
// +1 the previous page goes from -width to 0 as this one goes from 0 to +width. Page and side are
// fixed for the whole slide. Further steps are ignored until it completes or is cancelled by a new
// press.
void PromoCarousel::arrow_move(int direction, bool) {
  if (arrows_disabled || pages.size() <= 1) return;
  auto m = get_middle_creative().page;
  const std::string side = direction > 0 ? "left" : "right";
  arrows_disabled = true;
  cancel_transition(duster::key("snap_middle"));
  // The cancelled tween may be an earlier step whose onCancel clears the flag, so it is set again
  // here.
  arrows_disabled = true;
  auto weak = weak_self();
  std::weak_ptr<PromoPage> wm = m;
  start_transition(duster::key("snap_middle"), m, {{"x", direction * m->width}},
                   {.time = 500, .easing = pf::easing::inOutSine,
                    .onComplete =
                        [weak, wm, side] {
                          auto self = weak.lock();
                          auto p = wm.lock();
                          if (!self || !p) return;
                          self->fix_middles_neighbours(p, side, p->x);
                          self->arrows_disabled = false;
                          self->on_creative_displayed();
                        },
                    .onCancel =
                        [weak] {
                          if (auto self = weak.lock()) self->arrows_disabled = false;
                        },
                    .onStep =
                        [weak, wm, side](double) {
                          auto self = weak.lock();
                          auto p = wm.lock();
                          if (self && p) self->fix_middles_neighbours(p, side, p->x);
                        }});
}

bool PromoCarousel::download_touch(const std::shared_ptr<PromoPage>& page, pf::TouchEvent& e) {
  if (!enabled) return true;
  auto button = page->items[duster::key("download_button")];
  if (!button) return true;
  auto& input = app.rt.input();
  if (e.phase == "began") {
    input.set_focus(button);
  } else if ((e.phase == "ended" || e.phase == "cancelled") && input.focus().get() == button.get()) {
    input.release_focus(button.get());
    if (!button->contentBounds().contains(e.x, e.y)) return true;
    enabled = false;
    play_effect(app, "button_sound");
    // The pulse and the bounce both change the button's scale, so the pulse stops here and starts
    // again in the callback.
    page->cancel_transition(duster::key("bounce_download"));
    BounceParams b;
    b.scales = {0.9, 1.1, 1};
    b.times = {80, 70, 60};
    auto weak = weak_self();
    std::weak_ptr<PromoPage> wpage = page;
    b.callback = [weak, wpage] {
      auto self = weak.lock();
      auto p = wpage.lock();
      if (!self || !p || self->destroyed()) return;
      p->animate_download_button();
      // Enabled again before the address test, so a page without `app_url` leaves the carousel
      // usable.
      self->enabled = true;
      if (self->app.utils)
        self->app.utils->logEvent("crosspromo_creative_touched", {{"app_name", str(p->asset, "app_name")}});
      const auto url = str(p->asset, "app_url");
      if (url.empty()) return;
      if (!self->app.parental_gate) self->app.parental_gate = std::make_unique<ParentalGate>(self->app);
      GateOptions o;
      // The gate may succeed after the carousel has closed, so its callback keeps the app pointer
      // and a copy of the address, not the carousel.
      App* app = &self->app;
      o.success_callback = [app, url] { app->rt.native().open_url(url); };
      self->app.parental_gate->show_dialog(o);
    };
    bounce(app, button, b);
  }
  return true;
}

bool PromoCarousel::key(const pf::KeyEvent& e) {
  return back_key_closes(app, e, enabled, [this] { close(); });
}

void PromoCarousel::close() {
  fade_out_and_destroy(*this, [](Object& o) {
    auto& self = static_cast<PromoCarousel&>(o);
    if (self.close_button) self.app.rt.input().release_focus(self.close_button.get());
    self.enabled = true;
  });
}

void PromoCarousel::on_destroy() {
  app.log(kTag, "Destroying crosspromo");
  auto lib = lib_.lock();
  if (lib && lib->crosspromo_obj.lock().get() == this) lib->crosspromo_obj.reset();
  claim_.release();
  if (key_listener_) app.rt.input().remove_key_listener(key_listener_);
  // The listener id doubles as the mark of a first destroy. A second one stops below, before it
  // would restart the icon timer and send the closing event again.
  const bool first = key_listener_ != 0;
  key_listener_ = 0;
  if (!enabled) {
    if (close_button) app.rt.input().release_focus(close_button.get());
    if (auto clip = items[duster::key("middle_clip")]) app.rt.input().release_focus(clip.get());
  }
  if (!first) return;  // a second destroy
  if (auto button = lib ? lib->crosspromo_button_obj.lock() : nullptr) {
    std::weak_ptr<PromoIconButton> wb = button;
    // After 250 ms change_crosspromo_icon() shows the next icon and arms its own timer, which
    // resumes the rotation that the tap had stopped.
    button->start_timer(duster::key("auto_icon_change"), 250, [wb] {
      if (auto b = wb.lock()) b->change_crosspromo_icon();
    });
  }
  feed = Json::object();
  pages.clear();
  app.rt.bus().dispatch({{"name", "on_crosspromo_open"}, {"mode", false}});
}

}  // namespace duster
