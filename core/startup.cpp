#include "core/startup.h"

#include "core/app.h"
#include "core/overlay.h"
#include "core/languages.h"
#include "core/parental_gate.h"
#include "core/scene.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "core/system_ui.h"
#include "core/utils.h"
#include "platform/anim/image_maker.h"
#include "platform/anim/particles.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/native/native.h"
#include "platform/net/http.h"
#include "platform/render/renderer.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"
#include "shaders/shaders.h"

namespace duster {

namespace {
constexpr const char* kTag = "MAIN";

// Until the game shell brings its scenes: a plain menu with the app's name.
class PlainMenu : public GameScene {
 public:
  explicit PlainMenu(App& app) : app_(app) {}
  // The background takes the actual content size but is centred on the nominal content area, so it
  // reaches past that area evenly on both sides when the screen is larger.
  void create() override {
    auto& d = app_.rt.display();
    auto bg = d.new_rect(view().get(), d.actualContentWidth(), d.actualContentHeight());
    bg->x = d.contentWidth() / 2;
    bg->y = d.contentHeight() / 2;
    bg->fill = pf::Color{0.45f, 0.78f, 0.95f, 1};
    auto title = d.new_text(view().get(), app_.tovira_settings.value("appName", "Dusterlings"), "Chalkboard", 40);
    title->x = d.contentWidth() / 2;
    title->y = d.contentHeight() / 2;
  }
  // With false here, on_key() still consumes the back key on this menu but never calls
  // onBackButtonPressed().
  bool offers_back() const override { return false; }

