/*
 * Builds the menu scene and turns presses into scene changes. MenuScene::create clears what the
 * last game left in the app, then makes the Menu, puts it in the view and calls its create, which
 * lays out the pictures, buttons and interface. Play button, logo and fox all end in button_press,
 * which closes buttons_enabled, bounces the pressed node and starts the change to the town from
 * the bounce's callback. Touch listeners, timers and bounce callbacks hold the Menu weakly, so one
 * that fires late finds nothing and returns.
 */
#include "game/menu.h"

#include "core/app.h"
#include "core/parental_gate.h"
#include "core/sounds.h"
#include "core/ui_effects.h"
#include "core/utils.h"
#include "game/front_util.h"
#include "platform/display/display.h"
#include "platform/display/sprite.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"
#include "platform/widget/button.h"

namespace duster {

namespace {
constexpr const char* kDir = "images/menu/";
}  // namespace

// Works only once a shared_ptr owns the menu, so create cannot run from the constructor:
// shared_from_this would throw there. The callbacks stored in the menu's own children take this
// weak pointer, since a shared one would make the menu keep itself alive.
std::weak_ptr<Menu> Menu::weak_self() { return std::static_pointer_cast<Menu>(shared_from_this()); }

void Menu::create() {
  const auto e = screen_edges(app);
  auto& d = app.rt.display();
  for (const char* name : {"back", "front", "interface", "crosspromo"}) add_layer(name);
  auto weak = weak_self();

  auto bg = d.new_image(layers["back"].get(), std::string(kDir) + "bg.png", 704, 360);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;

  ImageDef logo_def;
  logo_def.image = std::string(kDir) + "logo_logo.png";
  logo_def.sprite_data = "images.menu.logo_logo";
  logo_def.sequence = "1";
  logo_def.x = e.cx - 50, logo_def.y = e.cy - 90;
  auto [logo, sheet] = add_image(logo_def, layers["front"].get());
  if (!logo) logo = d.new_image(layers["front"].get(), logo_def.image, 215, 120);
  logo->x = logo_def.x, logo->y = logo_def.y;
  // button_press goes by this name, so a tap on the logo counts as the play button while the
  // bounce runs on the logo itself.
  logo->name = "button_start";
  if (auto sprite = std::dynamic_pointer_cast<pf::Sprite>(logo)) sprite->play();
  if (sheet) sprites["logo"] = sheet;
  items[key("logo")] = logo;
  logo->add_touch_listener([weak, node = std::weak_ptr<pf::Node>(logo)](pf::TouchEvent& ev) {
    auto m = weak.lock();
    if (m && ev.phase == "ended") m->button_press(node.lock());
    return true;
  });

  fox = new_character(app, "fox", 1, true);
  fox->x = e.cx + 155, fox->y = e.cy + 90;
  fox->xScale = -1;
  fox->setAnimation("splash_1", true);
  fox->update(0);
  add_item(key("fox"), fox, layers["front"].get());
  schedule_fox_animation();
  fox->add_touch_listener([weak](pf::TouchEvent& ev) {
    auto m = weak.lock();
    if (m && ev.phase == "ended" && m->buttons_enabled) m->fox_splash();
    return true;
  });

  if (!app.setting("hide_privacy_button")) {
    auto privacy = d.new_image(layers["back"].get(), std::string(kDir) + "privacy_policy.png", 98, 26);
    privacy->x = e.right - 54, privacy->y = e.top + 18;
    items[key("privacy")] = privacy;
    privacy->add_touch_listener([weak](pf::TouchEvent& ev) {
      auto m = weak.lock();
      if (!m || !m->buttons_enabled) return false;
      if (ev.phase == "began") m->open_privacy();
      return true;
    });
  }

  pf::ButtonOptions play;
  play.id = "button_start";
  play.x = e.cx + 60, play.y = e.cy;
  play.width = 81, play.height = 82;
  play.defaultFile = std::string(kDir) + "play_button.png";
  play.onEvent = [weak](pf::ButtonEvent& ev) {
    auto m = weak.lock();
    if (m && ev.phase == "ended" && ev.target) m->button_press(ev.target->shared_from_this());
  };
  items[key("button_start")] = pf::new_image_button(app.rt, layers["interface"].get(), play);

  auto toggle = [&](const char* name, const char* session_key, double y, bool music) {
    ToggleParams p;
    p.state = app.session.is_object() ? app.session.value(session_key, pf::Json(true)) : pf::Json(true);
    p.on = std::string(kDir) + name + "_on.png";
    p.off = std::string(kDir) + name + "_off.png";
    p.onWidth = p.onHeight = p.offWidth = p.offHeight = 43;
    p.callback = [weak, music](Toggle& t) {
      auto m = weak.lock();
      if (!m) return;
      if (m->app.sounds) m->app.sounds->buttonSound();
      auto b = strong_press();
      b.name = "transition";
      // The switch takes effect from the bounce's callback and not from the tap, and reads the
      // state again then, so the sound module gets the state the toggle has at that moment.
      b.callback = [weak, music, tw = std::weak_ptr<pf::Node>(t.shared_from_this())] {
        auto m = weak.lock();
        auto n = std::static_pointer_cast<Toggle>(tw.lock());
        if (!m || !n || !m->app.sounds) return;
        if (music) m->app.sounds->toggleMusic(n->state);
        else m->app.sounds->toggleSound(n->state);
      };
      bounce(m->app, t.shared_from_this(), b);
    };
    auto t = new_toggle(app, &p);
    t->x = e.left + 35 + e.safe, t->y = e.top + y;
    add_item(Key{std::string("button_") + name}, t, layers["interface"].get());
    return t;
  };
  button_sound = toggle("sound", "sound", 60, false);
  button_music = toggle("music", "music", 110, true);

  const std::string store = app.tovira_settings.value("targetPlatform", std::string());
  // The first letter of the platform is the suffix: "1.4" and "ios" show as "1.4.i". An empty
  // platform leaves "1.4." with the dot at the end.
  auto version = d.new_text(this, app.tovira_settings.value("app_version", std::string()) + "." + store.substr(0, 1),
                            "", 8);  // the system font
  version->anchorX = 0, version->anchorY = 1;
  version->x = e.left + 2 + e.safe, version->y = e.bottom;
  items[key("version")] = version;

  auto band = d.new_image(layers["crosspromo"].get(), std::string(kDir) + "crosspromo_gr.png", e.width, 75);
  band->anchorY = 1;
  band->x = e.cx, band->y = e.bottom;
  items[key("crosspromo_bg")] = band;
  auto band_text = d.new_image(layers["crosspromo"].get(), std::string(kDir) + "crosspromotion_bg_2.png", 107, 37);
  band_text->x = e.cx, band_text->y = e.bottom - 35;
  items[key("crosspromo_text")] = band_text;
  refresh_crosspromo_button();

  buttons_enabled = true;
  InterfaceParams ip;
  ip.hide_coin_counter = true;
  interface = new_interface(app, ip);
  add_item(key("interface"), interface);
}

// A one-shot timer that arms itself again: after 7 to 10 seconds the fox plays one of its splash
// moves, falls back to the looping "splash_1", and the next wait is drawn anew. The chain ends
// when the menu is gone or destroyed.
void Menu::schedule_fox_animation() {
  start_timer(key("fox_animations"), double(app.rt.random().range(7000, 10000)), [weak = weak_self()] {
    auto m = weak.lock();
    if (!m || m->destroyed() || !m->fox) return;
    m->fox->setAnimation("splash_" + std::to_string(m->app.rt.random().range(2, 5)));
    m->fox->addAnimation("splash_1", true);
    m->schedule_fox_animation();
  });
}

// The move gets 1.5 seconds before the play button is pressed in the player's stead; touch on the
// interface is turned off first. Should the button be missing from items, the lookup gives null
// and button_press returns.
void Menu::fox_splash() {
  interface->disable_touch();
  fox->setAnimation("splash_" + std::to_string(app.rt.random().range(2, 5)));
  fox->addAnimation("splash_1", true);
  start_timer(key("fox_wave"), 1500, [weak = weak_self()] {
    auto m = weak.lock();
    if (m && !m->destroyed()) m->button_press(m->items[key("button_start")]);
  });
}

void Menu::button_press(const pf::NodePtr& button) {
  // The one gate for presses: the flag drops before the bounce starts, so a second tap, or the
  // fox's timer during a press, does nothing.
  if (!button || !buttons_enabled || destroyed()) return;
  buttons_enabled = false;
  const std::string name = button->name.empty() ? "button_start" : button->name;
  if (app.utils) app.utils->logEvent("button_touched", app.rt.scenes().current_name(), name);
  if (app.sounds) app.sounds->buttonSound();
  BounceParams b;
  b.name = "transition";
  b.times = {150, 100, 100, 50, 50};
  b.scales = {1.1, 0.9, 1.05, 0.95, 1};
  b.callback = [weak = weak_self(), name] {
    auto m = weak.lock();
    if (!m || m->destroyed()) return;
    if (name == "button_start") m->app.rt.scenes().go_to("game_town", m->app.effect_next, m->app.effect_time);
    // The bounce lasts 150 + 100 + 100 + 50 + 50 = 450 ms, so presses open again about 750 ms
    // after the tap, if the menu is still there. An earlier timer is cancelled before its handle
    // is overwritten.
    m->f().timer.cancel();
    m->f().timer = m->app.rt.timers().after(300, [weak] {
      if (auto m = weak.lock(); m && !m->destroyed()) m->buttons_enabled = true;
    });
  };
  bounce(app, button, b);
}

void Menu::button_game_bounce() {
  auto it = items.find(key("button_start"));
  if (it == items.end()) return;
  BounceParams b;
  // The first step holds scale 1 for 2000 ms as a rest, then five steps of 650 ms in all make the
  // wobble, 2650 ms a round. Width and height go opposite ways, 1.2 wide with 0.9 high, then 0.9
  // with 1.2. The three lists run in step, six entries each.
  b.times = {2000, 150, 150, 125, 125, 100};
  b.scales_x = std::vector<double>{1, 1.2, 0.9, 1.1, 0.95, 1};
  b.scales = {1, 0.9, 1.2, 0.95, 1.1, 1};
  b.loop = true;
  bounce(app, it->second, b);
}

void Menu::refresh_crosspromo_button() {
  if (items.count(key("crosspromo")) || app.setting("hide_crosspromo") || !app.setting("showAds")) return;
  if (!services_.new_more_games_button) return;
  if (auto button = services_.new_more_games_button(app)) add_item(key("crosspromo"), button, layers["crosspromo"].get());
}

void Menu::open_privacy() {
  if (!app.parental_gate) return;
  GateOptions o;
  // Captures the app and not the menu, so neither the gate nor the question depends on the menu
  // still being there. Buttons count from 1, so index 2 is "Yes" here.
  o.success_callback = [&app = app] {
    if (!app.native_alert) return;
    app.native_alert("Confirm", "Would you like to visit our Privacy Policy webpage?", {"No", "Yes"},
                     [&app](const pf::AlertEvent& e) {
                       if (e.action == "clicked" && e.index == 2) app.rt.native().open_url(kPrivacyPolicyUrl);
                     });
  };
  app.parental_gate->show_dialog(o);
}

void Menu::onBackButtonPressed() {
  if (!interface) return;
  if (close_top_popup(*interface) || !app.native_alert) return;
  app.native_alert(lang_text(app, "native_confirm", "Confirmation"),
                   lang_text(app, "native_do_exit", "Do you really want to exit?"),
                   {lang_text(app, "native_yes", "Yes"), lang_text(app, "native_no", "No")},
                   [&app = app](const pf::AlertEvent& e) {
                     // Here "Yes" comes first, so index 1 quits, the reverse of the privacy
                     // question.
                     if (e.action == "clicked" && e.index == 1) app.rt.native().quit();
                   });
}

// --- Scene ---

void MenuScene::create() {
  // Only an unset count becomes 0; a count already running survives the visit to the menu, while
  // the costumers, last room and prev_minigames below are dropped.
  if (!app_.costumers_served) app_.costumers_served = 0;
  app_.costumers.reset();
  app_.last_room.reset();
  app_.prev_minigames.clear();
  if (app_.sounds) app_.sounds->stop(1, true);
  menu_ = std::make_shared<Menu>(app_, services_);
  view()->insert(menu_);
  menu_->create();
  if (app_.utils) app_.utils->logEvent("scene", "create", "menu");
}

void MenuScene::show(const std::string& phase) {
  if (phase == "will") {
    if (!app_.setting("hide_gdpr_notice") && services_.load_gdpr_notice) services_.load_gdpr_notice(app_);
    return;
  }
  if (menu_) menu_->button_game_bounce();
  if (app_.utils) app_.utils->logScreen("menu");
  if (push_notifications_ && services_.notifications_init) services_.notifications_init(app_);
}

void MenuScene::hide(const std::string& phase) {
  // Removed only after the change is over, so that the next visit runs create, and its clearing of
  // the game flow, again.
  if (phase == "did") app_.rt.scenes().remove("menu");
}

void MenuScene::destroy() {
  if (services_.destroy_more_games) services_.destroy_more_games(app_);
  if (menu_) menu_->destroy();
  menu_.reset();
}

void MenuScene::onBackButtonPressed() {
  if (menu_) menu_->onBackButtonPressed();
}

}  // namespace duster
