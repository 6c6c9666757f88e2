/*
 * Builds a stack of overlay layers above a scene and routes its popups, image buttons and back
 * key. A tap goes through on_release, which checks the guards, blocks touch and bounces the
 * button, and then through act, which lifts the block and runs the action chosen by the button's
 * name; the back key joins the same path without the bounce. Popups enter through present_popup
 * and leave through dismiss_popup, with touch blocked while their tweens run. create has to run
 * before the other members are used, because they look up the layers it adds. Delayed callbacks
 * hold weak pointers, since the interface or popup may be gone when they run.
 */
#include "game/lib_interface.h"

#include <cmath>

#include "core/app.h"
#include "core/scene.h"
#include "core/sounds.h"
#include "core/ui_effects.h"
#include "core/utils.h"
#include "game/neighbours.h"
#include "platform/anim/particles.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"
#include "platform/tween/easing.h"
#include "platform/widget/button.h"

namespace duster {

namespace {
constexpr const char* kTag = "LIB_INTERFACE";
constexpr const char* kButtons = "images/ui/buttons_counter/";
constexpr const char* kFade = "crossFade";
constexpr double kFadeTime = 300;

// Sound is optional: with no app.sounds the call does nothing, so callers need no test of their
// own.
void play(App& app, const std::string& name) {
  if (app.sounds) app.sounds->play_sound(name);
}

// Returning true marks the touch as handled, so it stops at the node that has this listener.
bool swallow(pf::TouchEvent&) { return true; }
}  // namespace

ScreenEdges screen_edges(App& app) {
  auto& d = app.rt.display();
  const double ox = d.screenOriginX(), oy = d.screenOriginY();
  const double w = d.contentWidth(), h = d.contentHeight();
  // Content coordinates start at 0 while the screen may extend past them on both sides. With a
  // content width of 480 and an origin of -44, left is -44, right 524 and width 568, but cx stays
  // 240.
  return {ox, w - ox, oy, h - oy, w / 2, h / 2, w - 2 * ox, h - 2 * oy, app.utils ? app.utils->get_safe_offset() : 0};
}

// create runs after make_shared has returned because it calls weak_self, and shared_from_this has
// no owner yet inside the constructor.
InterfacePtr new_interface(App& app, InterfaceParams params) {
  auto i = std::make_shared<Interface>(app, std::move(params));
  i->create();
  return i;
}

Interface::Interface(App& app, InterfaceParams p) : Object(app, false, 0, 0), params(std::move(p)) {}

// A callback holding this pointer does not keep the interface alive; it locks it when it runs and
// gives up on null.
std::weak_ptr<Interface> Interface::weak_self() { return std::static_pointer_cast<Interface>(shared_from_this()); }

void Interface::create() {
  const auto e = screen_edges(app);
  auto& d = app.rt.display();
  // The blocker's layer is added last so that it lies over the popups and the counter.
  for (const char* name : {"interface", "progress", "popups_bg", "popups", "over_popups", "disable_touch"})
    add_layer(name);
  // Both layers share a baseline 25 points below the top edge, so toolbar buttons at y = 0 line up
  // with the coin counter.
  layers["interface"]->y = e.top + 25;
  layers["over_popups"]->y = e.top + 25;

  auto bg = d.new_image(layers["popups_bg"].get(), "images/ui/store/dark.png", e.width, e.height);
  bg->x = e.cx, bg->y = e.cy;
  bg->add_touch_listener(swallow);
  items[key("popup_bg")] = bg;
  // The layer is made transparent, not the image: present_popup and dismiss_popup fade this layer
  // between 0 and 1.
  layers["popups_bg"]->alpha = 0;

  auto blocker = d.new_rect(layers["disable_touch"].get(), e.width, e.height);
  blocker->x = e.cx, blocker->y = e.cy;
  // The blocker is not drawn. disable_touch and enable_touch switch isHitTestable alone, and
  // touch_blocked reads the same flag.
  blocker->isVisible = false;
  blocker->add_touch_listener(swallow);
  items[key("disable_touch")] = blocker_ = blocker;

  coin_counter = add_item(key("coin_counter"), std::make_shared<CoinCounter>(app, weak_self()),
                          layers["over_popups"].get());
  coin_counter->update();
  // A hidden counter is transparent, not absent: present_popup fades it in, and the dismissal of
  // the last popup fades it out.
  if (params.hide_coin_counter) coin_counter->alpha = 0;

  bottom_progress_bar =
      add_item(key("bottom_progress_bar"), std::make_shared<BottomProgressBar>(app), layers["progress"].get());

  init_confetti_emitter();
  init_coin_emitter();
}

// --- Touch blocker ---

void Interface::disable_touch() {
  if (!destroyed() && blocker_) blocker_->isHitTestable = true;
}
// One call lifts the block however many disable_touch calls came before, so a flow that still
// needs it has to set it again.
void Interface::enable_touch() {
  if (!destroyed() && blocker_) blocker_->isHitTestable = false;
}
bool Interface::touch_blocked() const { return blocker_ && blocker_->isHitTestable && !destroyed(); }

// --- Popup frame ---

void Interface::fade_layer(const char* tween, const pf::GroupPtr& layer, double alpha, bool sine_in) {
  if (!layer) return;
  pf::TweenParams t;
  t.time = 250;
  t.easing = sine_in ? pf::easing::inSine : pf::easing::outSine;
  // The fade-in and fade-out of a layer pass the same name, so they share one transition key.
  start_transition(key(tween), layer, {{"alpha", alpha}}, t);
}

void Interface::fade_counter(double alpha, bool sine_in) { fade_layer("counter_alpha", coin_counter, alpha, sine_in); }

void Interface::present_popup(const PopupPtr& popup) {
  if (!popup || destroyed()) return;
  play(app, "show_popup");
  disable_touch();
  fade_layer("popups_bg", layers["popups_bg"], 1, true);
  // Takes the first free number from 1. With 1 and 2 in use the popup becomes 3; if 1 has been
  // erased meanwhile, it becomes 1. The number therefore says nothing about stacking, and
  // top_popup goes by the layer's children instead.
  int64_t n = 1;
  while (items.count(Key{n})) ++n;
  items[Key{n}] = popup;
  app.log(kTag, "present popup " + std::to_string(n));
  layers["popups"]->insert(popup);
  fade_counter(1, true);
  popup->set_scale(0.0001);
  auto b = pop_in();
  b.name = "transition";
  // Touch is unblocked before on_show runs, so a block that on_show sets stays in force. A popup
  // removed during the bounce gets no on_show.
  b.callback = [self = weak_self(), weak = std::weak_ptr<Popup>(popup)] {
    if (auto i = self.lock()) i->enable_touch();
    auto p = weak.lock();
    if (p && !p->removed() && p->on_show) p->on_show();
  };
  bounce(app, popup, b);
}

void Interface::build_popup_frame(const PopupPtr& popup) {
  if (!popup || destroyed()) return;
  // Ends the focus of a node still being dragged, so that later touch events do not keep going to
  // it behind the popup.
  app.rt.input().release_all_focus();
  present_popup(popup);
  const auto e = screen_edges(app);
  popup->x = e.cx;
  popup->y = e.cy + 30;
  auto& d = app.rt.display();
  popup->items[key("bg_2")] = d.new_image(popup.get(), "images/ui/store/bg_2.png", 394, 261);
  auto bg1 = d.new_image(popup.get(), "images/ui/store/bg_1.png", 391, 278);
  bg1->x = -4, bg1->y = -7;
  popup->items[key("bg_1")] = bg1;
  // The popup is named as owner because act dismisses the owner it is given; with the interface as
  // owner, button_close would do nothing.
  new_button({.name = "button_close", .x = 185, .y = -135, .owner = popup.get()});
}

void Interface::dismiss_popup(const PopupPtr& popup) {
  if (!popup || popup->disabled || destroyed()) return;
  play(app, "hide_popup");
  app.log(kTag, "dismiss popup");
  // Set before the tween starts: a second call then returns at the top, and guards_pass refuses
  // the popup's buttons during the shrink.
  popup->disabled = true;
  disable_touch();
  pf::TweenParams t;
  t.time = 250;
  t.onComplete = [self = weak_self(), weak = std::weak_ptr<Popup>(popup)] {
    auto i = self.lock();
    auto p = weak.lock();
    if (!i || !p || i->destroyed()) return;
    // The entry goes with the popup, so the interface's own destroy never
    // meets it again.
    for (auto it = i->items.begin(); it != i->items.end(); ++it)
      if (it->second == p) {
        // The loop has to stop here, as erasing invalidates the iterator. The local pointer p
        // keeps the popup alive for the destroy below.
        i->items.erase(it);
        break;
      }
    p->destroy();
    i->enable_touch();
    if (i->layers["popups"]->numChildren() == 0) i->fade_layer("popups_bg", i->layers["popups_bg"], 0, false);
  };
  auto& main = popup->f().transition;
  // A tween the popup still holds is cancelled first, so that two tweens do not drive its scale at
  // once.
  main.cancel();
  main = app.rt.tweens().to(popup, {{"xScale", 0.75}, {"yScale", 0.75}, {"alpha", 0}}, t);
  // The popup is still a child at this point, so a count of 1 means it is the last one. The
  // completion handler above tests for 0 instead, because it counts after the destroy.
  if (layers["popups"]->numChildren() == 1 && params.hide_coin_counter) fade_counter(0, false);
}

PopupPtr Interface::top_popup() const {
  auto it = layers.find("popups");
  if (it == layers.end() || it->second->numChildren() == 0) return nullptr;
  // The cast also gives null when the last child is not a Popup.
  return std::dynamic_pointer_cast<Popup>(it->second->children().back());
}

// --- Image buttons ---

pf::NodePtr Interface::new_button(const ButtonOptions& o) {
  if (destroyed()) return nullptr;
  // The owner decides where the button is stored and which guards apply, the group merely where it
  // is drawn. Toolbar buttons use the layer "interface" as group while the interface stays their
  // owner.
  Object* owner = o.owner ? o.owner : this;
  pf::Group* group = o.group ? o.group : owner;
  if (o.name == "button_crosspromo") {
    // Just an explicit false switches the icon off. A missing setting yields a null value, which
    // differs from false, so the icon is made.
    if (app.tovira_settings.value("show_crosspromo_icon", pf::Json()) == pf::Json(false)) return nullptr;
    auto icon = neighbours(app).new_crosspromo_button(app, 1.1);
    if (!icon) return nullptr;
    icon->x = o.x, icon->y = o.y;
    group->insert(icon);
    owner->items[Key{o.name}] = icon;
    return icon;
  }
  const double size = 35 * o.scale;
  pf::ButtonOptions b;
  b.id = o.name;
  b.x = o.x, b.y = o.y;
  b.width = b.height = size;
  b.defaultFile = kButtons + o.name + ".png";
  // The button lives in the owner's items, so a strong pointer to the owner in its handler would
  // form a cycle and keep both alive.
  std::weak_ptr<Object> weak_owner = std::static_pointer_cast<Object>(owner->shared_from_this());
  b.onEvent = [self = weak_self(), weak_owner](pf::ButtonEvent& e) {
    auto i = self.lock();
    if (!i || e.phase != "ended" || !e.target) return;
    i->on_release(weak_owner, std::static_pointer_cast<pf::ImageButton>(e.target->shared_from_this()), true);
  };
  auto button = pf::new_image_button(app.rt, group, b);
  // xScale and yScale replace the common scale on their own axis. An xScale of -1 with scale 1
  // mirrors the button and leaves its height alone.
  button->xScale = o.xScale.value_or(o.scale);
  button->yScale = o.yScale.value_or(o.scale);
  auto shadow = app.rt.display().new_image(button.get(), std::string(kButtons) + "button_shadow.png", size, size);
  shadow->y = 2;
  // The shadow is created after the button's own images and would cover them if it were not sent
  // to the back.
  button->toBack(shadow.get());
  owner->items[Key{o.name + "_shadow"}] = shadow;
  owner->items[Key{o.name}] = button;
  return button;
}

// The touch blocker is left out here on purpose of order: act calls this while the block set by
// on_release is still on, so testing it would refuse the action. For an owner that is not a popup,
// win_in_progress alone counts.
bool Interface::guards_pass(Object& owner) const {
  auto* popup = dynamic_cast<Popup*>(&owner);
  return !(popup && popup->disabled) && !win_in_progress;
}

void Interface::on_release(const std::weak_ptr<Object>& weak_owner, const std::shared_ptr<pf::ImageButton>& button,
                           bool with_touch) {
  auto owner = weak_owner.lock();
  if (!owner || owner->destroyed() || destroyed() || touch_blocked() || !guards_pass(*owner)) return;
  const std::string name = button->id();
  if (app.utils) app.utils->logEvent("button_touched", app.rt.scenes().current_name(), name);
  // From here until act lifts the block, a second tap is refused by touch_blocked.
  disable_touch();
  if (!with_touch) return act(*owner, name);
  play(app, "button_sound");
  BounceParams b;
  b.name = "transition";
  // The steps add up to 325 ms between the tap and the action.
  b.times = {75, 75, 75, 50, 50};
  // Through 1.1, 0.9, 1.05, 0.95 and 1 times the button's own scales.
  b.scales_x.emplace();
  // Both axes are scaled separately to keep a mirrored button mirrored: an arrow at -1 by 1 goes
  // to -1.1 by 1.1 first. The last factor of 1 returns it to its starting scale.
  for (double v : {1.1, 0.9, 1.05, 0.95, 1.0}) {
    b.scales.push_back(v * button->yScale);
    b.scales_x->push_back(v * button->xScale);
  }
  b.callback = [self = weak_self(), weak_owner, name] {
    auto i = self.lock();
    auto o = weak_owner.lock();
    if (i && o && !i->destroyed() && !o->destroyed()) i->act(*o, name);
  };
  bounce(app, button, b);
}

void Interface::act(Object& owner, const std::string& name) {
  // A flow that disabled the owner or started the win lifts the block itself.
  if (!guards_pass(owner)) {
    app.log(kTag, "ignored " + name);
    return;
  }
  app.log(kTag, "button " + name);
  // Lifted before the action runs, because dismiss_popup and room_arrow set the block afresh and
  // need it to hold. Lifting it afterwards would undo theirs.
  enable_touch();
  auto* popup = dynamic_cast<Popup*>(&owner);
  auto& scenes = app.rt.scenes();
  if (name == "button_close") {
    if (!popup) return;
    // The strong pointer keeps the popup and its on_close alive through both calls below. on_close
    // runs as the shrink begins, while the popup is still on its layer.
    auto keep = std::static_pointer_cast<Popup>(popup->shared_from_this());
    dismiss_popup(keep);
    if (keep->on_close) keep->on_close();
  } else if (name == "button_home") {
    scenes.go_to("menu", kFade, kFadeTime);
  } else if (name == "button_album") {
    scenes.go_to("game_album", kFade, kFadeTime);
  } else if (name == "button_arrow") {
    // A popup's arrow uses the popup's own handler even when that is empty; it does not fall back
    // to the toolbar's.
    auto& arrow = popup ? popup->on_arrow : on_arrow;
    if (arrow) arrow();
  }
}

bool Interface::release_button(Object& owner, const std::string& name) {
  auto it = owner.items.find(Key{name});
  if (it == owner.items.end()) return false;
  auto button = std::dynamic_pointer_cast<pf::ImageButton>(it->second);
  if (!button || !button->isVisible || button->removed()) return false;
  app.log(kTag, "back key releases " + name);
  // The result tells that a visible button was found, not that it acted: on_release may still
  // refuse it, and the caller then tries no other button.
  on_release(std::static_pointer_cast<Object>(owner.shared_from_this()), button, false);
  return true;
}

void Interface::onBackButtonPressed() {
  auto popup = top_popup();
  if (!popup) {
    // The town toolbar has no button_arrow, so there the key finds nothing and has no effect.
    release_button(*this, "button_arrow");
    return;
  }
  app.log(kTag, "back key to the top popup");
  // The handler is called directly, so the guards in on_release do not apply to it.
  if (popup->on_back) return popup->on_back();
  auto ok = popup->items.find(Key{"button"});
  if (ok != popup->items.end() && ok->second && ok->second->isVisible) {
    // A visible OK ends the search: when the key has to leave it alone, the close button is not
    // tried either.
    if (popup->back_button_disabled) return;
    for (const char* phase : {"began", "ended"}) {
      pf::TouchEvent e;
      e.phase = phase;
      e.time = app.rt.clock().now_ms();
      // Dispatched on OK itself: a node's dispatch makes the node the
      // event's target, and the popup's handler answers only its OK.
      ok->second->dispatch_touch(e);
    }
    return;
  }
  if (!release_button(*popup, "button_close")) release_button(*popup, "button_arrow");
}

// --- Toolbars ---

void Interface::town_ui() {
  if (destroyed()) return;
  const auto e = screen_edges(app);
  // The counter extends to the left from its x, so l is its left end. With x 540 and width 80, l
  // is 460, which puts the album button at 435 and the promotion icon at 395.
  const double l = coin_counter->x - coin_counter->local_bounds().width();
  auto* layer = layers["interface"].get();
  new_button({.name = "button_home", .x = e.left + e.safe + 25, .y = 0, .group = layer});
  new_button({.name = "button_album", .x = l - 25, .y = 0, .group = layer});
  new_button({.name = "button_crosspromo", .x = l - 65, .y = -1, .group = layer});
  auto& n = neighbours(app);
  if (n.check_daily_bonus(app)) {
    n.new_daily_bonus_popup(*this);
    app.notifications_init_blocked = true;
  }
}

void Interface::album_ui() {
  if (destroyed()) return;
  const auto e = screen_edges(app);
  new_button({.name = "button_arrow", .x = e.left + e.safe + 25, .y = 0, .xScale = -1, .group = layers["interface"].get()});
  // Capturing this is enough, as the function is a member of the interface it uses.
  on_arrow = [this] { app.rt.scenes().go_to("game_town", kFade, kFadeTime); };
}

void Interface::game_ui() {
  if (destroyed()) return;
  const auto e = screen_edges(app);
  new_button({.name = "button_arrow", .x = e.left + e.safe + 25, .y = 0, .xScale = -1, .group = layers["interface"].get()});
  on_arrow = [this] { room_arrow(); };
}

void Interface::correct_arrow_fill() {
  // The button keeps its name while a mini-game is open and just wears another picture, so it is
  // found under the same key.
  auto it = items.find(Key{"button_arrow"});
  auto arrow = it == items.end() ? nullptr : std::dynamic_pointer_cast<pf::ImageButton>(it->second);
  if (!arrow) return;
  const std::string path = std::string(kButtons) + "button_arrow.png";
  // Both images are changed, or the button would show the other picture in one of its states.
  for (const auto& img : {arrow->default_image(), arrow->over_image()}) {
    img->path = path;
    img->texture = app.rt.display().texture(path);
  }
}

namespace {
// The room that holds `node` (an ancestor that offers the room calls).
RoomCalls* holding_room(pf::Node& node) {
  // The search starts at the parent and takes the nearest group that implements RoomCalls; the end
  // of the chain gives null.
  for (pf::Group* g = node.parent(); g; g = g->parent())
    if (auto* room = dynamic_cast<RoomCalls*>(g)) return room;
  return nullptr;
}
}  // namespace

// Leaves the open mini-game or, with none open, the room. A tool in hand is put down first. A
// fully shown mini-game is faded out after a confirmation. Otherwise the current scene's room is
// asked: outside "game_bedroom" it exits at once, and inside it a finished room runs its ending
// while an unfinished one asks for confirmation.
void Interface::room_arrow() {
  disable_touch();
  auto* room = holding_room(*this);
  if (room) {
    auto tool = room->active_tool();
    // A tool that still has the focus gets an "ended" event of its own, so its handler puts it
    // down just as a lifted finger would.
    if (tool && app.rt.input().focus() == tool) {
      // The tool's x and y are relative to its parent, while the event carries content
      // coordinates.
      const auto p = tool->parent() ? tool->parent()->localToContent(tool->x, tool->y) : pf::Point{tool->x, tool->y};
      pf::TouchEvent e;
      e.phase = "ended";
      e.x = e.xStart = p.x;
      e.y = e.yStart = p.y;
      e.target = tool.get();
      e.time = app.rt.clock().now_ms();
      tool->dispatch_touch(e);
    }
  }
  bottom_progress_bar->set_progress(0);
  auto& n = neighbours(app);
  const auto& scenes = params.scenes;
  // Child 0 is the white backdrop, so a second child means a mini-game has been built. One that
  // was left stays in the layer at alpha 0, which is why the alpha is tested as well.
  if (scenes && scenes->numChildren() > 1 && scenes->children().back()->alpha == 1) {
    enable_touch();
    pf::NodePtr shown = scenes->children().back();
    const int id = room ? room->minigame_id(*shown) : 0;
    n.new_want_to_exit_popup(*this, [self = weak_self(), weak = std::weak_ptr<pf::Node>(shown), id](bool confirmed) {
      auto i = self.lock();
      if (!i || i->destroyed()) return;
      neighbours(i->app).close_popup(*i);
      auto t = weak.lock();
      if (!confirmed || !t || !i->params.scenes) return;
      i->correct_arrow_fill();
      i->app.rt.bus().dispatch({{"name", "minigame_event"}, {"phase", "hide"}, {"id", id}, {"time", 500}});
      i->disable_touch();
      pf::TweenParams fade;
      fade.time = 500;
      i->start_transition(key("scene_hide"), t, {{"alpha", 0}}, fade);
      // Set after the mini-game's fade has started, so the backdrop's fade alone carries it and
      // touch is unblocked once.
      fade.onComplete = [self] {
        if (auto j = self.lock()) j->enable_touch();
      };
      i->start_transition(key("white_hide"), i->params.scenes->child(0), {{"alpha", 0}}, fade);
    });
    return;
  }
  auto* scene = dynamic_cast<GameScene*>(app.rt.scenes().current());
  Object* handle = scene ? scene->get_game_handle() : nullptr;
  auto* calls = dynamic_cast<RoomCalls*>(handle);
  if (!calls) {
    // A scene without a live room: nothing to leave; touch must not stay
    // blocked for good.
    app.log(kTag, "The room arrow finds no live room in scene " + app.rt.scenes().current_name());
    enable_touch();
    return;
  }
  if (app.rt.scenes().current_name() != "game_bedroom") return calls->on_room_exit();
  if (calls->check_finished()) {
    // True means the room has taken over, the touch block included.
    if (calls->on_game_finish()) return;
    app.log(kTag, "The room has no ending of its own; touch unblocked");
    enable_touch();
    return;
  }
  enable_touch();
  // The weak pointer is made from handle because calls is a bare pointer. The answer may come
  // after the room is gone, so the cast to RoomCalls is repeated then.
  std::weak_ptr<Object> weak_room = std::static_pointer_cast<Object>(handle->shared_from_this());
  n.new_want_to_exit_popup(*this, [self = weak_self(), weak_room](bool confirmed) {
    auto i = self.lock();
    if (!i || i->destroyed()) return;
    neighbours(i->app).close_popup(*i);
    auto r = weak_room.lock();
    auto* c = dynamic_cast<RoomCalls*>(r.get());
    if (confirmed && c && !r->destroyed()) c->on_room_exit();
  });
}

// --- Price tag and emitters ---

ObjectPtr Interface::new_price_tag(int amount) {
  auto tag = new_object(app);
  auto& d = app.rt.display();
  auto text = d.new_text(tag.get(), std::to_string(amount), "Chalkboard", 30);
  // The pieces join edge to edge around the text. With w = 45 the left side covers 2.5 to 17.5,
  // the centre 17.5 to 62.5 and the right side 62.5 to 77.5.
  const double w = text->width() + 5;
  auto piece = [&](const char* image, double width, double x) {
    auto img = d.new_image(tag.get(), std::string("images/ui/store/") + image, width, 35);
    img->x = x;
    return img;
  };
  tag->items[key("side_l")] = piece("price_coin_side.png", 15, 10);
  tag->items[key("center")] = piece("price_coin_center.png", w, 17.5 + w / 2);
  auto right = piece("price_coin_side.png", 15, 17.5 + w + 7.5);
  right->xScale = -1;
  tag->items[key("side_r")] = right;
  auto coin = d.new_image(tag.get(), std::string(kButtons) + "coin.png", 17, 17);
  coin->x = 18, coin->y = -1;
  tag->items[key("coin")] = coin;
  // The 11 points shift the text off the middle to make room for the coin.
  text->x = 17.5 + w / 2 + 11;
  text->y = -1.5;
  // The text had to be created first, to be measured, and so lies behind the pieces until it is
  // moved up.
  tag->toFront(text.get());
  tag->items[key("text")] = text;
  tag->set_scale(0.7);
  return tag;
}

namespace {
// Describes one emitter fed by several particle types that differ in their image alone. The prefix
// "coin_" with 3 types gives coin_1_particles to coin_3_particles.
struct EmitterRecipe {
  const char* emitter;
  const char* type_prefix;  // + i + "_particles"
  int types;
  std::string image_prefix;  // + i + ".png"
  double rate, duration;
  pf::ParticleSettings settings;
};

void make_emitter(App& app, const EmitterRecipe& r, const pf::EmitterSettings& es) {
  auto& kit = *app.Particles;
  // Returning here also skips the attach calls, so a second interface does not attach the types
  // again. app.Particles must be set, which both callers test.
  if (kit.has_emitter(r.emitter)) return;
  kit.make_emitter(r.emitter, es);
  for (int i = 1; i <= r.types; ++i) {
    const std::string type = r.type_prefix + std::to_string(i) + "_particles";
    if (!kit.has_particle_type(type)) {
      auto s = r.settings;
      s.images = {r.image_prefix + std::to_string(i) + ".png"};
      kit.make_particle_type(type, s);
    }
    kit.attach(r.emitter, type, r.rate, r.duration);
  }
}
}  // namespace

void Interface::init_confetti_emitter() {
  if (!app.Particles) return;
  const auto e = screen_edges(app);
  pf::ParticleSettings s;
  s.imageWidth = 42, s.imageHeight = 44;
  s.velocityStart = 25, s.velocityVariation = 50, s.directionVariation = 270;
  s.alphaStart = 1, s.alphaVariation = 0.2, s.alphaMax = 1, s.fadeInSpeed = 0.5;
  s.scaleStart = 0.5, s.scaleVariation = 0.2, s.scaleMax = 1, s.scaleInSpeed = 0.5;
  s.scaleOutSpeed = -0.5, s.scaleOutDelay = 2500;
  s.weight = -0.04, s.lifeTime = 4500, s.rotationVariation = 20, s.touchable = true;
  pf::EmitterSettings es;
  // The line lies 25 points below the bottom edge, so the confetti starts off screen.
  es.x = e.cx, es.y = e.bottom + 25;
  es.looping = true;
  es.shape = pf::EmissionShape::Line;
  es.radius = e.width;
  make_emitter(app, {"ConfettiEmitter", "confetti", 12, "images/particles/winning_particle_", 3, 500, s}, es);
}

void Interface::init_coin_emitter() {
  if (!app.Particles) return;
  pf::ParticleSettings s;
  s.imageWidth = 16, s.imageHeight = 20;
  s.velocityStart = 25, s.velocityVariation = 50, s.directionVariation = 270;
  s.alphaStart = 1, s.fadeOutSpeed = -2, s.fadeOutDelay = 500;
  s.scaleStart = 0.5, s.scaleVariation = 0.5, s.scaleMax = 1, s.scaleInSpeed = -0.1;
  s.weight = 0.085, s.lifeTime = 15000;
  make_emitter(app, {"CoinEmitter", "coin_", 3, "images/particles/car_sparkle_", 10, 4000, s}, {});
}

}  // namespace duster
