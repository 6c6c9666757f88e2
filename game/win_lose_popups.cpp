#include "game/win_lose_popups.h"

#include "core/app.h"
#include "core/geometry.h"
#include "core/lib_character.h"
#include "core/sounds.h"
#include "core/ui_effects.h"
#include "core/utils.h"
#include "game/lib_ads_iface.h"
#include "game/lib_room.h"
#include "game/neighbours.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"
#include "platform/tween/easing.h"

namespace duster {

namespace {
constexpr const char* kTag = "LIB_INTERFACE";

std::string one_of(App& app, const std::string& prefix) {
  return prefix + std::to_string(app.rt.random().range(1, 2));
}

void go_to_town(App& app) { app.rt.scenes().go_to("game_town", "crossFade", 300); }

// The customer and the fox below the screen, sliding in (400 and 600 ms);
// `arrived` runs when the fox is in.
class EndingPopup : public Popup {
 public:
  explicit EndingPopup(App& app) : Popup(app) {}
  CharacterPtr costumer, fox;

  void build(Interface& ui, std::function<void(EndingPopup&)> arrived) {
    const auto e = screen_edges(app);
    ui.start_transition(key("popups_bg"), ui.layers["popups_bg"], {{"alpha", 1}},
                        {.time = 250, .easing = pf::easing::inSine});
    std::weak_ptr<EndingPopup> weak = std::static_pointer_cast<EndingPopup>(shared_from_this());
    const Costumer* c = current_costumer(app);
    if (!c) app.log(kTag, "No current customer: the fox alone");
    if (c) {
      costumer = add_item(key("costumer"), new_character(app, c->name, 1, true));
      costumer->xScale = -1;
      costumer->f().sound_channel = 30;
      costumer->newSkin();
      for (const auto& s : c->skins) costumer->addSkin(s);
      if (!c->addon.empty()) costumer->addSkin(c->addon);
      costumer->applySkin();
      costumer->update(0);
      costumer->setAnimation("idle");
      costumer->x = e.cx + 110, costumer->y = e.bottom + 250;
      start_transition(key("costumer"), costumer, {{"y", e.bottom + 10}}, {.time = 400, .easing = pf::easing::outQuad});
    }
    fox = add_item(key("fox"), new_character(app, "fox", 1, true));
    fox->f().sound_channel = 29;
    fox->setAnimation("idle");
    fox->x = e.cx - 90, fox->y = e.bottom + 250;
    pf::TweenParams t{.time = 600, .easing = pf::easing::outQuad};
    t.onComplete = [weak, arrived] {
      if (auto p = weak.lock(); p && !p->destroyed()) arrived(*p);
    };
    start_transition(key("fox"), fox, {{"y", e.bottom + 10}}, t);
  }

