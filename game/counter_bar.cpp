// The coin counter and the bottom progress bar of the interface.
#include <algorithm>

#include "core/app.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "game/lib_stats.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"

namespace duster {

namespace {
constexpr const char* kDir = "images/ui/buttons_counter/";

// `add_coins_to_stats` and its counterpart: the store's coins moved by n,
// held in 0..999999, and saved.
void change_coins(App& app, int n) {
  // Without a loaded store nothing changes and nothing is saved.
  if (!app.stats || !app.stats->data) return;
  auto& coins = app.stats->data->coins;
  // The sum is taken in 64 bits, so a large n cannot overflow before the clamp. With 3 coins, n =
  // -5 gives -2, which is stored as 0.
  coins = int(std::clamp<int64_t>(int64_t(coins) + n, 0, kMaxCoins));
  app.stats->save();
}
}  // namespace

// Only creates the pieces. Their x positions and the middle's width depend on the width of the
// number, so the counter is not laid out until update() runs.
CoinCounter::CoinCounter(App& app, std::weak_ptr<Interface> owner) : Object(app, false, 0, 0), owner_(std::move(owner)) {
  const auto e = screen_edges(app);
  x = e.right - 5 - e.safe;
  y = -4;
  auto& d = app.rt.display();
  auto piece = [&](const char* name, const char* file, double w, double h) {
    auto img = d.new_image(this, std::string(kDir) + file, w, h);
    items[key(name)] = img;
    return img;
  };
  left_ = piece("left", "counter_l.png", 10, 29);
  middle_ = piece("middle", "counter_center.png", 10, 29);
  right_ = piece("right", "counter_r.png", 8, 29);
  coin_ = piece("coin", "coin.png", 17, 17);
  coin_->y = -1;
  text_ = d.new_text(this, "0", "Chalkboard", 20);
  text_->y = -1.5;
  items[key("coins")] = text_;
}

void CoinCounter::add_coins(int n) {
  change_coins(app, n);
  update();
}

// Taking more than the store holds leaves 0, because change_coins clamps; there is no sign to the
// caller that less was taken.
void CoinCounter::take_coins(int n) {
  change_coins(app, -n);
  update();
}

// Shows the store's coins, or 0 without a store, and lays the pieces out leftwards from the right
// end. For a text 30 wide, w is 35: the left cap is centred at -55, the middle is 45 wide around
// -27.5 and the right cap sits at -1, so their edges meet at -50 and -5.
void CoinCounter::update() {
  if (destroyed()) return;
  const int coins = app.stats && app.stats->data ? app.stats->data->coins : 0;
  text_->set_text(std::to_string(coins));
  const double w = text_->width() + 5;
  left_->x = -(w + 20);
  middle_->set_size(w + 10, 29);
  middle_->x = -(w / 2 + 10);
  right_->x = -1;
  coin_->x = left_->x + 10;
  text_->x = middle_->x + 9;
  auto owner = owner_.lock();
  if (!owner) return;
  auto find = [&](const char* name) {
    auto it = owner->items.find(Key{std::string(name)});
    return it == owner->items.end() ? nullptr : it->second;
  };
  // left_->x is local to the counter, so the counter's own x is added to place buttons of the
  // owner. The promo button goes 40 further left, or takes the album button's place when there is
  // none.
  const double album_x = x + left_->x - 32;
  auto album = find("button_album");
  if (album) album->x = album_x;
  if (auto promo = find("button_crosspromo")) promo->x = album ? album->x - 40 : album_x;
}

BottomProgressBar::BottomProgressBar(App& app) : Object(app, false, 0, 0), edges_(screen_edges(app)) {
  auto& d = app.rt.display();
  auto background = d.new_rect(this, edges_.width, 6);
  background->fill = {0, 0, 0, 1};
  background->anchorY = 1;
  background->x = edges_.cx;
  items[key("background")] = background;
  fill = d.new_rect(this, edges_.width, 5);
  fill->fill = {161 / 255.f, 226 / 255.f, 254 / 255.f, 1};
  fill->anchorX = 0, fill->anchorY = 1;
  fill->x = edges_.left;
  // The scale starts at 0.0001, the same floor that set_progress and tick keep, so it never
  // becomes 0.
  fill->xScale = 0.0001;
  items[key("fill")] = fill;
  alpha = 0;
  y = edges_.bottom + 6;
}

double BottomProgressBar::fill_scale() const { return fill->xScale; }

void BottomProgressBar::set_progress(double p) {
  if (destroyed()) return;
  // Compares with the previous value, which is why progress is assigned last. A rise or a repeat
  // above 0 lets tick move the fill; a drop or 0 hides the bar and sets the fill at once.
  if (progress <= p && p > 0) {
    show();
    auto running = timers.find(key("progress"));
    // Calls come in quick succession during a stroke, so a timer that is still alive is kept and
    // not doubled.
    if (running == timers.end() || !running->second.alive()) {
      std::weak_ptr<BottomProgressBar> weak = std::static_pointer_cast<BottomProgressBar>(shared_from_this());
      timers[key("progress")] = app.rt.timers().every(30, 0, [weak](int) {
        if (auto bar = weak.lock()) bar->tick();
      });
    }
  } else {
    hide();
    cancel_timer(key("progress"));
    fill->xScale = std::max(0.0001, p);
  }
  progress = p;
}

void BottomProgressBar::tick() {
  const double f = fill->xScale;
  // Each tick adds 0.01 plus a 25th of the gap, capped at the target: from 0.2 towards 0.7 the
  // fill goes to 0.23.
  fill->xScale = std::min(f + 0.01 + (progress - f) / 25, std::max(0.0001, progress));
  // The done flag keeps the sound to one play until hide() clears it.
  if (fill->xScale >= 1 && !done) {
    if (app.sounds) app.sounds->play_sound("progress_done");
    done = true;
  }
}

void BottomProgressBar::show() {
  if (shown) return;
  // Stops a hide still under way, which would otherwise pull alpha and y the other way.
  cancel_transition();
  pf::TweenParams t;
  t.time = 300;
  t.easing = pf::easing::inSine;
  f().transition = app.rt.tweens().to(shared_from_this(), {{"alpha", 1}, {"y", edges_.bottom}}, t);
  shown = true;
}

void BottomProgressBar::hide() {
  if (!shown) return;
  cancel_transition();
  pf::TweenParams t;
  t.time = 400;
  t.easing = pf::easing::outSine;
  f().transition = app.rt.tweens().to(shared_from_this(), {{"alpha", 0}, {"y", edges_.bottom + 6}}, t);
  shown = false;
  done = false;
}

}  // namespace duster
