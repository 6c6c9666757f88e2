/*
 * Keeps a list of apps with their icons on disk and shows it through a button and a scrolling
 * grid. The list comes from the documents folder or the web; an accepted answer is saved, and
 * missing icons are then fetched one at a time. A screen calls check_list, which either fills
 * `shown` at once or starts a poll that rebuilds the grid when list and icons are stored, with the
 * packaged list as the last resort. `data` feeds the downloads and `shown` the grid. HTTP and
 * timer callbacks hold weak pointers, so the objects may go first.
 */
#include "services/more_games/lib_crosspromo_v3.h"

#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/loading.h"
#include "core/parental_gate.h"
#include "core/ui_effects.h"
#include "core/utils.h"
#include "game/front_util.h"
#include "game/lib_interface.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/native/native.h"
#include "platform/net/url.h"
#include "platform/runtime/runtime.h"
#include "platform/time/clock.h"
#include "platform/tween/easing.h"
#include "platform/widget/scroll_view.h"
#include "services/image_cache/image_cache.h"

namespace duster {

using pf::Json;

namespace {
constexpr const char* kTag = "MORE TOVIRA GAMES";
constexpr const char* kDir = "cross_v3/";
// The maker's web host of the list, unless the settings name another.
constexpr const char* kDefaultHost = "www.kettlewise.com";
// Entries kept of a list: the maker's catalogue is some tens of apps, each a
// cell of the grid and an icon to download; a million would take minutes
// and gigabytes to lay out.
constexpr size_t kMaxListEntries = 200;
// The longest version text sent back: versions are numbers or short texts
// such as dates.
constexpr size_t kMaxVersionLength = 64;

bool all_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A version as it is sent back: a number, or a short text; nothing for a
// value that cannot be a version.
std::optional<std::string> version_text(const Json& v) {
  if (v.is_string() && v.get_ref<const std::string&>().size() <= kMaxVersionLength) return v.get<std::string>();
  if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
  if (v.is_number_float() && std::isfinite(v.get<double>())) {
    const double d = v.get<double>();
    // A whole float such as 12.0 is sent as "12", where dump would write "12.0". Below 1e15 a
    // double holds whole numbers exactly and the cast to int64_t cannot overflow.
    if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(int64_t(d));
    return v.dump();
  }
  return std::nullopt;
}

// A missing field and one that is not a string both give "", so callers need only test for empty.
std::string str(const Json& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A list record ("1".."N" and `from_web`, or a plain array) as a list of
// at most kMaxListEntries entries; `log` tells of the rest dropped.
std::optional<MoreGamesList> list_from_json(const Json& j, const std::function<void(const std::string&)>& log) {
  if (!j.is_array() && !j.is_object()) return std::nullopt;
  std::vector<std::pair<long, const Json*>> rows;
  long at = 0;
  for (auto it = j.begin(); it != j.end(); ++it, ++at) {
    if (!it->is_object()) continue;
    if (j.is_array()) rows.emplace_back(at, &*it);
    else if (all_digits(it.key()) && it.key().size() < 10) rows.emplace_back(std::stol(it.key()), &*it);
  }
  // Record keys are text, and in text order "10" comes before "2"; sorting by the parsed number
  // restores the order of the list.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (rows.size() > kMaxListEntries) {
    log("list of " + std::to_string(rows.size()) + " entries: only the first " + std::to_string(kMaxListEntries) +
        " kept");
    rows.resize(kMaxListEntries);
  }
  MoreGamesList list;
  for (const auto& r : rows) list.games.push_back(*r.second);
  list.from_web = j.is_object() && j.value("from_web", false) == true;
  return list;
}

Json list_to_json(const MoreGamesList& list) {
  Json j = Json::object();
  // Keys count from 1, the form list_from_json reads back, so saving and loading keep the order.
  for (size_t i = 0; i < list.games.size(); ++i) j[std::to_string(i + 1)] = list.games[i];
  if (list.from_web) j["from_web"] = true;
  return j;
}
}  // namespace

// Lays out the grid for a screen W wide with A of it usable; x0 and y0 are the centre of the first
// cell. In portrait with W = A = 320, cell_w is (320 - 60 - 20) / 4 = 60, cell_h 81.25, icon_scale
// 0.625, step_x 75 and x0 47.5. Four steps fill 300 and leave 10 at each side.
MoreGamesGrid more_games_grid(double W, double A, bool portrait) {
  MoreGamesGrid g;
  g.columns = portrait ? 4 : 6;
  const double C = g.columns;
  g.cell_w = (A - C * 15 - 20) / C;
  g.cell_h = g.cell_w * 130 / 96;
  // Artwork is drawn 96 wide and scaled down to a narrow cell, but not enlarged for a wide one.
  g.icon_scale = std::min(1.0, g.cell_w / 96);
  g.step_x = g.cell_w + 15;
  g.step_y = g.cell_h + 10;
  g.x0 = (g.cell_w + 15) / 2 + 10 + (W - A) / 2;
  g.y0 = (g.cell_h + 10) / 2 + 60;
  return g;
}

// --- The data side ---

LibCrosspromoV3::LibCrosspromoV3(App& a)
    : app(a), icons(a.rt, kIconFolder, [this](const std::string& text) { app.log(kTag, text); }) {
  const auto mode = app.tovira_settings.value("network_mode", Json());
  // A missing or non-string setting falls back to https. The prefix goes before the list address
  // and the icon addresses alike.
  prefix = mode.is_string() ? mode.get<std::string>() : "https://";
  suffix = app.suffix;
  const auto e = screen_edges(app);
  double available = e.width;
  // The columns must fit the narrower of screen and safe width; the full width is still passed on
  // so that the grid is centred on the screen.
  if (app.utils) available = std::min(available, app.utils->get_safe_width());
  grid = more_games_grid(e.width, available, e.width < e.height);
}

LibCrosspromoV3::~LibCrosspromoV3() { poll_timer_.cancel(); }

double LibCrosspromoV3::now() const { return double(app.rt.clock().epoch_seconds()); }

std::string LibCrosspromoV3::icon_file(const Json& entry) const {
  return last_segment(str(entry, suffix == "-hd" ? "url_icon_hd" : "url_icon"));
}

std::optional<MoreGamesList> LibCrosspromoV3::list_of(const Json& j) const {
  return list_from_json(j, [this](const std::string& text) { app.log(kTag, text); });
}

std::optional<MoreGamesList> LibCrosspromoV3::load_list_file() const {
  // No file, and a file that is neither an array nor an object, look the same to callers: there is
  // no stored list.
  if (!app.utils || !app.utils->fileExists(kListFile)) return std::nullopt;
  return list_of(app.utils->loadTable(kListFile));
}

std::optional<MoreGamesList> LibCrosspromoV3::builtin_list() const {
  const std::string name = std::string(kDir) + "crosspromo_v3_" +
                           app.tovira_settings.value("targetPlatform", std::string()) + ".json";
  if (!app.utils || !app.utils->fileExists(name, pf::Folder::resources)) return std::nullopt;
  auto list = list_of(app.utils->loadTable(name, pf::Folder::resources));
  // A packaged list must not count as a web list, or create_cross_slider would save it over the
  // stored one after drawing it.
  if (list) list->from_web = false;
  return list;
}

bool LibCrosspromoV3::all_icons_present() {
  // Reads the stored file rather than `data`, because check_list takes what it shows from that
  // file. An empty stored list counts as complete.
  auto list = load_list_file();
  if (!list) return false;
  for (const auto& entry : list->games)
    if (!icons.has(icon_file(entry))) return false;
  return true;
}

void LibCrosspromoV3::write_version(const Json& version) {
  // The time is stamped even when no version is given, and check_list measures the age of the list
  // from it.
  Json v = {{"last_update", now()}};
  if (!version.is_null()) {
    // A value that cannot be a version is not stored: the next request asks
    // with version 0, as after an answer without one.
    if (version_text(version)) v["version"] = version;
    else
      app.log(kTag, "answer's version refused (" + version.dump().substr(0, 80) + "): the next request sends 0");
  }
  if (app.utils) app.utils->saveTable(v, kVersionFile);
}

Json LibCrosspromoV3::stored_version() {
  const Json v = app.utils ? app.utils->loadTable(kVersionFile) : Json();
  if (v.is_object() && v.contains("version") && version_text(v["version"])) return v["version"];
  // Without a usable version the file is rewritten with 0, which also renews the time stamp.
  write_version(0);
  return 0;
}

std::string LibCrosspromoV3::list_url(const Json& version) const {
  const auto host = app.tovira_settings.value("more_games_host", Json());
  // A text version may hold characters with a meaning in a query, such as "&" or a space, so it is
  // encoded.
  return prefix + (host.is_string() ? host.get<std::string>() : kDefaultHost) +
         "/kettlewise/list.php?store=" + app.tovira_settings.value("targetPlatform", std::string()) +
         "&app=" + app.tovira_settings.value("more_games_app_id", std::string()) +
         "&version=" + pf::percent_encode(version_text(version).value_or("0"));
}

void LibCrosspromoV3::request_list() {
  std::weak_ptr<LibCrosspromoV3> weak = shared_from_this();
  app.rt.http().get(list_url(stored_version()), [weak](const pf::HttpResponse& r) {
    if (auto self = weak.lock()) self->on_list_answer(r);
  });
}

void LibCrosspromoV3::on_list_answer(const pf::HttpResponse& r) {
  if (r.network_error) {
    app.log(kTag, "Network error!");
    return;
  }
  // An error page is no list, even when its body decodes.
  if (r.status != 200) {
    app.log(kTag, "list answer with status " + std::to_string(r.status) + " ignored");
    return;
  }
  const auto parsed = pf::parse_json(r.body);
  if (!parsed || !parsed->is_object()) return;
  const Json& doc = *parsed;
  // Stored before the games are looked at, so an answer that brings no usable entry still counts
  // as an update and delays the next refresh.
  write_version(doc.value("version", Json()));
  auto answer = list_of(doc.value("games", Json())).value_or(MoreGamesList{});
  // An entry whose icon could not be cached under its name (a path, or a
  // name of the game's own files) is dropped.
  std::erase_if(answer.games, [this](const Json& e) {
    // Both icon names are tested, though a device uses one, so a kept entry is valid under either
    // suffix.
    const bool ok = ImageCache::accepts(last_segment(str(e, "url_icon"))) &&
                    ImageCache::accepts(last_segment(str(e, "url_icon_hd")));
    if (!ok) app.log(kTag, "entry dropped: an icon file name is not one the cache takes");
    return !ok;
  });
  // Nothing usable leaves the stored list and `data` as they are.
  if (answer.empty()) return;
  // The mark means "not yet shown on this device", so one sent by the server is discarded and it
  // is worked out again below.
  for (auto& e : answer.games) e.erase("new");
  const auto stored = load_list_file();
  // Only a stored web list is compared. On the first download there is nothing to compare with,
  // and marking then would flag every app.
  if (stored && stored->from_web) {
    std::vector<std::string> added;
    // Suppose A and B are stored, B still marked, and the answer brings A, B and C. A stays
    // unmarked, B keeps its mark and C gets one; only C is logged and raises the event.
    for (auto& e : answer.games) {
      const auto id = str(e, "app_id");
      auto old = std::find_if(stored->games.begin(), stored->games.end(),
                              [&](const Json& s) { return str(s, "app_id") == id; });
      if (old == stored->games.end()) {
        e["new"] = true;
        added.push_back(id);
      } else if (old->value("new", false) == true) {
        // Not shown yet: the mark stays until a grid has shown the app.
        e["new"] = true;
      }
    }
    std::string names;
    for (const auto& id : added) names += (names.empty() ? "" : ", ") + id;
    app.log(kTag, "CHECK NEW APPS " + (names.empty() ? std::string("none") : names));
    if (!added.empty()) app.rt.bus().dispatch({{"name", "new_crosspromo_apps"}, {"status", true}});
  }
  answer.from_web = true;
  store_list(std::move(answer));
}

void LibCrosspromoV3::store_list(MoreGamesList list) {
  // The file is written before any icon is fetched, because the poll judges completeness by the
  // file.
  if (app.utils) app.utils->saveTable(list_to_json(list), kListFile);
  data = std::move(list);
  if (!background_check) {
    download_icons();
    return;
  }
  // The flag covers one stored list; the next one starts its icon downloads directly unless the
  // flag is set again.
  background_check = false;
  // A list fetched for the button alone waits for a screen to download its
  // icons; but a screen that is already waiting is served by this answer.
  if (poll_screen()) download_icons();
  else cancel_poll();
}

// Fetches the first missing icon and leaves the rest to the answer, which calls this again. The
// new scan skips what is now stored, so the chain ends when nothing is missing. A failed icon
// breaks the chain until another call starts it, and `downloading_` keeps two chains from running
// together.
void LibCrosspromoV3::download_icons() {
  if (!data || downloading_) return;
  for (const auto& entry : data->games) {
    const auto address = str(entry, suffix == "-hd" ? "url_icon_hd" : "url_icon");
    const auto name = last_segment(address);
    if (name.empty() || icons.has(name)) continue;
    std::string url = address;
    // Turns "host/icons/a.png" into "host/new_icons/a.png". Only the first match changes, and the
    // file name was taken from the address beforehand.
    if (auto at = url.find("/icons/"); at != std::string::npos) url.replace(at, 7, "/new_icons/");
    downloading_ = true;
    std::weak_ptr<LibCrosspromoV3> weak = shared_from_this();
    icons.fetch(prefix + url, name, [weak](const ImageCache::Result& r) {
      auto self = weak.lock();
      if (!self) return;
      self->downloading_ = false;
      if (r.stored()) self->download_icons();
    });
    return;
  }
}

void LibCrosspromoV3::check_list(const std::shared_ptr<MoreGamesScreen>& screen) {
  // Cleared first, so `shown` is filled on return only if the stored list can be drawn right away;
  // generate relies on that when it draws straight after this call.
  shown = {};
  const auto file = load_list_file();
  if (!file) {
    app.log(kTag, "Load from web because file doesnt exist");
    askForDownload(0, screen);
    return;
  }
  const Json v = app.utils ? app.utils->loadTable(kVersionFile) : Json();
  // A missing or non-numeric stamp reads as 0, which makes the list due for a refresh.
  const double last_update = v.is_object() && v.value("last_update", Json()).is_number() ? v["last_update"].get<double>() : 0;
  // The count goes up per request, not per success, so a device that stays offline stops asking
  // after kMaxRefreshes and goes on to use its stored list.
  if (last_update + kRefreshInterval <= now() && refresh_count < kMaxRefreshes) {
    ++refresh_count;
    askForDownload(1, screen);
    return;
  }
  // One missing icon is enough to withhold the whole list; the download below then fills the gap.
  if (all_icons_present()) {
    shown = *file;
    const bool any_new = std::any_of(shown.games.begin(), shown.games.end(),
                                     [](const Json& e) { return e.value("new", false) == true; });
    if (any_new) app.rt.bus().dispatch({{"name", "new_crosspromo_apps"}, {"status", true}});
    return;
  }
  askForDownload(0, screen);
}

// Mode 0 is for a missing list or missing icons, mode 1 for a list that is due for a refresh. Both
// start the poll, which replaces one already running.
void LibCrosspromoV3::askForDownload(int mode, const std::shared_ptr<MoreGamesScreen>& screen) {
  if (mode == 0) {
    if (data) {
      download_icons();
    } else {
      // Version 0 must be written before the request, which reads it back from the file. With no
      // list in memory, a stored version would claim a list that may be gone.
      write_version(0);
      request_list();
    }
  } else {
    // A refresh sends the stored version as it is.
    request_list();
  }
  // The item check keeps a repeated request from the same screen from adding a second set of dots.
  if (screen && !screen->items.count(duster::key("loading_image")) && screen->scroll) {
    auto dots = new_loading_dots(app);
    dots->x = screen->scroll->width() / 2, dots->y = grid.y0;
    screen->scroll->insert_content(dots);
    screen->items[duster::key("loading_image")] = dots;
  }
  // A check without a screen (the button's) leaves a waiting screen attached.
  auto attached = screen ? screen : poll_screen();
  // cancel_poll also lets go of the waiting screen, which is why it was read into `attached`
  // first.
  cancel_poll();
  poll_checks = 0;
  poll_screen_ = attached;
  std::weak_ptr<LibCrosspromoV3> weak = shared_from_this();
  poll_timer_ = app.rt.timers().every(kPollInterval, kPollChecks, [weak](int) {
    if (auto self = weak.lock()) self->poll_step();
  });
}

void LibCrosspromoV3::cancel_poll() {
  poll_timer_.cancel();
  poll_screen_.reset();
}

void LibCrosspromoV3::poll_step() {
  ++poll_checks;
  const bool last = poll_checks >= kPollChecks;
  // Until the last check the poll only waits for the stored list and its icons; the last check
  // goes to the packaged list without looking at them.
  if (!last && !all_icons_present()) return;
  auto screen = poll_screen();
  // Cancelled before the screen is rebuilt, because generate may start a new poll that a later
  // cancel would stop.
  cancel_poll();
  if (last) {
    if (auto list = builtin_list()) {
      shown = *list;
      if (screen) screen->create_cross_slider(true);
    }
  } else if (screen) {
    // generate runs check_list again, which now finds the files and fills `shown`.
    screen->generate();
  }
}

void LibCrosspromoV3::open_store_page(size_t index) {
  if (!app.parental_gate) app.parental_gate = std::make_unique<ParentalGate>(app);
  GateOptions o;
  std::weak_ptr<LibCrosspromoV3> weak = shared_from_this();
  o.success_callback = [weak, index] {
    auto self = weak.lock();
    // `index` counts from 1. It is tested when the gate is passed, not when it opens, since
    // `shown` may have been replaced by a shorter list meanwhile.
    if (!self || index < 1 || index > self->shown.games.size()) return;
    const auto store = str(self->shown.games[index - 1], "url_store");
    if (!store.empty()) self->app.rt.native().open_url("https://" + store);
  };
  app.parental_gate->show_dialog(o);
}

ObjectPtr LibCrosspromoV3::new_crosspromo_button(bool mini, bool micro) {
  auto b = std::make_shared<MoreGamesButton>(app, weak_from_this());
  // create uses shared_from_this, which works only once a shared_ptr owns the object, so it cannot
  // be part of the constructor.
  b->create(mini, micro);
  return b;
}

std::shared_ptr<MoreGamesScreen> LibCrosspromoV3::new_crosspromo() {
  auto s = std::make_shared<MoreGamesScreen>(app, weak_from_this());
  // A weak reference, so it keeps no screen alive; the button tests it to avoid opening a second
  // one.
  crosspromo_obj = s;
  app.rt.display().stage()->insert(s);
  s->create();
  return s;
}

void LibCrosspromoV3::destroy() {
  if (auto s = crosspromo_obj.lock()) s->destroy();
  // A poll can also run without a screen, so it is cancelled here whether or not one was open.
  cancel_poll();
}

// --- The button ---

void MoreGamesButton::create(bool mini, bool micro) {
  // Micro wins when both flags are set.
  mini_ = mini && !micro, micro_ = micro;
  const char* file = micro_ ? "more_tovira_micro.png" : mini_ ? "more_tovira_mini.png" : "more_tovira_games.png";
  const double w = micro_ ? 34 : mini_ ? 55 : 88, h = micro_ ? 34 : mini_ ? 33 : 83;
  auto img = app.rt.display().new_image(this, std::string(kDir) + file, w, h);
  std::weak_ptr<MoreGamesButton> weak = std::static_pointer_cast<MoreGamesButton>(shared_from_this());
  img->add_touch_listener([weak](pf::TouchEvent& e) {
    auto self = weak.lock();
    return self ? self->touch(e) : true;
  });
  items[duster::key("button")] = img;
  const auto e = screen_edges(app);
  // Positions are centres. The full button in landscape sits at right - 54 and bottom - 29.5, so
  // its lower 12 units hang below the screen edge.
  x = e.right - (w / 2 + (e.width < e.height ? 5 : 10));
  y = e.bottom - (h / 2 - 12);
  enabled = true;
  isVisible = app.setting("more_tovira_games");
  auto& bus = app.rt.bus();
  // Earlier listeners are removed first, so calling create again does not handle each event twice.
  bus.remove(rc_listener_);
  bus.remove(apps_listener_);
  rc_listener_ = bus.add("remote_config_event", [weak](const Json& ev) {
    if (auto self = weak.lock()) self->remote_config_event(ev);
    return false;
  });
  apps_listener_ = bus.add("new_crosspromo_apps", [weak](const Json& ev) {
    if (auto self = weak.lock()) self->new_crosspromo_apps(ev);
    return false;
  });
}

void MoreGamesButton::remote_config_event(const Json&) {
  if (destroyed()) return;
  const bool on = app.setting("more_tovira_games");
  if (on && !isVisible) {
    cancel_transition();
    isVisible = true;
    // Starts almost invisible, so that the bounce below makes the button grow into view.
    set_scale(0.01);
    BounceParams b;
    b.name = "transition";
    b.scales = {1.1, 0.9, 1};
    b.times = {150, 70, 60};
    bounce(app, shared_from_this(), b);
    if (auto lib = lib_.lock()) {
      // Must be set before check_list: store_list reads it when the answer arrives and then leaves
      // the icons for a screen to fetch.
      lib->background_check = true;
      lib->check_list();
      // The check only fetches the list; a screen waiting on the poll keeps it.
      if (!lib->poll_screen()) lib->cancel_poll();
    }
  } else if (!on && isVisible) {
    cancel_transition();
    std::weak_ptr<pf::Node> weak = shared_from_this();
    f().transition = app.rt.tweens().to(shared_from_this(), {{"xScale", 0.01}, {"yScale", 0.01}},
                                        {.time = 150, .onComplete = [weak] {
                                           // Hidden only after the shrinking has ended, or the
                                           // animation would not be seen.
                                           if (auto n = weak.lock()) n->isVisible = false;
                                         }});
  }
}

void MoreGamesButton::new_crosspromo_apps(const Json& event) {
  if (destroyed()) return;
  const bool status = event.value("status", false) == true;
  const Key badge = duster::key("exclamation");
  // Repeated events with status true add one badge, as the item is looked up first. Status false,
  // sent when a grid is drawn, takes it away.
  if (status && !items.count(badge)) {
    const double s = (micro_ || mini_) ? 15 : 25;
    auto img = app.rt.display().new_image(this, std::string(kDir) + "new_mini.png", s, s);
    img->x = micro_ ? 11 : mini_ ? 21 : 35;
    img->y = micro_ ? -11 : mini_ ? -13 : -12;
    items[badge] = img;
  } else if (!status) {
    destroy_item(badge);
  }
}

bool MoreGamesButton::touch(pf::TouchEvent& e) {
  if (!enabled) return true;
  auto img = items[duster::key("button")];
  if (!img) return true;
  auto& input = app.rt.input();
  if (e.phase == "began") {
    input.set_focus(img);
    focus_ = true;
  } else if (e.phase == "ended" || e.phase == "cancelled") {
    focus_ = false;
    // Letting go outside the picture drops the press and leaves the button enabled.
    if (!img->contentBounds().contains(e.x, e.y)) {
      input.release_focus(img.get());
      return true;
    }
    // Further touches are ignored until the bounce ends; its callback opens the screen, releases
    // the focus and enables the button again.
    enabled = false;
    play_effect(app, "button_sound");
    BounceParams b;
    b.scales_x = std::vector<double>{1.1, 0.91, 1.08, 0.93, 1};
    b.scales_y = std::vector<double>{0.9, 1.09, 0.92, 1.07, 1};
    b.times = {100, 90, 80, 70, 60};
    std::weak_ptr<MoreGamesButton> weak = std::static_pointer_cast<MoreGamesButton>(shared_from_this());
    b.callback = [weak] {
      auto self = weak.lock();
      if (!self || self->destroyed()) return;
      if (auto lib = self->lib_.lock(); lib && !lib->crosspromo_obj.lock()) lib->new_crosspromo();
      if (auto i = self->items[duster::key("button")]) self->app.rt.input().release_focus(i.get());
      self->enabled = true;
    };
    bounce(app, shared_from_this(), b);
  }
  return true;
}

void MoreGamesButton::on_destroy() {
  auto& bus = app.rt.bus();
  bus.remove(rc_listener_);
  bus.remove(apps_listener_);
  rc_listener_ = apps_listener_ = 0;
  // Disabled here means the bounce was cut short. Its callback returns early for a destroyed
  // button, so the focus has to be released at this point.
  if (!enabled)
    if (auto i = items[duster::key("button")]) app.rt.input().release_focus(i.get());
}

// --- The screen ---

std::weak_ptr<MoreGamesScreen> MoreGamesScreen::weak_self() {
  return std::static_pointer_cast<MoreGamesScreen>(shared_from_this());
}

void MoreGamesScreen::create() {
  app.log(kTag, "Creating crosspromo");
  // Held for as long as the screen lives and released in on_destroy.
  claim_ = app.KEY_EVENT_BLOCKED.claim("more_games");
  auto weak = weak_self();
  key_listener_ = app.rt.input().add_key_listener([weak](const pf::KeyEvent& e) {
    auto self = weak.lock();
    return self ? self->key(e) : false;
  });

  auto& d = app.rt.display();
  const auto e = screen_edges(app);
  auto lib = lib_.lock();
  const MoreGamesGrid g = lib ? lib->grid : MoreGamesGrid{};
  for (const char* name : {"back", "middle", "front"}) add_layer(name);

  auto bg = d.new_rect(layers["back"].get(), e.width, e.height);
  bg->x = e.cx, bg->y = e.cy;
  bg->fill = {0.93, 0.96, 1, 1};
  bg->add_touch_listener([](pf::TouchEvent&) { return true; });
  items[duster::key("bg")] = bg;
  auto tiles = add_group("bg_tiles", std::string("back"));
  // Whole tiles are laid from the top left until the edge is passed: a width of 320 takes three,
  // at 0, 128 and 256, the last one reaching 384.
  for (double ty = e.top; ty < e.bottom; ty += 128)
    for (double tx = e.left; tx < e.right; tx += 128) {
      auto t = d.new_image(tiles.get(), std::string(kDir) + "pattern.png", 128, 128);
      t->anchorX = t->anchorY = 0;
      t->x = tx, t->y = ty;
    }

  auto top = d.new_image(layers["front"].get(), std::string(kDir) + "white_bg.png", e.width, 53);
  top->x = e.cx, top->y = e.top + 26.5;
  items[duster::key("top_bg")] = top;
  // x0 is the centre of the first column, so half a step back gives the left edge of the grid, 10
  // from the screen edge when the grid uses the full width.
  const double grid_left = e.left + g.x0 - g.step_x / 2;
  auto logo = d.new_image(layers["front"].get(), std::string(kDir) + "tovira.png", 70, 40);
  logo->x = grid_left + 35, logo->y = e.top + 26.5;
  items[duster::key("top_img")] = logo;
  auto close_btn = d.new_image(layers["front"].get(), std::string(kDir) + "close_button.png", 38, 38);
  close_btn->x = e.right - e.safe - 10 - 19, close_btn->y = e.top + 26.5;
  items[duster::key("top_close")] = close_btn;
  // The button owns this listener; holding the button strongly inside it would make a cycle that
  // never frees either.
  std::weak_ptr<pf::Node> wclose = close_btn;
  close_btn->add_touch_listener([weak, wclose](pf::TouchEvent& ev) {
    auto self = weak.lock();
    auto btn = wclose.lock();
    if (!self || !btn || !self->enabled) return true;
    auto& input = self->app.rt.input();
    if (ev.phase == "began") {
      input.set_focus(btn);
      self->close_focus_ = true;
    } else if (ev.phase == "ended" || ev.phase == "cancelled") {
      self->close_focus_ = false;
      if (!btn->contentBounds().contains(ev.x, ev.y)) {
        input.release_focus(btn.get());
        return true;
      }
      // Blocks cells and repeated presses while the bounce plays; the screen closes when it ends.
      self->enabled = false;
      play_effect(self->app, "button_sound");
      BounceParams b;
      b.scales_x = std::vector<double>{1.1025, 0.96 / 1.05, 1.0815, 0.98 / 1.05, 1};
      b.scales_y = std::vector<double>{0.95 / 1.05, 1.092, 0.97 / 1.05, 1.071, 1};
      b.times = {100, 280.0 / 3, 260.0 / 3, 80, 200.0 / 3};
      b.callback = [weak] {
        if (auto s = weak.lock()) s->close();
      };
      bounce(self->app, btn, b);
    }
    return true;
  });

  pf::ScrollViewOptions so;
  so.id = "icons_menu";
  // Moving the centre down by 24 and cutting 48 off the height puts the top edge 48 below the
  // screen top and leaves the bottom edge at the screen bottom. The 53 high header overlaps it by
  // 5.
  so.x = e.cx, so.y = e.cy + 24;
  so.width = e.width, so.height = e.height - 48;
  so.scrollWidth = e.width, so.scrollHeight = e.height;
  so.horizontalScrollDisabled = true;
  so.isBounceEnabled = false;
  so.hideBackground = so.hideScrollBar = true;
  scroll = pf::new_scroll_view(app.rt, layers["middle"].get(), so);
  groups["crosspromo_group"] = scroll;
  // Content inside the scroll view is measured from the view's own left edge, so e.left is not
  // added as it was for the logo.
  const double header_x = g.x0 - g.step_x / 2 + 25;
  auto icon = d.new_image(scroll->content().get(), std::string(kDir) + "console_icon.png", 30, 28);
  icon->x = header_x, icon->y = 40;
  auto title = d.new_text(scroll->content().get(), "More Tovira games!", "FredokaOne-Regular.ttf", 13);
  title->anchorX = 0;
  title->x = header_x + 20, title->y = 40;

  // Needs the scroll view to exist: both the loading dots and the cells are placed in it.
  generate();

  alpha = 0.01;
  f().transition = app.rt.tweens().to(shared_from_this(), {{"alpha", 1}},
                                      {.time = 200, .easing = pf::easing::inSine, .onComplete = [weak] {
                                         // The touch handlers test `enabled`, so the fade-in has
                                         // to finish before they act.
                                         if (auto s = weak.lock()) s->enabled = true;
                                       }});
}

void MoreGamesScreen::generate() {
  // When the stored files are complete, `shown` is filled here and drawn at once. Otherwise the
  // next call draws no cells, and the poll comes back later.
  if (auto lib = lib_.lock()) lib->check_list(std::static_pointer_cast<MoreGamesScreen>(shared_from_this()));
  create_cross_slider(false);
}

void MoreGamesScreen::create_cross_slider(bool from_resources) {
  auto lib = lib_.lock();
  if (!scroll || !lib || destroyed()) {
    app.log(kTag, "exiting - group missing");
    return;
  }
  const MoreGamesGrid& g = lib->grid;
  auto& d = app.rt.display();
  // The cell count guards against a second grid on top of the first when both the poll and the
  // opening call get here.
  if (!lib->shown.empty() && cells_ == 0) {
    destroy_item(duster::key("loading_image"));
    double cx = g.x0, cy = g.y0;
    auto weak = weak_self();
    for (size_t i = 0; i < lib->shown.games.size(); ++i) {
      auto& entry = lib->shown.games[i];
      const std::string index = std::to_string(i + 1);
      auto cell = d.new_group(scroll->content().get());
      cell->x = cx, cell->y = cy;
      cell->xScale = cell->yScale = g.icon_scale;
      cell->name = "icon_" + index;
      auto& cf = fields(*cell);
      // The index is stored counting from 1, as open_store_page expects it.
      cf.params = {{"crosspromo_index", i + 1}, {"app_name", str(entry, "app_name")}};
      const auto file = last_segment(str(entry, "url_icon"));
      // An entry whose icon name is refused gets no picture, but keeps its badge and its touch
      // area.
      if (ImageCache::accepts(file)) {
        auto card = from_resources ? d.new_image(cell.get(), std::string(kDir) + file, 96, 130)
                                   : d.new_image(cell.get(), lib->icons.folder() + file, 96, 130,
                                                 pf::ImageBase::Documents);
        items[Key{"icon_" + index}] = card;
      }
      const bool is_new = entry.value("new", false) == true;
      auto badge = d.new_image(cell.get(), std::string(kDir) + (is_new ? "new_big.png" : "download_button.png"),
                               is_new ? 36 : 30, is_new ? 36 : 30);
      badge->x = 96 * 0.45, badge->y = -130 * 0.45;
      items[Key{"icon_download_" + index}] = badge;
      std::weak_ptr<pf::Node> wcell = cell;
      cell->add_touch_listener([weak, wcell](pf::TouchEvent& ev) {
        auto self = weak.lock();
        auto c = wcell.lock();
        return self && c ? self->touch_cell(c, ev) : true;
      });
      items[Key{"cell_" + index}] = cell;
      // `entry` refers into `shown`, so the mark goes from the list itself, after the badge has
      // been chosen from it.
      entry.erase("new");
      ++cells_;
      // With four columns the fourth cell sends x back to x0 and moves y down by one step.
      if (cells_ % size_t(g.columns) == 0) cx = g.x0, cy += g.step_y;
      else cx += g.step_x;
    }
    // Saves the list without its marks, so an app is shown as new once. It also makes this list
    // the one icons are fetched for.
    if (lib->shown.from_web) lib->store_list(lib->shown);
  }
  // Rounds up: 9 cells in 4 columns give (9 + 3) / 4 = 3 rows. With the 320 wide grid the content
  // is then 105.625 + 2 * 91.25 + 40.625 = 328.75 high, plus 35 below. Without cells, 60 leaves
  // room for the heading.
  const size_t rows = (cells_ + size_t(g.columns) - 1) / size_t(g.columns);
  const double content_h = rows ? g.y0 + double(rows - 1) * g.step_y + g.cell_h / 2 : 60;
  scroll->setScrollHeight(content_h + 35);
  // Sent after check_list, which may just have announced new apps, so the button ends without a
  // badge.
  app.rt.bus().dispatch({{"name", "new_crosspromo_apps"}, {"status", false}});
}

bool MoreGamesScreen::touch_cell(const pf::NodePtr& cell, pf::TouchEvent& e) {
  if (!enabled) return true;
  // A vertical move of more than 10 is taken as scrolling, and the scroll view takes over the
  // touch.
  if (e.phase == "moved" && std::fabs(e.y - e.yStart) > 10) {
    if (scroll) scroll->takeFocus(e);
    return true;
  }
  if (e.phase == "ended" && !game_selected) {
    // Stays set until the bounce ends and the store page has been asked for, so a second tap
    // cannot open two gates.
    game_selected = true;
    play_effect(app, "button_sound");
    // The bounce is relative to the cell's own scale: at 0.625 it runs through 0.5625 and 0.65625
    // back to 0.625. Plain factors would leave the cell at full size.
    const double s = cell->xScale;
    BounceParams b;
    b.scales = {0.9 * s, 1.05 * s, s};
    b.times = {80, 100, 80};
    // Copied, so the callback does not depend on the cell still being there.
    const Json params = fields(*cell).params;
    auto weak = weak_self();
    b.callback = [weak, params] {
      auto self = weak.lock();
      if (!self) return;
      if (self->app.utils) self->app.utils->logEvent("crosspromo_v3", {{"app_name", params.value("app_name", "")}});
      if (auto lib = self->lib_.lock()) lib->open_store_page(params.value("crosspromo_index", size_t(0)));
      self->game_selected = false;
    };
    bounce(app, cell, b);
  }
  return true;
}

bool MoreGamesScreen::key(const pf::KeyEvent& e) {
  return back_key_closes(app, e, enabled, [this] { close(); });
}

void MoreGamesScreen::close() {
  fade_out_and_destroy(*this, [](Object& o) {
    auto& self = static_cast<MoreGamesScreen&>(o);
    // The close button has held the focus since it was pressed. Setting `enabled` again tells
    // on_destroy that no focus is left to release.
    if (auto c = self.items[duster::key("top_close")]) self.app.rt.input().release_focus(c.get());
    self.enabled = true;
  });
}

void MoreGamesScreen::on_destroy() {
  app.log(kTag, "Destroying crosspromo");
  if (auto lib = lib_.lock()) {
    // Cleared only if it still points to this screen, so that a newer screen is not forgotten.
    if (lib->crosspromo_obj.lock().get() == this) lib->crosspromo_obj.reset();
    lib->cancel_poll();
  }
  claim_.release();
  if (key_listener_) app.rt.input().remove_key_listener(key_listener_);
  key_listener_ = 0;
  // A screen destroyed while disabled, for example during the close button's bounce, may still
  // hold the focus.
  if (!enabled)
    if (auto c = items[duster::key("top_close")]) app.rt.input().release_focus(c.get());
}

}  // namespace duster