  // Registered on top of "popups", touch unblocked (win only), arrow hidden.
  void show(Interface& ui, const char* item, bool unblock) {
    ui.items[key(item)] = shared_from_this();
    ui.layers["popups"]->insert(shared_from_this());
    if (unblock) ui.enable_touch();
    on_back = [] {};  // nothing on it answers the back key
    auto arrow = ui.items.find(key("button_arrow"));
    if (arrow != ui.items.end())
      ui.start_transition(key("hide_back"), arrow->second, {{"alpha", 0}, {"xScale", -0.5}, {"yScale", 0.5}},
                          {.time = 500});
  }
};
}  // namespace

// --- Toggle ---

PopupToggle::PopupToggle(App& a, const std::string& image) : Object(a, false, 0, 0) {
  auto front = add_layer("front");
  items[key("image")] = app.rt.display().new_image(front.get(), "images/ui/store/" + image + ".png", 90, 50);
}

void PopupToggle::activate(bool on) {
  mode = on;
  set_scale(on ? 0.9 : 1);
}

std::shared_ptr<PopupToggle> new_toggle_button(App& app, const std::string& image) {
  return std::make_shared<PopupToggle>(app, image);
}

bool within_press_area(const pf::Node& node, double x, double y) {
  const auto b = node.contentBounds();
  const pf::Point c{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
  return lengthOf(c, pf::Point{x, y}) <= (b.xMax - b.xMin) / 2;
}

void press_bounce(App& app, const pf::NodePtr& node, std::function<void()> done) {
  BounceParams b;
  b.name = "transition";
  b.times = {100, 50, 50, 50, 50};
  b.scales = {1.2, 0.9, 1.1, 0.95, 1};
  b.callback = std::move(done);
  bounce(app, node, b);
}

// --- Dialog ---

void close_popup(Interface& ui) {
  auto it = ui.items.find(key("dialog"));
  if (it == ui.items.end()) return;
  auto node = it->second;
  ui.items.erase(it);
  if (auto o = std::dynamic_pointer_cast<Object>(node))
    o->destroy();
  else if (node)
    node->removeSelf();
}

void new_want_to_exit_popup(Interface& ui, std::function<void(bool)> callback) {
  close_popup(ui);
  App& app = ui.app;
  const auto e = screen_edges(app);
  auto p = std::make_shared<ExitPopup>(app);
  p->callback = std::move(callback);
  p->x = e.cx, p->y = e.cy;
  ui.items[key("dialog")] = p;
  ui.layers["popups"]->insert(p);
  auto& d = app.rt.display();
  auto back = p->add_layer("back");
  auto front = p->add_layer("front");
  auto black = d.new_rect(back.get(), e.width, e.height);
  black->fill = {0, 0, 0, 1};
  black->alpha = 0.4;
  auto frame_back = d.new_image(front.get(), "images/ui/store/bg_2.png", 394, 261);
  frame_back->x = 4, frame_back->y = 6;
  auto frame_front = d.new_image(front.get(), "images/ui/store/bg_1.png", 391, 278);
  auto title = d.new_image(front.get(), "images/ui/pop_up_title_quit_mg.png", 311, 85);
  title->y = -65;
  auto cancel = p->add_item(key("cancel_button"), new_toggle_button(app, "button_x"), front.get());
  cancel->type = "cancel", cancel->x = -55, cancel->y = 50;
  auto confirm = p->add_item(key("confirm_button"), new_toggle_button(app, "button_ok"), front.get());
  confirm->type = "confirm", confirm->x = 55, confirm->y = 50;
  p->items[key("black")] = black;
  p->items[key("frame_back")] = frame_back;
  p->items[key("frame_front")] = frame_front;
  p->items[key("title")] = title;
  std::weak_ptr<ExitPopup> weak = p;
  for (const pf::NodePtr& n : {pf::NodePtr(black), pf::NodePtr(frame_front), pf::NodePtr(cancel), pf::NodePtr(confirm)})
    n->add_touch_listener([weak](pf::TouchEvent& ev) {
      if (auto q = weak.lock(); q && !q->destroyed()) q->touch(ev);
      return true;
    });
  p->on_back = [weak] {
    auto q = weak.lock();
    if (q && !q->is_touch && q->callback) q->callback(false);
  };
}

bool ExitPopup::touch(pf::TouchEvent& e) {
  if (is_touch || !e.target) return true;
  auto* toggle = dynamic_cast<PopupToggle*>(e.target);
  auto& input = app.rt.input();
  const bool focused = input.focus().get() == e.target;
  if (e.phase == "began") {
    if (toggle) toggle->activate(true);
    input.set_focus(e.target->shared_from_this());
  } else if (e.phase == "moved" && focused && toggle) {
    toggle->activate(within_press_area(*toggle, e.x, e.y));
  } else if ((e.phase == "ended" || e.phase == "cancelled") && focused) {
    auto answer = [this, weak = std::weak_ptr<ExitPopup>(std::static_pointer_cast<ExitPopup>(shared_from_this()))](
                      const pf::NodePtr& button, bool confirmed) {
      is_touch = true;
      if (app.sounds) app.sounds->play_sound("button_sound");
      App& a = app;
      press_bounce(app, button, [weak, confirmed, &a] {
        auto p = weak.lock();
        if (!p || p->destroyed()) return;
        p->is_touch = false;
        auto cb = p->callback;  // the answer may destroy the popup
        if (cb) cb(confirmed);
        if (confirmed) show_interstitial(a, "minigame_exit");
      });
    };
    if (toggle && toggle->type == "cancel" && toggle->mode) {
      answer(toggle->shared_from_this(), false);
    } else if (toggle && toggle->type == "confirm" && toggle->mode) {
      answer(toggle->shared_from_this(), true);
    } else if (!toggle && e.target == items[key("black")].get()) {
      auto cb = callback;
      input.release_focus(e.target);
      if (cb) cb(false);
      return true;
    }
    if (toggle) toggle->activate(false);
    input.release_focus(e.target);
  }
  return true;
}

// --- Win and lose ---

PopupPtr new_win_popup(Interface& ui) {
  App& app = ui.app;
  app.costumers_served = app.costumers_served.value_or(0) + 1;
  app.room_finished = true;
  if (app.utils) app.utils->showRateDialog = true;
  auto p = std::make_shared<EndingPopup>(app);
  p->data["type"] = "end_game_dialog";
  p->build(ui, [](EndingPopup& q) {
    App& a = q.app;
    if (q.costumer) {
      q.costumer->setAnimation("win");
      q.costumer->addAnimation(one_of(a, "idle_happy_"), true);
    }
    q.fox->addAnimation(one_of(a, "idle_happy_"), true);
    std::weak_ptr<EndingPopup> weak = std::static_pointer_cast<EndingPopup>(q.shared_from_this());
    q.start_timer(key("fox_win"), 1000, [weak] {
      if (auto r = weak.lock(); r && !r->destroyed()) r->fox->setAnimation(one_of(r->app, "winning_"));
    });
  });
  std::weak_ptr<Interface> weak_ui = std::static_pointer_cast<Interface>(ui.shared_from_this());
  std::weak_ptr<EndingPopup> weak = p;
  p->start_timer(key("delay_goto"), 3000, [weak, weak_ui] {
    auto q = weak.lock();
    if (!q || q->destroyed()) return;
    go_to_town(q->app);
    if (auto i = weak_ui.lock()) i->items.erase(key("win_popup"));
    q->destroy();
  });
  p->show(ui, "win_popup", true);
  return p;
}

PopupPtr new_lose_popup(Interface& ui) {
  auto p = std::make_shared<EndingPopup>(ui.app);
  p->build(ui, [](EndingPopup& q) {
    App& a = q.app;
    if (q.costumer) {
      q.costumer->setAnimation("lose");
      q.costumer->addAnimation(one_of(a, "idle_sad_"), true);
    }
    std::weak_ptr<EndingPopup> weak = std::static_pointer_cast<EndingPopup>(q.shared_from_this());
    q.start_timer(key("fox_lose"), 500, [weak] {
      auto r = weak.lock();
      if (!r || r->destroyed()) return;
      r->fox->setAnimation(one_of(r->app, "losing_"));
      r->fox->addAnimation(one_of(r->app, "idle_sad_"), true);
    });
    q.start_timer(key("to_town"), 2500, [weak] {
      if (auto r = weak.lock(); r && !r->destroyed()) go_to_town(r->app);
    });
  });
  p->show(ui, "lose_popup", false);
  return p;
}

void provide_room_popups(App& app) {
  auto& n = neighbours(app);
  n.new_want_to_exit_popup = [](Interface& ui, std::function<void(bool)> answer) {
    new_want_to_exit_popup(ui, std::move(answer));
  };
  n.close_popup = [](Interface& ui) { close_popup(ui); };
}

}  // namespace duster
