#pragma once
// `lib_crosspromo_v3`: the menu's more-games entry.
//
// Data side: the maker's list of its other apps, fetched with the stored
// version ("/kettlewise/list.php?store=&app=&version=", the version
// percent-encoded; one that cannot be a version is not kept), at most its
// first 200 entries, kept in "crosspromo_v3.json" (entries under "1".."N",
// `from_web`) with "crosspromo_v3_version_local.json" (`version`,
// `last_update`), one icon per app in the image cache's folder
// "crosspromo_v3_cache/" (services/image_cache), a daily refresh (at most 20
// a run), and
// a poll (20 checks, 500 ms apart) that waits for the icons while a screen
// shows its loading dots and ends with the store's built-in list
// ("cross_v3/crosspromo_v3_<store>.json" in the resources).
//
// Screens: `MoreGamesButton` (the menu's corner button with its "new"
// badge, shown by the setting `more_tovira_games`) and `MoreGamesScreen`
// (a full-screen scrolling grid; a cell leads through the parental gate to
// the app's store page). The screen holds its own claim on
// KEY_EVENT_BLOCKED while it is up and answers the back key itself.
//
// Bus: `new_crosspromo_apps` {status} (true when new apps are known, false
// once a grid was built). Debug lines under "MORE TOVIRA GAMES".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/key_block.h"
#include "core/lib_object.h"
#include "platform/input/input.h"
#include "platform/net/http.h"
#include "platform/time/timers.h"
#include "services/image_cache/image_cache.h"

namespace pf {
class ScrollView;
}

namespace duster {

class MoreGamesScreen;

// A list as the module keeps it: the entries in display order.
struct MoreGamesList {
  std::vector<pf::Json> games;
  bool from_web = false;
  bool empty() const { return games.empty(); }
};

// The grid of the screen, computed once from the visible screen.
struct MoreGamesGrid {
  int columns = 6;
  double cell_w = 0, cell_h = 0, icon_scale = 1, step_x = 0, step_y = 0, x0 = 0, y0 = 0;
};
// C columns over the available width A of a screen W wide.
MoreGamesGrid more_games_grid(double screen_w, double available_w, bool portrait);

class LibCrosspromoV3 : public std::enable_shared_from_this<LibCrosspromoV3> {
 public:
  explicit LibCrosspromoV3(App& app);
  ~LibCrosspromoV3();
  LibCrosspromoV3(const LibCrosspromoV3&) = delete;
  LibCrosspromoV3& operator=(const LibCrosspromoV3&) = delete;

  static constexpr const char* kListFile = "crosspromo_v3.json";
  static constexpr const char* kVersionFile = "crosspromo_v3_version_local.json";
  // The icons' own folder in the documents folder.
  static constexpr const char* kIconFolder = "crosspromo_v3_cache/";
  static constexpr double kRefreshInterval = 86400;
  static constexpr int kMaxRefreshes = 20;
  static constexpr int kPollChecks = 20;
  static constexpr double kPollInterval = 500;

  App& app;
  MoreGamesGrid grid;
  std::string prefix;  // network_mode, "https://" when unset
  std::string suffix;  // the app's image suffix at load

  // The list stored in this run (unset until then) and the list on show.
  std::optional<MoreGamesList> data;
  MoreGamesList shown;
  int refresh_count = 0;
  bool background_check = false;
  int poll_checks = 0;
  std::weak_ptr<MoreGamesScreen> crosspromo_obj;
  // The icons, in kIconFolder.
  ImageCache icons;

  // --- data side ---
  void check_list(const std::shared_ptr<MoreGamesScreen>& screen = nullptr);
  void askForDownload(int mode, const std::shared_ptr<MoreGamesScreen>& screen);
  void open_store_page(size_t index);
  void store_list(MoreGamesList list);
  void cancel_poll();
  bool poll_running() const { return poll_timer_.alive(); }
  // The screen the poll serves, or null.
  std::shared_ptr<MoreGamesScreen> poll_screen() const { return poll_screen_.lock(); }
  // The list file (nothing when missing or unreadable).
  std::optional<MoreGamesList> load_list_file() const;
  bool all_icons_present();
  pf::Json stored_version();
  // The built-in list of the store, or nothing.
  std::optional<MoreGamesList> builtin_list() const;
  // The icon file of an entry on this screen ("" when the entry has none).
  std::string icon_file(const pf::Json& entry) const;
  std::string list_url(const pf::Json& version) const;

  // --- screens ---
  ObjectPtr new_crosspromo_button(bool mini = false, bool micro = false);
  std::shared_ptr<MoreGamesScreen> new_crosspromo();
  // Closes an open screen and stops the poll (the menu's destroy).
  void destroy();
  // The list request's completion: stores the version and the list.
  void on_list_answer(const pf::HttpResponse& r);

 private:
  void request_list();
  void download_icons();
  void poll_step();
  void write_version(const pf::Json& version);
  // A list record as a list, its entries bounded (with a debug line).
  std::optional<MoreGamesList> list_of(const pf::Json& j) const;
  double now() const;

  pf::TimerHandle poll_timer_;
  std::weak_ptr<MoreGamesScreen> poll_screen_;
  bool downloading_ = false;
};

class MoreGamesButton : public Object {
 public:
  MoreGamesButton(App& app, std::weak_ptr<LibCrosspromoV3> lib) : Object(app, false, 0, 0), lib_(std::move(lib)) {}
  void create(bool mini, bool micro);
  void on_destroy() override;
  bool enabled = true;

  void remote_config_event(const pf::Json& event);
  void new_crosspromo_apps(const pf::Json& event);
  bool touch(pf::TouchEvent& e);

 private:
  std::weak_ptr<LibCrosspromoV3> lib_;
  pf::ListenerId rc_listener_ = 0, apps_listener_ = 0;
  bool mini_ = false, micro_ = false;
  bool focus_ = false;
};

class MoreGamesScreen : public Object {
 public:
  MoreGamesScreen(App& app, std::weak_ptr<LibCrosspromoV3> lib) : Object(app, false, 0, 0), lib_(std::move(lib)) {}
  void create();
  void on_destroy() override;

  bool enabled = false;
  bool game_selected = false;
  std::shared_ptr<pf::ScrollView> scroll;

  // Checks the list and draws the grid from the documents folder.
  void generate();
  // Draws the cells of the shown list (from the resources' "cross_v3/"
  // when `from_resources`), once per screen.
  void create_cross_slider(bool from_resources = false);
  bool key(const pf::KeyEvent& e);
  // Starts the closing fade (close button and back key).
  void close();
  // The cells built (tests).
  size_t cells() const { return cells_; }
  // A cell's touch.
  bool touch_cell(const pf::NodePtr& cell, pf::TouchEvent& e);

 private:
  std::weak_ptr<MoreGamesScreen> weak_self();
  std::weak_ptr<LibCrosspromoV3> lib_;
  KeyClaim claim_;
  pf::ListenerId key_listener_ = 0;
  size_t cells_ = 0;
  bool close_focus_ = false;
};

}  // namespace duster
