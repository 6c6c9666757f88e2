#pragma once
// `lib_crosspromo_icon`: the in-game promotion of the maker's other apps.
//
// Data side: the feed ("/tovira_igxp.php?s=<store>&a=<sku>" on the
// promotion host, always https), filtered (the own app and installed apps
// out), at most its first 50 entries kept, sorted by `position`, kept in
// "crosspromo_icon.json" with "crosspromo_icon_local.json" (`last_update`),
// refreshed daily, and one icon and one full-screen creative per app in the
// image cache's folder "crosspromo_cache/" (services/image_cache). The feed
// is ready, and the icon may show, once every image is cached whole.
//
// Screens: `PromoIconButton` (the town toolbar's rotating icon) and
// `PromoCarousel` (a full-screen ring of creatives paged by drag, flick and
// arrows, with view pings and a store link behind the parental gate). The
// carousel holds its own claim on KEY_EVENT_BLOCKED while it is up.
//
// Bus: listens to `remote_config_event`, `change_crosspromo_icon`,
// `show_crosspromo_icon` {mode, bounce}; sends `on_crosspromo_open` {mode}.
// Debug lines under "LIB CROSSPROMO ICON".
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/key_block.h"
#include "core/lib_object.h"
#include "platform/input/input.h"
#include "platform/net/http.h"
#include "platform/time/timers.h"
#include "services/image_cache/image_cache.h"

namespace duster {

class PromoIconButton;
class PromoCarousel;

// True when the two feeds count as the same: entries field by field (one
// level into records), and `control_data` present in both and equal for
// every key of the new one.
bool same_promo_feed(const pf::Json& old_feed, const pf::Json& new_feed);

class LibCrosspromoIcon : public std::enable_shared_from_this<LibCrosspromoIcon> {
 public:
  explicit LibCrosspromoIcon(App& app);
  ~LibCrosspromoIcon();
  LibCrosspromoIcon(const LibCrosspromoIcon&) = delete;
  LibCrosspromoIcon& operator=(const LibCrosspromoIcon&) = delete;

  static constexpr const char* kFeedFile = "crosspromo_icon.json";
  static constexpr const char* kStateFile = "crosspromo_icon_local.json";
  // The images' own folder in the documents folder.
  static constexpr const char* kImageFolder = "crosspromo_cache/";

  App& app;
  double refresh_interval = 86400;
  std::string orientation;  // "portrait" or "landscape"
  std::string suffix;       // "" or "-hd"

  pf::Json data;                          // the last stored feed
  pf::Json ready = pf::Json::object();    // the ready feed
  bool reloading_creatives_data = false;
  pf::TimerHandle download_data_delay_timer, download_images_delay_timer;
  bool initialized = false;
  std::weak_ptr<PromoIconButton> crosspromo_button_obj;
  std::optional<int> last_icon_id;
  std::weak_ptr<PromoCarousel> crosspromo_obj;
  // The installed packages as the native bridge tells them ("a;b;c"); unset
  // where the build has no bridge.
  std::function<std::string()> installed_packages;
  // The icons and creatives, in kImageFolder.
  ImageCache images;

  void init();
  void load_crosspromo(bool later);
  void download_creatives_data(bool refresh = false);
  void download_images();
  bool check_images_downloaded();
  void show_icon(bool no_bounce = false);
  pf::Json load_feed_file() const;
  std::string feed_url() const;
  // The cached file of an entry's image record ("icon", "image_portrait",
  // "image_landscape"); "" when the entry has none.
  std::string image_file(const pf::Json& asset, const std::string& record) const;
  // The name to draw a cached file under: "-hd.png" becomes ".png".
  static std::string drawing_name(const std::string& file);
  // The documents-folder name to draw an entry's cached image from.
  std::string drawn_file(const pf::Json& asset, const std::string& record) const;
  std::string creative_record() const { return "image_" + orientation; }
  bool ready_has_entries() const;

