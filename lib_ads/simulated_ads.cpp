/*
 * Stands in for ad providers with timers and drawn shapes. A load goes to `preload`, whose timer
 * sets a flag in `ready` and raises the event; a show goes to `new_simulated_ad`, which clears
 * that flag and builds the fake; `finish` reports the result and takes the fake down. One fake is
 * up at a time, held in `ad_`. The object must be owned by a shared_ptr, because the callbacks
 * reach it through weak_from_this and do nothing once it is gone.
 */
#include "lib_ads/simulated_ads.h"

#include <algorithm>

#include "core/app.h"
#include "lib_ads/lib_ads.h"
#include "platform/core/random.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"
#include "platform/tween/tweens.h"

namespace duster {

namespace {
constexpr const char* kTag = "SIMULATED_ADS";
constexpr const char* kBold = "SystemBold.ttf";
const pf::Color kBlack{0, 0, 0, 1};

bool is_video_kind(const std::string& kind) { return kind == "interstitial_video" || kind == "rewarded_video"; }
}  // namespace


SimulatedAds::SimulatedAds(App& app) : app_(app) {
  is_simulator = app.device_facts().simulator;
  allow_simulated_ads = is_simulator && app.debug();
}

SimulatedAds::~SimulatedAds() {
  for (auto& t : preloads_) t.cancel();
  if (ad_) {
    ad_->countdown.cancel();
    ad_->bursts.cancel();
  }
}

ProviderLibPtr SimulatedAds::get_lib_ads_simulated_plugin(ProviderContext& ctx, const ProviderCatalog& real) {
  if (keep_libraries.contains(ctx.key)) {
    // A kept key without a usable factory in the catalog gives null, not a fake.
    auto f = real.find("lib_ads.lib_ads_" + ctx.key);
    return f == real.end() || !f->second ? nullptr : f->second(ctx);
  }
  const std::string provider = ctx.key.empty() ? "SimulatedAds" : ctx.key;
  // The module's callbacks hold only a weak pointer, so a provider that outlives this object does
  // not keep it alive: its loads and shows then do nothing and its readiness is false.
  std::weak_ptr<SimulatedAds> weak = weak_from_this();
  auto lib = std::make_shared<ProviderLib>();
  App* app = &app_;
  lib->init = [app, provider](const pf::Json&) { app->log(kTag, "init " + provider); };
  // `kind` is captured as a bare pointer, so only string literals or other text that outlives the
  // module may be passed.
  auto loader = [weak, provider](const char* kind) {
    return [weak, provider, kind](const Hook&) {
      if (auto s = weak.lock()) s->preload(kind, true, 2000, {{"provider", provider}});
    };
  };
  auto shower = [weak, provider](const char* kind) {
    return [weak, provider, kind](const Hook&) {
      if (auto s = weak.lock()) s->new_simulated_ad(kind, provider);
    };
  };
  lib->load_interstitial = loader("interstitial");
  lib->show_interstitial = shower("interstitial");
  lib->load_video = loader("interstitial_video");
  lib->show_video = shower("interstitial_video");
  lib->load_rewarded_video = loader("rewarded_video");
  lib->show_rewarded_video = shower("rewarded_video");
  lib->is_rewarded_video_ready = [weak](const Hook&) {
    auto s = weak.lock();
    return s && s->ready["rewarded_video_ready"];
  };
  return lib;
}

void SimulatedAds::preload(const std::string& ad_type, bool success, double delay_ms, const pf::Json& extra) {
  std::weak_ptr<SimulatedAds> weak = weak_from_this();
  preloads_.push_back(app_.rt.timers().after(delay_ms, [weak, ad_type, success, extra] {
    auto s = weak.lock();
    if (!s) return;
    s->ready[ad_type + "_ready"] = success;
    // The fields of `extra` go in after "action" and "success" and so can replace them; "name" is
    // set last and cannot be replaced.
    pf::Json e = {{"action", "preload"}, {"success", success}};
    if (extra.is_object())
      for (const auto& [k, v] : extra.items()) e[k] = v;
    auto& bus = s->app_.rt.bus();
    // Rewarded video is announced twice, first as "rewarded_video_event" and then as
    // "video_event". Other kinds, "interstitial_video" among them, go out as "interstitial_event".
    if (ad_type == "rewarded_video") {
      e["name"] = "rewarded_video_event";
      bus.dispatch(e);
      e["name"] = "video_event";
      bus.dispatch(e);
    } else {
      e["name"] = "interstitial_event";
      bus.dispatch(e);
    }
  }));
  // Handles of timers that have fired are dropped at the next call, so the list does not grow with
  // each load.
  std::erase_if(preloads_, [](const pf::TimerHandle& t) { return !t.alive(); });
}

std::shared_ptr<SimulatedAds::FakeAd> SimulatedAds::new_simulated_ad(const std::string& ad_type,
                                                                      const std::string& provider) {
  // A fake still on screen is ended as not watched, and its closing events go out before the new
  // one is built.
  if (ad_) finish(ad_, false);
  auto& d = app_.rt.display();
  auto& rnd = app_.rt.random();
  auto ad = std::make_shared<FakeAd>();
  ad->ad_type = ad_type;
  ad->is_video = is_video_kind(ad_type);
  ad->keys = app_.KEY_EVENT_BLOCKED.claim("simulated_ads");
  ad->W = d.actualContentWidth() ;
  ad->H = d.actualContentHeight();
  const double W = ad->W, H = ad->H;
  ad->view = d.new_group();
  // The group sits at the middle of the content area, so positions inside run from -W/2 to W/2 and
  // from -H/2 to H/2. With W = 320 the "X" lands at x = 140, 20 short of the edge.
  ad->view->x = d.contentWidth() / 2;
  ad->view->y = d.contentHeight() / 2;
  ad->creative = d.new_rect(ad->view.get(), W, H);
  ad->creative->fill = pf::Color{float(rnd.fraction()), float(rnd.fraction()), float(rnd.fraction()), 1};
  ad->creative->add_touch_listener([](pf::TouchEvent&) { return true; });
  // Shapes go into a group of their own, made before the texts, so shapes of later bursts are not
  // added after the texts in `view`.
  ad->content = d.new_group(ad->view.get());

  std::string title = ad_type;
  std::replace(title.begin(), title.end(), '_', ' ');
  // The cast to unsigned char matters: toupper is undefined for negative values. "rewarded_video"
  // becomes "REWARDED VIDEO".
  std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  auto text = [&](const std::string& s, double size, double x, double y) {
    auto t = d.new_text(ad->view.get(), s, kBold, size);
    t->fill = kBlack;
    t->x = x, t->y = y;
    return t;
  };
  ad->title = text(title, 20, 0, -H / 2 + 20);
  if (!provider.empty()) ad->provider = text("<= " + provider + " =>", 14, 0, -H / 2 + 40);
  if (ad->is_video) ad->timer = text("3", 16, 0, 0);
  ad->close = text("X", 16, W / 2 - 20, -H / 2 + 20);
  std::weak_ptr<SimulatedAds> weak = weak_from_this();
  std::weak_ptr<FakeAd> weak_ad = ad;
  ad->close->add_touch_listener([weak, weak_ad](pf::TouchEvent& e) {
    auto s = weak.lock();
    auto a = weak_ad.lock();
    if (s && a && e.phase == "began") s->finish(a, false);
    return true;
  });

  if (ad->is_video) {
    // Each tick takes one second off `play_time`: the text goes from 3 to 2, 1 and 0, and the
    // third tick ends the ad as watched.
    ad->countdown = app_.rt.timers().every(1000, 3, [weak, weak_ad](int) {
      auto s = weak.lock();
      auto a = weak_ad.lock();
      if (!s || !a || a->finished) return;
      a->play_time -= 1;
      a->timer->set_text(std::to_string(int(a->play_time)));
      if (a->play_time <= 0) s->finish(a, true);
    });
    // The counter must exist before the first burst, which writes the number of shapes into it.
    ad->cntr = text("0", 10, 0, H / 2 - 10);
    add_shapes(*ad, true);
    ad->bursts = app_.rt.timers().every(50, 0, [weak, weak_ad](int) {
      auto s = weak.lock();
      auto a = weak_ad.lock();
      if (s && a && !a->finished) s->add_shapes(*a, true);
    });
  } else {
    add_shapes(*ad, false);
  }
  // A load covers one show: the kind is not ready again until another `preload` completes.
  // Readiness is not checked here, so a show without a load works too.
  ready[ad_type + "_ready"] = false;
  ad_ = ad;
  app_.log(kTag, "showing fake " + ad_type + (provider.empty() ? "" : " of " + provider));
  return ad;
}

// Still content: ten shapes at once. Moving content: one burst of ten
// shapes at one spot, each growing in turn over the burst's duration.
void SimulatedAds::add_shapes(FakeAd& ad, bool moving) {
  auto& d = app_.rt.display();
  auto& rnd = app_.rt.random();
  const double W = ad.W, H = ad.H;
  auto colour = [&] { return pf::Color{float(rnd.fraction()), float(rnd.fraction()), float(rnd.fraction()), 1}; };
  auto shape = [&](double r, double x, double y, double turn, int step) -> pf::NodePtr {
    pf::NodePtr node;
    if (step == 0) {
      // The side is r times the square root of 2, which makes the diagonal 2r, the same width as
      // the circle: r = 50 gives a side of 70.7 and a diagonal of 100.
      auto sq = d.new_rect(ad.content.get(), 1.4142 * r, 1.4142 * r);
      sq->rotation = turn;
      node = sq;
    } else {
      node = d.new_circle(ad.content.get(), r);
    }
    node->x = x, node->y = y;
    node->name = "content_" + std::to_string(++ad.content_cntr);
    return node;
  };
  // Picks the values of one shape. The radius comes first because the position limits keep the
  // shape inside the screen by it, with 50 more at the top for the title lines. `shape_cntr`
  // cycles through 1, 2, 0, so every third pick is a square; `turn` is drawn for circles too but
  // used only by squares.
  auto place = [&](double& r, double& x, double& y, double& turn, int& step) {
    r = double(rnd.range(30, 60));
    x = double(rnd.range(int64_t(-W / 2 + r), int64_t(W / 2 - r)));
    y = double(rnd.range(int64_t(-H / 2 + r + 50), int64_t(H / 2 - r)));
    turn = 20.0 * double(rnd.range(0, 18));
    ad.shape_cntr = (ad.shape_cntr + 1) % 3;
    step = ad.shape_cntr;
  };
  double r, x, y, turn;
  int step;
  if (!moving) {
    for (int i = 0; i < 10; ++i) {
      place(r, x, y, turn, step);
      auto n = shape(r, x, y, turn, step);
      n->fill = colour();
    }
    return;
  }
  // Picked once for the burst, so its ten shapes share size, spot and form and differ in colour.
  place(r, x, y, turn, step);
  const double duration = double(rnd.range(1000, 3000));
  for (int i = 1; i <= 10; ++i) {
    auto n = shape(r, x, y, turn, step);
    n->isVisible = false;
    n->fill = colour();
    n->xScale = n->yScale = 0.1;
    std::weak_ptr<pf::Node> weak = n;
    pf::TweenParams p;
    p.time = duration;
    // Starts are spread over a tenth of the duration each: 2000 ms gives delays of 0, 200, up to
    // 1800, so the last shape is done at 3800 ms.
    p.delay = (i - 1) * duration / 10;
    p.easing = pf::easing::outSine;
    // The shape stays hidden through its delay and appears with the first step of its tween;
    // otherwise all ten would show at once at a tenth of their size.
    p.onStep = [weak](double) {
      if (auto s = weak.lock()) s->isVisible = true;
    };
    p.onComplete = [weak] {
      if (auto s = weak.lock()) s->removeSelf();
    };
    app_.rt.tweens().to(n, {{"xScale", 1}, {"yScale", 1}}, p);
  }
  if (ad.cntr) ad.cntr->set_text(std::to_string(ad.content->numChildren()));
}

void SimulatedAds::finish(const std::shared_ptr<FakeAd>& ad, bool success) {
  if (!ad || ad->finished) return;
  // Set before any event goes out, so a listener or timer that comes back here for the same fake
  // returns at once and nothing is reported twice.
  ad->finished = true;
  ad->countdown.cancel();
  ad->bursts.cancel();
  auto& bus = app_.rt.bus();
  // Only rewarded video reports `success`; other kinds report "closed" either way. The event name
  // depends on `loaded`, that is, on whether the library's own video functions are replaced.
  if (ad->ad_type == "rewarded_video") {
    bus.dispatch({{"name", loaded ? "rewarded_video_event" : "video_event"},
                  {"action", "playback_ended"},
                  {"success", success}});
    if (loaded) preload("rewarded_video", true);
  } else {
    bus.dispatch({{"name", "interstitial_event"}, {"action", "closed"}});
    if (loaded) {
      bus.dispatch({{"name", "interstitialClose"}});
      preload("interstitial", true);
    }
  }
  if (ad->view) ad->view->removeSelf();
  ad->keys.release();
  // By now a listener may have put up another fake, so `ad_` is cleared only if it still holds
  // this one.
  if (ad_ == ad) ad_.reset();
}

bool SimulatedAds::load_simulated_ads(bool force, bool on) {
  if (!app_.debug()) {
    app_.rt.log().always("SIMULATED ADS NOT ALLOWED IN PRODUCTION MODE");
    return false;
  }
  // `force` gets past the simulator condition but not past the debug check above. Both checks also
  // apply when switching off.
  if (!allow_simulated_ads && !force) {
    app_.log(kTag, "SIMULATED ADS DISABLED");
    return false;
  }
  auto* lib = dynamic_cast<LibAdsV2*>(app_.lib_ads.get());
  if (!lib) {
    app_.log(kTag, "lib_ads not found");
    return false;
  }
  if (!on) {
    if (!loaded) {
      app_.log(kTag, "simulated ads not loaded");
      return false;
    }
    lib->is_video_ready_override = nullptr;
    lib->ad_unit_enabled_override = nullptr;
    lib->show_video_override = nullptr;
    loaded = false;
    return true;
  }
  if (loaded) {
    app_.log(kTag, "simulated ads already loaded");
    return false;
  }
  ready["rewarded_video_ready"] = ready["interstitial_ready"] = false;
  std::weak_ptr<SimulatedAds> weak = weak_from_this();
  // The replacements hold weak pointers: without this object the video counts as not ready, with
  // "no_fill", and a show does nothing.
  lib->is_video_ready_override = [weak](const std::string&, bool) {
    auto s = weak.lock();
    const bool r = s && s->ready["rewarded_video_ready"];
    return LibAdsV2::VideoReady{r, r ? "unknown" : "no_fill"};
  };
  lib->ad_unit_enabled_override = [](const std::string&) { return true; };
  lib->show_video_override = [weak](const std::string&) {
    if (auto s = weak.lock()) s->new_simulated_ad("rewarded_video");
  };
  preload("rewarded_video", true);
  loaded = true;
  return true;
}

}  // namespace duster
