/*
 * Takes a finished mini-game from end popup to fade-out. The popup is inserted empty and build
 * fills it a timer tick later; build then either raises the ad-close event itself or schedules an
 * ad, and both ways lead to show_game_over_buttons(true). OK leads through press_ok and
 * close_minigame to the win popup or to fade_out_finished_minigame, which the arrow of
 * new_end_popup uses too. coin_sent, blocked and game_finished keep the coin to one, hold touches
 * back during its flight and stop a second OK. Callbacks hold weak pointers, since the popup or
 * interface may be gone when they run.
 */
#include "game/end_game_popup.h"

#include "core/app.h"
#include "core/sounds.h"
#include "core/ui_effects.h"
#include "game/lib_ads_iface.h"
#include "game/win_lose_popups.h"
#include "platform/anim/particles.h"
#include "platform/display/display.h"
#include "platform/display/sprite.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"
#include "platform/tween/easing.h"

namespace duster {

namespace {
constexpr const char* kHook = "minigame_finished";
// Milliseconds, both counted from build: an ad asked for at 1000 has 5000 left to close before the
// 6000 fallback shows OK anyway.
constexpr double kAdDelay = 1000, kFallback = 6000;

void play(App& app, const std::string& name) {
  if (app.sounds) app.sounds->play_sound(name);
}
}  // namespace

void new_end_game_popup(Interface& ui, std::optional<int> id) {
  close_popup(ui);
  const auto e = screen_edges(ui.app);
  auto p = std::make_shared<EndGamePopup>(ui.app, std::static_pointer_cast<Interface>(ui.shared_from_this()), id);
  p->x = e.cx, p->y = e.cy;
  ui.items[key("dialog")] = p;
  ui.layers["popups"]->insert(p);
  std::weak_ptr<EndGamePopup> weak = p;
  std::weak_ptr<Interface> weak_ui = std::static_pointer_cast<Interface>(ui.shared_from_this());
  // build runs from a timer, so it may find the popup already destroyed and is then skipped; touch
  // is enabled again either way, as long as the interface lives.
  ui.start_timer(key("delay_popup"), 0, [weak, weak_ui] {
    auto q = weak.lock();
    if (q && !q->destroyed()) q->build();
    if (auto i = weak_ui.lock()) i->enable_touch();
  });
}

EndGamePopup::EndGamePopup(App& a, std::weak_ptr<Interface> ui, std::optional<int> mid)
    : Popup(a), id(mid), ui_(std::move(ui)) {}

std::weak_ptr<EndGamePopup> EndGamePopup::weak() {
  return std::static_pointer_cast<EndGamePopup>(shared_from_this());
}

void EndGamePopup::build() {
  auto ui = ui_.lock();
  if (!ui) return;
  const auto e = screen_edges(app);
  auto& d = app.rt.display();
  auto back = add_layer("back");
  auto particles_group = add_group("particles_group");
  auto front = add_layer("front");
  front->y = 20;

  auto black = d.new_rect(back.get(), e.width, e.height);
  black->fill = {0, 0, 0, 1};
  black->alpha = 0.4;
  items[key("black")] = black_ = black;
  auto frame_back = d.new_image(front.get(), "images/ui/store/bg_2.png", 394, 261);
  frame_back->x = 4, frame_back->y = 6;
  items[key("frame_back")] = frame_back;
  items[key("frame_front")] = d.new_image(front.get(), "images/ui/store/bg_1.png", 391, 278);
  auto title = d.new_image(front.get(), "images/ui/pop_up_title.png", 311, 85);
  title->y = -65;
  items[key("title")] = title;

  // Coins frame: "+" and the figure left of the centre, the coin starts right of it.
  auto frame = new_object(app);
  auto frame_img = d.new_image(frame.get(), "images/ui/pop_up_coins.png", 118, 60);
  frame_img->xScale = -1;
  // The figure only displays earned_coins, with 1 standing in for zero or less; add_coin pays one
  // coin whatever it says.
  auto figure = d.new_text(frame.get(), std::to_string(ui->earned_coins > 0 ? ui->earned_coins : 1),
                           "Chalkboard-Bold.ttf", 34);
  figure->anchorX = 1, figure->y = -1.5;
  auto plus = d.new_text(frame.get(), "+", "Chalkboard-Bold.ttf", 32);
  plus->anchorX = 1, plus->x = -figure->width(), plus->y = -1.5;
  add_item(key("coins_frame"), frame, front.get());

  button = add_item(key("button"), new_toggle_button(app, "button_ok"), front.get());
  button->type = "confirm";
  button->y = 63;

  ui->init_coin_emitter();
  ui->start_transition(key("counter_alpha"), ui->coin_counter, {{"alpha", 1}},
                       {.time = 250, .easing = pf::easing::inSine});
  ui->init_confetti_emitter();
  if (app.Particles) {
    if (auto confetti = app.Particles->emitter("ConfettiEmitter")) {
      particles_group->insert(confetti);
      app.Particles->start_emitter("ConfettiEmitter");
    }
  }

  auto self = weak();
  auto& bus = app.rt.bus();
  // Removing an earlier listener first keeps a second build from leaving two. The new one must be
  // in place before raise_interstitial_close below, or the no-ad event would pass unheard and the
  // coin would not leave by itself.
  if (close_listener_) bus.remove(close_listener_);
  close_listener_ = bus.add("interstitialClose", [self](const pf::Json&) {
    if (auto p = self.lock(); p && !p->destroyed()) p->show_game_over_buttons(true);
    return false;
  });
  if (check_will_show_interstitial(app, kHook)) {
    back_button_disabled = true;
    show_game_over_buttons(false);
    start_timer(key("show_interstitial"), kAdDelay, [self] {
      if (auto p = self.lock(); p && !p->destroyed()) show_interstitial(p->app, kHook);
    });
    start_timer(key("show_game_over_buttons"), kFallback, [self] {
      if (auto p = self.lock(); p && !p->destroyed()) p->show_game_over_buttons(true);
    });
  } else {
    raise_interstitial_close(app);
  }

  for (const pf::NodePtr& n : {black_, pf::NodePtr(button), pf::NodePtr(shared_from_this())})
    n->add_touch_listener([self](pf::TouchEvent& ev) {
      if (auto p = self.lock(); p && !p->destroyed()) p->touch(ev);
      return true;
    });
}

// May run more than once with true, for example when an ad closes after the fallback: coin_sent
// stops a second coin, and OK just pops in again. It does nothing before build has made the
// button.
void EndGamePopup::show_game_over_buttons(bool show) {
  if (!button) return;
  if (!show) {
    button->isVisible = false;
    return;
  }
  cancel_timer(key("show_game_over_buttons"));
  // While KEY_EVENT_BLOCKED is set the coin is held back; press_ok sends it later.
  if (!coin_sent && !app.KEY_EVENT_BLOCKED) add_coin(true);
  button->isVisible = true;
  button->set_scale(0.0001);
  BounceParams b;
  b.name = "transition";
  b.times = {100, 50, 50};
  b.scales = {1.1, 0.95, 1};
  bounce(app, button, b);
  back_button_disabled = false;
}

// Two stages: the coin pops up in place over 300 ms (100 and four times 50), then flies for 750,
// so it lands about 1050 ms after the call. A call with the coin already sent, or with no
// interface, returns without running its callback.
void EndGamePopup::add_coin(bool final, std::function<void()> callback) {
  auto ui = ui_.lock();
  if (!ui || coin_sent) return;
  // Set before any animation starts, so a second release during the flight cannot pay again. From
  // here touch ignores presses until blocked is cleared.
  coin_sent = true;
  blocked = true;
  const auto e = screen_edges(app);
  auto layer = ui->layers["over_popups"];
  // At the height of the coins frame's centre (the front layer's 20 points).
  const auto at = layer->contentToLocal(e.cx + 23, localToContent(0, 20).y);
  pf::NodePtr coin = make_sprite(app, "images/ui/coin_sprite/coin_rotate_coin.png",
                                 "images.ui.coin_sprite.coin_rotate_coin", "rotation", layer.get());
  if (!coin) coin = app.rt.display().new_group(layer.get());  // the data is missing: fly an empty coin
  coin->x = at.x, coin->y = at.y;
  coin->xScale = coin->yScale = 0.0001;
  items[key("coin")] = coin;
  pf::NodePtr emitter = app.Particles ? app.Particles->emitter("CoinEmitter") : nullptr;
  if (emitter) {
    layer->insert(emitter);
    emitter->x = at.x, emitter->y = at.y;
    items[key("coin_emitter")] = emitter;
  }
  auto self = weak();
  BounceParams b;
  b.name = "transition";
  b.times = {100, 50, 50, 50, 50};
  b.scales = {1.2, 0.9, 1.1, 0.95, 1};
  b.callback = [self, final, callback, weak_coin = std::weak_ptr<pf::Node>(coin),
                weak_emitter = std::weak_ptr<pf::Node>(emitter)] {
    auto p = self.lock();
    auto coin = weak_coin.lock();
    auto emitter = weak_emitter.lock();
    auto i = p ? p->ui_.lock() : nullptr;
    if (!p || p->destroyed() || !i || !coin) return;
    App& app = p->app;
    if (auto s = std::dynamic_pointer_cast<pf::Sprite>(coin)) s->play();
    // Aims half a width left of the counter's x: at x 400 and width 80 the coin heads for 360.
    // This is read after the pop, so it uses the counter's place at that moment.
    const double tx = i->coin_counter->x - i->coin_counter->local_bounds().width() / 2, ty = i->coin_counter->y;
    pf::TweenParams fly{.time = 750, .easing = pf::easing::inOutSine};
    if (emitter) {
      app.Particles->start_emitter("CoinEmitter");
      // Copied before fly gets its own onComplete, so the emitter and the coin share time and
      // easing but each ends with its own callback.
      auto t = fly;
      t.onComplete = [self] {
        auto q = self.lock();
        if (!q || q->destroyed()) return;
        if (q->app.Particles) q->app.Particles->stop_emitter("CoinEmitter");
        q->blocked = false;
      };
      p->start_transition(key("particles"), emitter, {{"x", tx}, {"y", ty}}, t);
    }
    fly.onComplete = [self, final, callback, weak_coin] {
      auto q = self.lock();
      auto j = q ? q->ui_.lock() : nullptr;
      if (!q || !j) return;
      if (auto c = weak_coin.lock()) c->isVisible = false;
      j->coin_counter->add_coins(1);
      play(q->app, "coin_earn");
      if (!final) return;
      j->enable_touch();
      q->blocked = false;
      if (callback) callback();
    };
    p->start_transition(key("coin_flight"), coin, {{"x", tx}, {"y", ty}, {"xScale", 0.75}, {"yScale", 0.75}}, fly);
  };
  bounce(app, coin, b);
}

// Answers true in every case, so presses outside OK are swallowed too. A press must begin on OK,
// which takes the input focus; moves and the release count only while it has that focus.
bool EndGamePopup::touch(pf::TouchEvent& e) {
  auto* target = e.target;
  if (!target || target == black_.get() || game_finished || blocked) return true;
  if (target != button.get()) return true;
  auto& input = app.rt.input();
  const bool focused = input.focus().get() == target;
  if (e.phase == "began") {
    button->activate(true);
    input.set_focus(button);
  } else if (e.phase == "moved" && focused) {
    button->activate(within_press_area(*button, e.x, e.y));
  } else if ((e.phase == "ended" || e.phase == "cancelled") && focused) {
    if (button->mode) press_ok();
    input.release_focus(target);
  }
  return true;
}

// Can run twice for one press: with the coin unsent it starts the flight and returns, and the
// landing calls it again. coin_sent is true by then, so the second run goes on to close instead of
// looping.
void EndGamePopup::press_ok() {
  button->activate(false);
  if (!coin_sent) {
    // Every release found the input owned by an overlay: the press pays the
    // coin, and OK acts once it has landed.
    auto self = weak();
    add_coin(true, [self] {
      if (auto p = self.lock(); p && !p->destroyed() && !p->game_finished) {
        p->button->activate(true);
        p->press_ok();
      }
    });
    return;
  }
  game_finished = true;
  play(app, "button_sound");
  auto self = weak();
  press_bounce(app, button, [self] {
    if (auto p = self.lock(); p && !p->destroyed()) p->close_minigame();
  });
}

void EndGamePopup::close_minigame() {
  auto ui = ui_.lock();
  if (!ui) return;
  // Copied because close_popup destroys the popup; the caller's locked pointer keeps the object
  // itself in memory until this returns.
  const auto mid = id;
  close_popup(*ui);  // this popup is destroyed here
  if (app.rt.scenes().current_name() == "game_bedroom") {
    new_win_popup(*ui);
    return;
  }
  fade_out_finished_minigame(*ui, mid);
}

void fade_out_finished_minigame(Interface& interface, std::optional<int> mid) {
  App& app = interface.app;
  auto ui = std::static_pointer_cast<Interface>(interface.shared_from_this());
  auto scenes = ui->params.scenes;
  // Needs at least two children, the white backing first and the mini-game last. With fewer there
  // is nothing to fade: touch comes back, and neither the event nor the room's callback follows.
  if (!scenes || scenes->numChildren() < 2) return ui->enable_touch();
  auto white = scenes->child(0);
  auto minigame = scenes->children().back();
  ui->correct_arrow_fill();
  // Nothing may act while the mini-game fades out.
  ui->disable_touch();
  std::weak_ptr<Interface> weak_ui = ui;
  pf::TweenParams t{.time = 1000};
  // Runs when the fade ends. The room's callback is called even if the mini-game node has gone by
  // then, but not if the interface was destroyed. An absent id is passed on as 0.
  t.onComplete = [weak_ui, weak_game = std::weak_ptr<pf::Node>(minigame), mid] {
    auto i = weak_ui.lock();
    if (!i || i->destroyed()) return;
    if (auto game = weak_game.lock()) {
      if (auto o = std::dynamic_pointer_cast<Object>(game))
        o->destroy();
      else
        game->removeSelf();
    }
    i->enable_touch();
    if (i->params.minigame_close_callback) i->params.minigame_close_callback(mid.value_or(0));
  };
  ui->start_transition(key("scene_hide"), minigame, {{"alpha", 0}}, t);
  white->alpha = 0;
  // The event goes out as the fade starts and carries its length, while the callback waits for the
  // end: id 3 gives the event at 0 ms and the callback with 3 at 1000.
  app.rt.bus().dispatch({{"name", "minigame_event"}, {"phase", "close"}, {"id", mid.value_or(0)}, {"time", 1000}});
}

void new_end_popup(Interface& ui, std::optional<int> id) {
  close_popup(ui);
  App& app = ui.app;
  ui.earned_coins += 1;
  auto popup = std::make_shared<Popup>(app);
  ui.items[key("dialog")] = popup;
  ui.layers["popups"]->insert(popup);
  std::weak_ptr<Interface> weak_ui = std::static_pointer_cast<Interface>(ui.shared_from_this());
  std::weak_ptr<Popup> weak_popup = popup;
  // The toolbar's own arrow steps aside while this one is up.
  if (auto arrow = ui.items.find(key("button_arrow")); arrow != ui.items.end() && arrow->second)
    ui.start_transition(key("arrow_alpha"), arrow->second, {{"alpha", 0}}, {.time = 500});
  pf::TweenParams fade{.time = 250};
  fade.onComplete = [weak_ui, weak_popup] {
    auto i = weak_ui.lock();
    auto p = weak_popup.lock();
    if (!i || !p || i->destroyed() || p->destroyed()) return;
    const auto e = screen_edges(i->app);
    auto button = i->new_button({.name = "button_arrow", .x = e.right - e.safe - 25, .y = e.bottom - 25, .owner = p.get()});
    if (!button) return;
    button->xScale = button->yScale = 0.0001;
    BounceParams b = pop_in();
    b.name = "transition";
    bounce(i->app, button, b);
  };
  ui.start_transition(key("popups_bg"), ui.layers["popups_bg"], {{"alpha", 1}}, fade);
  popup->on_arrow = [weak_ui, weak_popup, id] {
    auto i = weak_ui.lock();
    auto p = weak_popup.lock();
    if (!i || !p || i->destroyed() || p->disabled) return;
    p->disabled = true;  // once
    i->start_transition(key("popups_bg"), i->layers["popups_bg"], {{"alpha", 0}}, {.time = 250});
    // The timer is the interface's own, since the popup is closed just below and this has to run
    // 750 ms later.
    i->start_timer(key("arrow_back"), 750, [weak_ui] {
      auto j = weak_ui.lock();
      if (!j || j->destroyed()) return;
      if (auto arrow = j->items.find(key("button_arrow")); arrow != j->items.end() && arrow->second)
        j->start_transition(key("arrow_alpha"), arrow->second, {{"alpha", 1}}, {.time = 250});
    });
    close_popup(*i);
    fade_out_finished_minigame(*i, id);
  };
}

// The emitters are deleted here by name, so the tween moving the coin's emitter is cancelled
// first. The counter's fade-out is started on the interface, as this popup will not be there to
// run it.
void EndGamePopup::on_destroy() {
  if (close_listener_) app.rt.bus().remove(close_listener_);
  close_listener_ = 0;
  cancel_transition(key("particles"));
  if (app.Particles)
    for (const char* name : {"CoinEmitter", "ConfettiEmitter"}) {
      app.Particles->stop_emitter(name);
      app.Particles->clear_particles(name);
      app.Particles->delete_emitter(name);
    }
  app.rt.input().release_all_focus();
  if (auto ui = ui_.lock(); ui && !ui->destroyed() && ui->coin_counter)
    ui->start_transition(key("counter_alpha"), ui->coin_counter, {{"alpha", 0}},
                         {.time = 250, .easing = pf::easing::inSine});
}

}  // namespace duster
