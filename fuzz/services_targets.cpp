// The services' server answers: remote configuration, the promotion feed,
// the more-games list and the privacy notice, each from its completion to
// the screens that show it, and the stored copies at the next start.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/utils.h"
#include "fuzz/targets.h"
#include "fuzz/world.h"
#include "lib_ads/lib_gdpr_notice.h"
#include "platform/input/input.h"
#include "services/image_cache/image_cache.h"
#include "services/more_games/lib_crosspromo_v3.h"
#include "services/promo/lib_crosspromo_icon.h"
#include "services/remote_config/lib_remote_config.h"

namespace duster::fuzz {

namespace {

// A tap at a node's place on the stage.
void tap(World& w, const pf::Node& n) {
  const pf::Bounds b = n.contentBounds();
  const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
  w.rt().input().touch("began", x, y);
  w.rt().input().touch("ended", x, y);
}

}  // namespace

// The remote configuration: whatever the answer, the settings it writes
// keep their kinds and bounds.
void remote_config_answer(std::string_view input) {
  empty_documents();
  World w;
  RemoteConfig config(w.app());
  config.on_answer(answer(input));
  const auto& s = w.app().tovira_settings;
  for (const auto& row : remote_config_keys()) {
    if (!s.contains(row.setting) || s[row.setting].is_null()) continue;
    const auto& v = s[row.setting];
    const bool kept = row.kind == RemoteConfigKey::Kind::number
                          ? v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= 0 &&
                                v.get<double>() <= kMaxRemoteDelay
                          : v.is_boolean();
    if (!kept) {
      std::fprintf(stderr, "setting %s became %s\n", row.setting.c_str(), v.dump().c_str());
      std::abort();
    }
  }
}

// The promotion feed: the answer is filtered and stored, its images "arrive"
// (a picture under each name it asks for), the icon rotates and the
// carousel pages; then the stored file alone, as the next start reads it.
void promo_feed(std::string_view input) {
  auto play = [](World& w, LibCrosspromoIcon& lib) {
    auto button = std::static_pointer_cast<PromoIconButton>(lib.new_crosspromo_button(1));
    w.run(2000);
    if (lib.ready_has_entries()) {
      const auto& first = lib.ready["assets_data"][0];
      const pf::Json sku = first.is_object() ? first.value("app_sku", pf::Json()) : pf::Json();
      auto carousel = lib.new_crosspromo(sku.is_string() ? sku.get<std::string>() : "");
      w.run(400);
      carousel->arrow_move(1, false);
      w.run(400);
      carousel->arrow_move(-1, true);
      w.run(400);
      carousel->close();
      w.run(400);
    }
    button->destroy();
  };
  auto prepare = [](World& w) {
    auto& s = w.app().tovira_settings;
    s["show_crosspromo_icon"] = true;
    s["force_show_crosspromo_icon"] = true;
    return std::make_shared<LibCrosspromoIcon>(w.app());
  };
  auto deliver_images = [](LibCrosspromoIcon& lib) {
    const pf::Json feed = lib.load_feed_file();
    if (!feed.contains("assets_data")) return;
    for (const auto& asset : feed["assets_data"])
      for (const auto& record : {std::string("icon"), lib.creative_record()}) {
        const auto file = lib.image_file(asset, record);
        if (ImageCache::accepts(file))
          put_document(LibCrosspromoIcon::kImageFolder + file, small_png());
      }
  };
  empty_documents();
  {
    World w;
    auto lib = prepare(w);
    lib->on_feed_answer(answer(input));
    deliver_images(*lib);
    play(w, *lib);
  }
  empty_documents();
  put_document(LibCrosspromoIcon::kFeedFile, input);
  World w;
  auto lib = prepare(w);
  deliver_images(*lib);
  play(w, *lib);
}

// The more-games list: the answer is stored with its version, its icons
// "arrive", the screen builds its grid; the next start asks with the stored
// version and shows the stored list; then the input as both stored files.
void more_games_list(std::string_view input) {
  auto show = [](World& w, LibCrosspromoV3& lib) {
    auto button = lib.new_crosspromo_button();
    auto screen = lib.new_crosspromo();
    w.run(11000, 250);
    screen->close();
    w.run(1000);
    lib.destroy();
    button->destroy();
  };
  empty_documents();
  {
    World w;
    auto lib = std::make_shared<LibCrosspromoV3>(w.app());
    lib->on_list_answer(answer(input));
    if (auto list = lib->load_list_file())
      for (const auto& entry : list->games)
        if (const auto file = lib->icon_file(entry); ImageCache::accepts(file))
          put_document(LibCrosspromoV3::kIconFolder + file, small_png());
    show(w, *lib);
  }
  {
    World w;
    auto lib = std::make_shared<LibCrosspromoV3>(w.app());
    (void)lib->list_url(lib->stored_version());
    show(w, *lib);
  }
  // The stored files themselves, as a damaged disk leaves them.
  empty_documents();
  put_document(LibCrosspromoV3::kListFile, input);
  put_document(LibCrosspromoV3::kVersionFile, input);
  World w;
  auto lib = std::make_shared<LibCrosspromoV3>(w.app());
  (void)lib->list_url(lib->stored_version());
  show(w, *lib);
}

// The privacy notice: the answer becomes the strip, which fades in, is
// tapped (the gate and the alert) and closes by its timer or its button.
void privacy_notice(std::string_view input) {
  empty_documents();
  World w;
  auto notice = std::make_shared<LibGdprNotice>(w.app());
  notice->init();
  notice->on_notice_response(answer(input));
  w.run(1000, 1000.0 / 60);
  if (notice->notice && notice->notice->bg) {
    tap(w, *notice->notice->bg);
    w.run(500);
    w.rt().native().press_alert_button(2);  // "Yes": the privacy page
    if (notice->notice && notice->notice->close_button) tap(w, *notice->notice->close_button);
  }
  w.run(3000);
  notice->destroy();
}

}  // namespace duster::fuzz
