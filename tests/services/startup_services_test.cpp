// The services as start-up brings them in through the app's wiring: the
// configuration request after the session, and attribution before the ads.
#include <gtest/gtest.h>

#include "app/wiring.h"
#include "core/startup.h"
#include "services/attribution/lib_singular.h"
#include "services/notifications/lib_notification.h"
#include "platform/native/native.h"
#include "tests/services/services_fixture.h"

namespace duster::test {
namespace {

// The server is the first member and so is destroyed last, after the harness and whatever
// connections it still holds.
struct StartedGame : ::testing::Test {
  MakerServer server{"/c/tovira_rc.php"};
  pf::test::Harness h{[] {
    pf::test::HarnessOptions o;
    o.resource_dir = DUSTER_RESOURCE_DIR;
    return o;
  }()};
  std::unique_ptr<App> app;
  std::unique_ptr<Startup> startup;
  // Only prepares the app. Start-up waits for launch(), so a test can still change settings that
  // start-up will read.
  StartedGame() {
    h.rt().bus().set_recording(true);
    app = std::make_unique<App>(h.rt());
    app->tovira_settings["network_mode"] = "http://";
    app->tovira_settings["remote_config_host"] = server.host();
  }
  // Startup was given the app and the app the harness's runtime, so they are released in that
  // order while the harness still exists.
  ~StartedGame() override {
    startup.reset();
    app.reset();
  }
  void launch() {
    startup = std::make_unique<Startup>(*app, game_startup_hooks(), StartupOptions{false});
    startup->launch();
    h.advance(300);
  }
  size_t config_events() {
    size_t n = 0;
    for (const auto& e : h.rt().bus().recorded()) n += e.value("name", "") == "remote_config_event";
    return n;
  }
};

TEST_F(StartedGame, FetchesTheConfigurationAndStartsAttribution) {
  server.answer(200, R"({"success":1,"xp":"1","fod_int":"30"})");
  launch();
  // step(0) delivers network results without moving the virtual clock, so the request cannot time
  // out while the loop waits.
  for (int i = 0; i < 400 && config_events() == 0; ++i) {
    h.rt().http().wait(25);
    h.rt().step(0);
  }
  // Also rules out a second fetch during start-up.
  ASSERT_EQ(config_events(), 1u);
  EXPECT_EQ(app->tovira_settings["show_crosspromo_icon"], true);
  EXPECT_EQ(app->tovira_settings["fo_delay_interstitial"], 30);
  ASSERT_TRUE(app->lib_singular);
  EXPECT_TRUE(app->lib_singular->initialized);
  EXPECT_TRUE(h.rt().storage().exists(kSingularFile));
  EXPECT_FALSE(h.logged("not part of this build: remote configuration"));
}

TEST_F(StartedGame, DisabledRemoteConfigAsksNothing) {
  // Has to be set before launch(), which is when the request would go out.
  app->tovira_settings["disable_remote_config"] = true;
  launch();
  for (int i = 0; i < 20; ++i) {
    h.rt().http().wait(10);
    h.rt().step(0);
  }
  // Runs past the 30-second request limit, so even a request that got no answer would have
  // reported an error by now.
  h.advance(31000);
  EXPECT_EQ(config_events(), 0u);
  EXPECT_TRUE(server.targets().empty());
}

// Once the menu has appeared it starts the notifications, which schedule
// their series on the next frame.
TEST_F(StartedGame, TheMenuStartsTheNotifications) {
  launch();
  // Together with the 300 in launch() this gives the menu time to appear and one more frame for
  // the scheduling.
  h.advance(1000);
  ASSERT_TRUE(app->lib_notification);
  EXPECT_TRUE(app->lib_notification->initialized());
  EXPECT_EQ(h.rt().native().scheduled_notifications().size(), 10u);
  EXPECT_FALSE(h.logged("notifications: not part of this build"));
}

}  // namespace
}  // namespace duster::test
