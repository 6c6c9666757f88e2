// Start-up on the virtual clock: the order of its steps, the session file,
// the back key, the audio switches across a restart, the overlay's bars and
// the filter effects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/app.h"
#include "core/cli.h"
#include "core/overlay.h"
#include "core/parental_gate.h"
#include "core/scene.h"
#include "core/sounds.h"
#include "core/startup.h"
#include "core/utils.h"
#include "platform/anim/particles.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/native/native.h"
#include "platform/net/http.h"
#include "platform/render/renderer.h"
#include "platform/scene/scenes.h"
#include "shaders/shaders.h"
#include "tests/support/harness.h"

namespace duster {
namespace {

// A launched app on a harness; `launch` may be called again over the same
// documents (the next start of the app).
struct Launched {
  explicit Launched(pf::test::HarnessOptions o = {}, AppOptions a = {}) : h(o), app_options(a) {}
  ~Launched() {
    startup.reset();
    app.reset();
  }
  void launch(StartupHooks hooks = {}) {
    startup.reset();
    app = std::make_unique<App>(h.rt(), app_options);
    startup = std::make_unique<Startup>(*app, std::move(hooks), StartupOptions{false});
    startup->launch();
  }
  std::string session_file() {
    return h.rt().storage().read("session.dat").value_or("");
  }
  pf::test::Harness h;
  AppOptions app_options;
  std::unique_ptr<App> app;
  std::unique_ptr<Startup> startup;
};

// A menu that counts its back presses.
struct CountingMenu : GameScene {
  int* presses;
  explicit CountingMenu(int* p) : presses(p) {}
  void onBackButtonPressed() override { ++*presses; }
};

TEST(Startup, StepsRunInOrderAcrossTheTwoStages) {
  Launched l;
  l.launch();
  const std::vector<std::string> launch_steps{"status_bar", "settings", "banner", "utils", "particles", "seed",
                                              "system_ui"};
  EXPECT_EQ(l.startup->steps(), launch_steps);
  EXPECT_TRUE(l.h.rt().native().status_bar_hidden());
  l.h.advance(200);
  EXPECT_EQ(l.startup->steps().size(), launch_steps.size());  // the second stage waits 250 ms
  l.h.advance(100);
  const std::vector<std::string> all{"status_bar", "settings", "banner", "utils", "particles", "seed", "system_ui",
                                     "session", "remote_config", "system_events", "attribution", "EXECUTE_MAIN",
                                     "analytics", "lib_ads", "sounds", "shaders", "scenes", "stats", "overlay", "menu",
                                     "keys"};
  EXPECT_EQ(l.startup->steps(), all);
  EXPECT_EQ(l.h.rt().scenes().current_name(), "menu");
  EXPECT_EQ(l.app->effect_next, "crossFade");
  EXPECT_EQ(l.app->effect_time, 300);
  EXPECT_TRUE(l.h.rt().renderer().effects().find("filter.custom.water_shader"));
  EXPECT_TRUE(l.app->sounds->get_sound_channel("bgMusic"));
}

// The HTTP limits of the settings (the command line's --setting among them)
// reach the HTTP facility before any request.
TEST(Startup, HandsTheSettingsHttpLimitsToTheHttpFacility) {
  pf::test::Harness h;
  App app(h.rt(), {});
  const auto line = parse_command_line(
      {"--setting", "http_max_body_bytes=5000", "--setting", "http_max_download_bytes=none"});
  ASSERT_TRUE(line.line);
  apply_settings(*line.line, app.tovira_settings);
  Startup startup(app, {}, StartupOptions{false});
  startup.launch();
  EXPECT_EQ(h.rt().http().limits().max_body_bytes, 5000u);
  EXPECT_EQ(h.rt().http().limits().max_download_bytes, pf::HttpLimits{}.max_download_bytes);
  EXPECT_TRUE(h.logged("http_max_download_bytes is not a whole number of bytes: its default limit stays"));
}

TEST(Startup, DestroyedBeforeTheSecondStageTakesItAlong) {
  Launched l;
  l.launch();
  l.h.advance(100);
  l.startup.reset();
  l.h.advance(300);  // the old wait would have run the second stage on a start-up that is gone
  EXPECT_EQ(l.session_file(), "");
  EXPECT_TRUE(l.h.errors().empty());
  l.launch();  // a fresh start-up over the same app's documents runs normally
  l.h.advance(300);
  EXPECT_EQ(l.startup->steps().back(), "keys");
}

TEST(Startup, FirstLaunchMakesTheSessionAndNotificationsResetWithoutASave) {
  Launched l;
  l.launch();
  EXPECT_EQ(l.session_file(), "");  // nothing before the second stage
  l.h.advance(300);
  auto first = nlohmann::json::parse(l.session_file());
  EXPECT_EQ(first["music"], true);
  EXPECT_EQ(first["sound"], true);
  EXPECT_EQ(first["notifications"], true);
  EXPECT_TRUE(first.contains("first_run"));

  // A saved record with notifications off starts with them on, in memory only.
  first["notifications"] = false;
  ASSERT_TRUE(l.h.rt().storage().write("session.dat", first.dump()));
  l.launch();
  l.h.advance(300);
  EXPECT_EQ(l.app->session["notifications"], true);
  EXPECT_EQ(nlohmann::json::parse(l.session_file())["notifications"], false);
  EXPECT_EQ(l.app->session["first_run"], first["first_run"]);
}

TEST(Startup, BackKeyReachesTheSceneOnlyWhenNothingBlocksIt) {
  Launched l;
  int presses = 0;
  StartupHooks hooks;
  hooks.register_scenes = [&](App& app) {
    app.rt.scenes().add("menu", [&] { return std::make_shared<CountingMenu>(&presses); });
    app.rt.scenes().add("other", [&] { return std::make_shared<CountingMenu>(&presses); });
  };
  l.launch(hooks);
  l.h.advance(300);
  // The first scene right after start: no previous scene... once its fade ends.
  l.h.advance(400);
  EXPECT_TRUE(l.h.key("back"));
  EXPECT_EQ(presses, 1);

  KeyClaim overlay = l.app->KEY_EVENT_BLOCKED.claim("overlay");  // the key is not even handled
  EXPECT_FALSE(l.h.key("back"));
  EXPECT_EQ(presses, 1);
  overlay.release();

  l.app->utils->show_loading(true);  // the loading text shows
  EXPECT_TRUE(l.h.key("back"));
  EXPECT_EQ(presses, 1);
  l.app->utils->show_loading(false);

  l.h.rt().scenes().go_to("other", "crossFade", 300);  // a change under way
  l.h.frames(2);
  EXPECT_TRUE(l.h.key("back"));
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(l.h.key("volumeUp"));  // other keys are left to the platform
}

// An ad view as the in-house provider shows it: it holds the keys while it is
// up, answers the back key itself and may close on its own.
struct AdView {
  explicit AdView(App& a) : app(a), claim(a.KEY_EVENT_BLOCKED.claim("ad_view")) {
    listener = app.rt.input().add_key_listener([this](const pf::KeyEvent& e) {
      if (e.keyName != "back") return false;
      if (e.phase == "down") close();
      return true;
    });
  }
  ~AdView() { close(); }
  void close() {
    claim.release();
    if (listener) app.rt.input().remove_key_listener(listener);
    listener = 0;
  }
  App& app;
  KeyClaim claim;
  pf::ListenerId listener = 0;
};

TEST(Startup, StackedOverlaysGiveTheKeysBackWhenTheLastOneCloses) {
  Launched l({}, {.targetPlatform = "itunes"});  // the store whose gate asks its sum
  int presses = 0;
  StartupHooks hooks;
  hooks.register_scenes = [&](App& app) {
    app.rt.scenes().add("menu", [&] { return std::make_shared<CountingMenu>(&presses); });
  };
  l.launch(hooks);
  l.h.advance(700);
  ParentalGate& gate = *l.app->parental_gate;
  auto back_reaches_menu = [&] {
    const int before = presses;
    l.h.key("back");
    return presses == before + 1;
  };
  auto pass_gate = [&] {
    auto d = gate.open_dialog();
    ASSERT_TRUE(d);
    for (char c : std::to_string(d->n)) d->press_key(std::string(1, c));
    d->press_continue();
    l.h.advance(1100);
  };

  {  // The gate over an ad view whose success closes the view under it.
    AdView view(*l.app);
    gate.show_dialog({[&] { view.close(); }, nullptr});
    pass_gate();
    EXPECT_FALSE(gate.open_dialog());
    EXPECT_FALSE(l.app->KEY_EVENT_BLOCKED);
    EXPECT_TRUE(back_reaches_menu());
  }
  {  // The gate cancelled over the view: the view keeps the keys until it goes.
    AdView view(*l.app);
    gate.show_dialog({});
    gate.open_dialog()->press_cancel();
    EXPECT_EQ(l.app->KEY_EVENT_BLOCKED.holders(), std::vector<std::string>{"ad_view"});
    EXPECT_FALSE(back_reaches_menu());  // the view's own back closes it
    EXPECT_FALSE(l.app->KEY_EVENT_BLOCKED);
    EXPECT_TRUE(back_reaches_menu());
  }
  {  // The view closes on its own under the gate; the back key closes the gate.
    AdView view(*l.app);
    gate.show_dialog({});
    view.close();
    EXPECT_TRUE(l.app->KEY_EVENT_BLOCKED);
    EXPECT_FALSE(back_reaches_menu());
    EXPECT_FALSE(gate.open_dialog());
    EXPECT_FALSE(l.app->KEY_EVENT_BLOCKED);
    EXPECT_TRUE(back_reaches_menu());
  }
}

TEST(Startup, AudioSwitchesSurviveARestart) {
  Launched l;
  l.launch();
  l.h.advance(300);
  l.app->sounds->toggleSound(false);
  l.app->sounds->toggleMusic(false);
  const int music = *l.app->sounds->get_sound_channel("bgMusic");
  EXPECT_TRUE(l.h.rt().audio().is_paused(music) || !l.h.rt().audio().is_playing(music));
  l.launch();
  l.h.advance(300);
  EXPECT_FALSE(l.app->sounds->sound_on);
  EXPECT_EQ(l.app->sounds->music_on, false);
  EXPECT_FALSE(l.app->sounds->play_sound("bubble_pop"));
}

TEST(Startup, ChannelChoiceKeepsOneAndTwoAndVoicesUseTheirChannels) {
  Launched l;
  l.launch();
  l.h.advance(300);
  auto& audio = l.h.rt().audio();
  EXPECT_EQ(audio.reserved_channels(), 2);
  EXPECT_GE(audio.find_free_channel(), 3);
  // "f_hello" on channel 30 stops what played there and speaks on it; a
  // free-channel voice never takes 1 or 2.
  EXPECT_EQ(l.app->sounds->play_event_sound("f_hello", false, 30), 30);
  EXPECT_TRUE(audio.is_playing(30));
  EXPECT_FALSE(l.app->sounds->play_event_sound("no_such_event", false, 30));
  auto free_ch = l.app->sounds->play_event_sound("c_hello", true);
  ASSERT_TRUE(free_ch);
  EXPECT_GE(*free_ch, 3);
}

TEST(Overlay, BarsAndOriginAtThreeAspectRatios) {
  struct Case {
    int w, h;
    double origin_x, origin_y;
    size_t bars;
  };
  for (auto c : {Case{1600, 640, -112, 0, 2},     // 2.5 : 1
                 Case{1136, 640, -(568.0 - 480) / 2, 0, 0},  // 16 : 9 (visible 568 x 320)
                 Case{600, 480, 0, -20, 2},       // 5 : 4 (visible 480 x 384)
                 Case{640, 480, 0, -20, 0}}) {    // 4 : 3 (visible 480 x 360)
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    pf::test::Harness h({.width = c.w, .height = c.h});
    App app(h.rt());
    auto bars = install_overlay(app);
    EXPECT_EQ(bars.size(), c.bars);
    EXPECT_NEAR(h.rt().display().screenOriginX(), c.origin_x, 1e-9);
    EXPECT_NEAR(h.rt().display().screenOriginY(), c.origin_y, 1e-9);
    if (c.bars == 2 && c.w == 1600) {
      EXPECT_NEAR(bars[0]->contentBounds().xMax, -112, 1e-9);
      EXPECT_NEAR(bars[1]->contentBounds().xMin, 592, 1e-9);
      EXPECT_NEAR(bars[0]->contentBounds().width(), 48, 1e-9);
    }
    if (c.bars == 2 && c.w == 600) {
      EXPECT_NEAR(bars[0]->contentBounds().yMin, 340, 1e-9);
      EXPECT_NEAR(bars[1]->contentBounds().yMax, -20, 1e-9);
      EXPECT_NEAR(bars[0]->contentBounds().height(), 12, 1e-9);
    }
  }
}

TEST(Shaders, KernelsFollowTheirFormulas) {
  const auto flag = shaders::shader_flag();
  const auto flag_h = shaders::shader_flag_h();
  const auto water = shaders::shader_water();
  EXPECT_EQ(flag.full_name(), "filter.custom.flag_shader");
  EXPECT_TRUE(flag.timeDependent && water.timeDependent);
  // amount 0 leaves the image as it is
  const pf::EffectParams still{0, 1, 1, 0};
  for (double u : {0.0, 0.3, 1.0})
    for (double v : {0.0, 0.7}) {
      auto p = flag.kernel(u, v, 2.5, still);
      EXPECT_DOUBLE_EQ(p.x, u);
      EXPECT_DOUBLE_EQ(p.y, v);
    }
  const pf::EffectParams prm{0.25, 3, 2, 1};
  const double u = 0.4, v = 0.6, t = 1.5;
  const double u2 = u + 0.1 * 0.25 * std::sin(3 * v + (t + 1) * 2);
  auto p = flag.kernel(u, v, t, prm);
  EXPECT_DOUBLE_EQ(p.x, u2);
  EXPECT_DOUBLE_EQ(p.y, v + 0.75 * 0.25 * std::cos(3 * u2 + (t + 1) * 2));
  const double uh = u + 0.75 * 0.25 * std::sin(3 * v + (t + 1) * 2);
  EXPECT_DOUBLE_EQ(flag_h.kernel(u, v, t, prm).y, v + 0.1 * 0.25 * std::cos(3 * uh + (t + 1) * 2));
  // Different offsets wave out of step.
  EXPECT_NE(flag.kernel(u, v, t, {0.25, 1, 1, 0}).x, flag.kernel(u, v, t, {0.25, 1, 1, 5}).x);
  // The water ignores its parameters.
  auto w1 = water.kernel(u, v, t, {0, 1, 1, 0});
  auto w2 = water.kernel(u, v, t, {1, 50, 50, 50});
  EXPECT_DOUBLE_EQ(w1.x, w2.x);
  EXPECT_DOUBLE_EQ(w1.x, u + 0.01 * std::cos(-2 * t + 60 * v) + 0.009 * std::cos(-2.3 * t + 5 * v));
  EXPECT_DOUBLE_EQ(w1.y, v + 0.0025 * std::sin(-3 * t + 30 * u) + 0.00019 * std::sin(-2.7 * t + 7 * u));
}

}  // namespace
}  // namespace duster

namespace duster {
namespace {

// The kit that start-up publishes draws its particles with the real images.
TEST(Startup, ParticlesDrawTheirImages) {
  Launched l;
  l.launch();
  auto& kit = *l.app->Particles;
  pf::ParticleSettings spark;
  spark.images = {"images/particles/car_sparkle_1.png"};
  ASSERT_TRUE(kit.make_particle_type("spark", spark));
  auto emitter = kit.make_emitter("e");
  l.h.rt().display().stage()->insert(emitter);
  emitter->x = 240;
  emitter->y = 160;
  kit.attach("e", "spark", 100, 500);
  kit.start_emitter("e");
  l.h.frames(10);
  ASSERT_GT(kit.live_count(), 0u);
  auto node = kit.particle_node(0);
  ASSERT_TRUE(node);
  EXPECT_TRUE(node->texture);
}

}  // namespace
}  // namespace duster