 private:
  App& app_;
};

// Fills only the hooks that are empty and keeps those the caller gave. Calling an empty
// std::function throws, so this is what lets the stages call every hook without a check.
StartupHooks with_stand_ins(StartupHooks h) {
  auto say = [](const char* what) {
    return [what](App& app) { app.log(kTag, std::string(what) + ": not part of this build"); };
  };
  if (!h.remote_config) h.remote_config = say("remote configuration");
  if (!h.attribution_init) h.attribution_init = say("attribution analytics");
  if (!h.load_lib_ads) h.load_lib_ads = say("ad library");
  if (!h.load_stats) h.load_stats = say("progress store");
  if (!h.register_scenes)
    h.register_scenes = [](App& app) {
      // The factory keeps a reference to the app, which must outlive the scene registry's use of
      // it; each call builds a new menu.
      app.rt.scenes().add("menu", [&app] { return std::make_shared<PlainMenu>(app); });
    };
  return h;
}
}  // namespace

Startup::Startup(App& app, StartupHooks hooks, StartupOptions options)
    : app_(app), hooks_(with_stand_ins(std::move(hooks))), options_(std::move(options)) {}

// The timer and the key listener both hold this object's bare address, so neither may outlast it.
// An id of 0 means that the start ended before that listener was installed.
Startup::~Startup() {
  second_stage_timer_.cancel();
  if (system_listener_) app_.rt.remove_system_listener(system_listener_);
  if (key_listener_) app_.rt.input().remove_key_listener(key_listener_);
}

void Startup::launch() {
  auto& rt = app_.rt;
  auto& s = app_.tovira_settings;
  rt.native().set_status_bar_hidden(true);
  step("status_bar");
  // Collects the keys whose limits were not accepted, so that each can be logged once the limits
  // are set.
  std::vector<std::string> refused;
  rt.http().set_limits(http_limits(s, &refused));
  for (const auto& key : refused) app_.log(kTag, key + " is not a whole number of bytes: its default limit stays");
  step("settings");  // built with the app; the HTTP limits handed on
  // An absent store gives an empty string, for which substr(0, 1) is empty too and does not throw.
  // With version "1.2" and store "itunes" the banner shows "1.2.i".
  const std::string store = s.value("targetPlatform", "");
  rt.log().always("Xxxxxxxxxxxxx " + s.value("appName", std::string()) + " " + s.value("app_version", std::string()) +
                  "." + store.substr(0, 1) + " - " + options_.build_id + " xxxxxxxxxxxxxX");
  step("banner");
  app_.make_utils().handleErrors();
  step("utils");
  app_.Particles = std::make_unique<pf::ParticleKit>(rt.log(), rt.random(), pf::display_image_maker(rt.display()));
  app_.Particles->start_auto_update(rt);
  step("particles");
  // Whole seconds are the seed, so two launches within the same second draw the same random
  // sequence.
  if (options_.seed_from_clock) rt.random().seed(uint64_t(rt.clock().epoch_seconds()));
  step("seed");
  app_.system_ui = std::make_unique<SystemUi>(app_);
  step("system_ui");
  second_stage_timer_ = rt.timers().after(250, [this] { second_stage(); });
}

// The session comes first because main_step() writes to it and the sound service reads its
// switches from it. Remote configuration runs unless it is disabled, and before the main step, so
// the hook can act before the settings there are read.
void Startup::second_stage() {
  load_session(app_);
  step("session");
  if (app_.debug()) app_.utils->print_r(app_.session, "session");
  if (!app_.setting("disable_remote_config")) {
    hooks_.remote_config(app_);
    step("remote_config");
  }
  system_listener_ = app_.rt.add_system_listener([](const std::string&) {});
  step("system_events");
  if (app_.setting("singular_enabled")) {
    hooks_.attribution_init(app_);
    step("attribution");
  }
  main_step();
}

void Startup::main_step() {
  auto& rt = app_.rt;
  app_.log(kTag, "EXECUTE_MAIN");
  step("EXECUTE_MAIN");
  if (app_.setting("showAds")) {
    app_.utils->init_google_analytics();
    app_.utils->init_firebase_analytics();
    step("analytics");
  }
  hooks_.load_lib_ads(app_);
  step("lib_ads");
  if (app_.setting("use_device_language")) {
    // Erasing by key needs an object, hence the check. Without the stored index, set_language()
    // cannot pick up an earlier choice from the session.
    if (app_.session.is_object()) app_.session.erase("language_index");
    app_.lib_languages = std::make_unique<Languages>(app_);
    app_.lib_languages->link_to_utils();
    app_.lib_languages->set_language();
    step("language");
  }
  app_.session["notifications"] = app_.setting("push_notifications");
  app_.sounds = std::make_shared<Sounds>(app_);
  app_.sounds->bgMusic("bg_music", 0.5);
  step("sounds");
  app_.suffix = app_.utils->getSuffix().suffix;
  // The elements of an initializer list are const, so the loop takes each definition by value and
  // moves that copy into the renderer.
  for (auto def : {shaders::shader_flag(), shaders::shader_water(), shaders::shader_flag_h()})
    rt.renderer().effects().define(std::move(def), rt.log());
  step("shaders");
  app_.parental_gate = std::make_unique<ParentalGate>(app_);
  // Must run before go_to() below, which looks up "menu" among the registered scenes.
  hooks_.register_scenes(app_);
  step("scenes");
  hooks_.load_stats(app_);
  step("stats");
  if (app_.debug()) {
    app_.prev_minigames.clear();
    app_.costumers_served = 0;
  }
  install_overlay(app_);
  step("overlay");
  app_.effect_next = "crossFade";
  app_.effect_time = 300;
  rt.scenes().go_to("menu", app_.effect_next, app_.effect_time);
  step("menu");
  // Installed after the menu has been requested, so no key reaches on_key() through the input
  // service while the services it relies on are still being built.
  key_listener_ = rt.input().add_key_listener([this](const pf::KeyEvent& e) { return on_key(e); });
  step("keys");
}

// Returns true when the key is consumed. Blocked keys return false at once, even the back key, and
// are not dispatched on the bus either.
bool Startup::on_key(const pf::KeyEvent& e) {
  auto& rt = app_.rt;
  if (app_.KEY_EVENT_BLOCKED) {
    app_.log(kTag, "KEY_EVENT_BLOCKED");
    return false;
  }
  if (app_.debug()) rt.bus().dispatch({{"name", "keyboard_controll"}, {"phase", e.phase}, {"button", e.keyName}});
  const auto facts = app_.device_facts();
  // In the simulator "q" stands in for the back key. A key named "back" on other platforms is not
  // treated as one.
  const bool back = (e.keyName == "back" && (facts.platform == "Android" || facts.platform == "WinPhone")) ||
                    (facts.simulator && e.keyName == "q");
  if (back) {
    if (e.phase == "down" && !(app_.utils && app_.utils->loading_img)) {
      // The cast gives null when there is no current scene or it is not a GameScene; the key is
      // then consumed without effect. A non-empty previous scene name also holds the call back.
      auto* scene = dynamic_cast<GameScene*>(rt.scenes().current());
      if (scene && scene->offers_back() && rt.scenes().previous_name().empty()) scene->onBackButtonPressed();
    }
    // Consumes every phase, not just "down", and does so even while the loading image is up.
    return true;
  }
  if (app_.debug() && facts.simulator && e.phase == "down") {
    // Flips between silent and full volume without remembering the level: 0.5 goes to 0, and the
    // next press gives 1.
    if (e.keyName == "m") rt.audio().set_master_volume(rt.audio().master_volume() != 0 ? 0 : 1);
    return true;
  }
  return false;
}

}  // namespace duster