  pf::NodePtr new_crosspromo_button(double icon_scale = 1);
  std::shared_ptr<PromoCarousel> new_crosspromo(const std::string& start_sku);
  void destroy();
  // The feed request's completion: filters, stores and fetches the images.
  void on_feed_answer(const pf::HttpResponse& r);

 private:
  void drop_unsafe_assets(pf::Json& doc) const;
  void keep_first_entries(pf::Json& doc) const;
  void log(const std::string& text) const;
};

class PromoIconButton : public Object {
 public:
  PromoIconButton(App& app, std::weak_ptr<LibCrosspromoIcon> lib) : Object(app, false, 0, 0), lib_(std::move(lib)) {}
  void create(double icon_scale);
  void on_destroy() override;

  std::optional<int> icon_id;
  double icon_scale = 1;
  bool can_be_visible = false;
  bool icons_loaded = false, reload_on_icon_change = false;
  bool enabled = true;

  void enable(bool flag) { enabled = flag; }
  void show(bool no_bounce);
  void load_icons();
  void change_crosspromo_icon();
  void remote_config_event(const pf::Json& event);
  void show_crosspromo_icon(const pf::Json& event);
  bool touch(const pf::NodePtr& icon, pf::TouchEvent& e);
  size_t icon_count() const { return icon_count_; }

 private:
  std::weak_ptr<PromoIconButton> weak_self();
  std::weak_ptr<LibCrosspromoIcon> lib_;
  std::vector<pf::ListenerId> listeners_;
  size_t icon_count_ = 0;
  const pf::Node* focused_ = nullptr;
};

class PromoPage : public Object {
 public:
  PromoPage(App& app, pf::Json asset, int id) : Object(app, false, 0, 0), asset(std::move(asset)), id(id) {}
  pf::Json asset;
  int id;
  double width = 0;
  void animate_download_button();
  void on_displayed();
};

class PromoCarousel : public Object {
 public:
  PromoCarousel(App& app, std::weak_ptr<LibCrosspromoIcon> lib) : Object(app, false, 0, 0), lib_(std::move(lib)) {}
  void create(const std::string& start_sku);
  void on_destroy() override;

  pf::Json feed;  // the carousel's own copy of the ready feed
  std::vector<std::shared_ptr<PromoPage>> pages;  // index 0 is page 1
  int current_creative_id = 0;
  bool enabled = false;
  double start_time = 0;
  bool arrows_disabled = false;
  pf::GroupPtr middle;        // the group holding the pages
  pf::NodePtr left_arrow, right_arrow, close_button;

  struct Middle {
    std::shared_ptr<PromoPage> page;
    std::string side;
  };
  Middle get_middle_creative() const;
  void fix_middles_neighbours(std::shared_ptr<PromoPage> m = nullptr, std::string side = "",
                              std::optional<double> x = std::nullopt);
  void on_creative_displayed();
  bool touch(pf::TouchEvent& e);
  bool key(const pf::KeyEvent& e);
  // An arrow's page move; direction +1 (left arrow) or -1 (right arrow).
  void arrow_move(int direction, bool swipe);
  void close();
  // The index of the full dot (0: none).
  int dot() const { return dot_; }

 private:
  std::weak_ptr<PromoCarousel> weak_self();
  void set_dot(int index);
  bool arrow_touch(const pf::NodePtr& arrow, int direction, pf::TouchEvent& e);
  bool download_touch(const std::shared_ptr<PromoPage>& page, pf::TouchEvent& e);
  std::weak_ptr<LibCrosspromoIcon> lib_;
  KeyClaim claim_;
  pf::ListenerId key_listener_ = 0;
  double screen_w_ = 0;
  double last_x_ = 0;
  bool dragging_ = false;
  int dot_ = 0;
  std::vector<std::pair<pf::NodePtr, pf::NodePtr>> dots_;  // empty, full
};

}  // namespace duster
