// The in-house ad server's two answers, the creative and its layout
// template, each from its completion to the creative on screen: the cache
// holds the other half and the pictures, as after an earlier load.
#include <memory>
#include <string>

#include "fuzz/targets.h"
#include "fuzz/world.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/tovira/lib_ads_tovira.h"
#include "lib_ads/providers/tovira/xp_files.h"

namespace duster::fuzz {

namespace {

using tovira::LibAdsTovira;

// The fixture's template, cached under "layout_basic" at version 3.
constexpr const char* kTemplate = R"({"version": 3, "layout": {"type": "portrait", "blocks": [{"h": 80}, {"h": 0}],
  "items": {"bg": {"type": "rect", "z": 0, "layer": "back", "color": [0.12, 0.2, 0.45]},
    "icon": {"asset": "icon", "w": 60, "h": 60, "position": "relative", "block": 1, "block_align": true},
    "button": {"asset": "button", "w": 120, "h": 40, "position": "relative", "block": 2, "touch_id": "action",
               "z": 4, "animate": 1},
    "rating": {"type": "rating", "position": "relative", "block": 2, "align_x": 0.5, "align_y": 0, "z": 3},
    "close": {"type": "rect", "w": 30, "h": 30, "x": 225, "y": -145, "touch_id": "close", "z": 5}}}})";

// The creative that names it, with pictures that are cached.
constexpr const char* kCreative = R"({"success": true, "request_id": "R1", "assets": {"template": "layout_basic",
  "tpl_version": 3, "assets": {"icon": "cdn.test/img/icon.png", "button": "cdn.test/img/button.png"},
  "url": "https://store.test/app", "url_view": "", "sku": "com.test.app", "rating_value": 4.5,
  "users_value": 12000, "rating_show": 1, "users_show": true}})";

struct Provider {
  explicit Provider(World& w) : utils(w.app()), ctx{w.app(), utils, "tovira", nullptr} {
    for (const char* name : {"icon", "button", "banner"})
      for (const char* suffix : {"", "-hd"})
        put_document(std::string(tovira::kCacheFolder) + name + suffix + ".png", small_png());
    lib = std::static_pointer_cast<LibAdsTovira>(tovira::make_tovira_provider(ctx));
    lib->init(pf::Json{{"pid", "xp"}});
    hook.p = "tovira";
    hook.pid = "xp";
  }
  // A load whose creative request is then answered by `creative`.
  void load(std::string_view creative) {
    lib->load_interstitial(hook);
    if (!lib->interstitial) return;
    lib->interstitial->cancel_request();
    lib->interstitial->on_creative(answer(creative), lib->interstitial->request_url);
  }
  // Shows a loaded creative, lets it run and closes it as the back key does.
  void show(World& w) {
    if (!lib->interstitial || !lib->interstitial->is_ready()) return;
    lib->show_interstitial(hook);
    w.run(1500, 1000.0 / 60);
    if (lib->interstitial && lib->interstitial->view) lib->interstitial->view->close(false);
    w.run(500);
  }
  LibAdsUtils utils;
  ProviderContext ctx;
  std::shared_ptr<LibAdsTovira> lib;
  Hook hook;
};

}  // namespace

void inhouse_answer(std::string_view input) {
  empty_documents();
  put_document(std::string(tovira::kCacheFolder) + "layout_basic", kTemplate);
  World w;
  Provider p(w);
  p.load(input);
  p.show(w);
}

// The template answer, then the input as the cached template itself (as a
// damaged disk leaves it).
void inhouse_template(std::string_view input) {
  empty_documents();
  {
    World w;
    Provider p(w);
    p.load(kCreative);  // the template is not cached: its request goes out
    if (!p.lib->interstitial) return;
    p.lib->interstitial->cancel_request();
    p.lib->interstitial->on_template(answer(input), p.lib->interstitial->request_url, "layout_basic");
    p.show(w);
  }
  empty_documents();
  put_document(std::string(tovira::kCacheFolder) + "layout_basic", input);
  World w;
  Provider p(w);
  p.load(kCreative);
  p.show(w);
}

}  // namespace duster::fuzz
