// The menu: one press however fast the taps, the fox's press, the sound
// and music switches, the privacy link, the quit question and the reset of
// the game flow.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/app.h"
#include "core/sounds.h"
#include "platform/audio/audio.h"
#include "platform/native/native.h"
#include "platform/storage/storage.h"
#include "platform/runtime/runtime.h"
#include "tests/shell2/game_fixture.h"

namespace duster {
namespace {

// Counts the analytics events by name (and screen).
struct Events {
  explicit Events(pf::Runtime& rt) {
    // Only events sent after construction are counted, so the tests build this after start() to
    // leave out those of the launch. A screen view is stored with its screen, as
    // "screen:game_town", and other events under their plain name.
    rt.bus().add("analytics_event", [this](const pf::Json& e) {
      const std::string name = e.value("log_name", "");
      names.push_back(name == "screen_view" ? "screen:" + e["log_params"].value("screen_name", "") : name);
      return false;
    });
  }
  int count(const std::string& name) const { return int(std::count(names.begin(), names.end(), name)); }
  std::vector<std::string> names;
};

TEST(Menu, TwoQuickTapsOnPlayGiveOnePressAndOneSceneChange) {
  for (const char* what : {"button_start", "logo"}) {
    SCOPED_TRACE(what);
    test::Game g;
    g.start();
    Events ev(g.h.rt());
    auto* m = g.menu();
    ASSERT_TRUE(m);
    const auto& button = *m->items.at(key(what));
    g.tap(button);
    // Three frames later the first press is still under way, so the second tap meets a button that
    // is already pressed.
    g.h.frames(3);
    g.tap(button);
    // Long enough for the press and the scene change. The menu scene is gone afterwards, so m and
    // button must not be used past this point.
    g.h.advance(1500);
    EXPECT_EQ(ev.count("button_touched"), 1);
    EXPECT_EQ(ev.count("screen:game_town"), 1);
    EXPECT_EQ(g.scene(), "game_town");
    EXPECT_EQ(g.scenes().scene("menu"), nullptr);  // removed once hidden
  }
}

TEST(Menu, TheFoxSplashesThenPressesPlay) {
  test::Game g;
  g.start();
  Events ev(g.h.rt());
  auto* m = g.menu();
  // Aims 40 units above the fox's own origin, in the fox's coordinates.
  g.tap(*m->fox, 0, -40);
  EXPECT_TRUE(m->interface->touch_blocked());
  // Meanwhile the toggles take no touch.
  const bool sound = m->button_sound->state;
  g.tap(*m->button_sound);
  EXPECT_EQ(m->button_sound->state, sound);
  // The two waits bracket the change: still the menu after 1400 ms, the town by 2100 ms. A fox
  // that pressed play at once would fail the first check.
  g.h.advance(1400);
  EXPECT_EQ(g.scene(), "menu");
  g.h.advance(700);
  EXPECT_EQ(g.scene(), "game_town");
  // The fox goes through the same press as the play button, and that press is reported once.
  EXPECT_EQ(ev.count("button_touched"), 1);
}

TEST(Menu, TogglesStoreTheSwitchesAfterTheirBounce) {
  test::Game g;
  g.start();
  auto* m = g.menu();
  ASSERT_TRUE(m->button_sound->state);
  g.tap(*m->button_sound);
  // The visible state flips on the tap itself, while the session and the sound switch follow only
  // after the bounce.
  EXPECT_FALSE(m->button_sound->state);
  EXPECT_EQ(g.app->session["sound"], true);  // stored when the bounce ends
  g.h.advance(400);
  EXPECT_EQ(g.app->session["sound"], false);
  EXPECT_FALSE(g.app->sounds->sound_on);
  g.tap(*m->button_music);
  g.h.advance(400);
  EXPECT_EQ(g.app->session["music"], false);
  // Reads the raw file to prove that the switch reached storage and not just memory. A missing
  // file reads as empty text and fails here too.
  EXPECT_NE(g.h.rt().storage().read("session.dat").value_or("").find("\"music\":false"), std::string::npos);
  // The switches still react while a press is under way.
  g.tap(*m->items.at(key("button_start")));
  // Music was switched off above, so this tap turns it back on.
  g.tap(*m->button_music);
  EXPECT_TRUE(m->button_music->state);
}

TEST(Menu, BackKeyAsksToQuit) {
  test::Game g;
  g.start();
  auto& native = g.h.rt().native();
  EXPECT_TRUE(g.h.key("back"));
  ASSERT_EQ(native.alerts().size(), 1u);
  EXPECT_EQ(native.alerts()[0].title, "Confirmation");
  EXPECT_EQ(native.alerts()[0].message, "Do you really want to exit?");
  EXPECT_EQ(native.alerts()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
  // Alert buttons count from 1 in the order listed, so 2 is "No" here and 1 is "Yes".
  native.press_alert_button(2);
  g.h.advance(100);
  EXPECT_FALSE(g.h.rt().quit_requested());
  EXPECT_EQ(g.scene(), "menu");
  // Asking again after "No" shows that a refusal leaves the back key working.
  g.h.key("back");
  native.press_alert_button(1);
  g.h.advance(100);
  EXPECT_TRUE(g.h.rt().quit_requested());
}

TEST(Menu, PrivacyLinkAsksThenOpensThePage) {
  test::Game g;
  g.start();
  auto& native = g.h.rt().native();
  auto* m = g.menu();
  const auto& privacy = *m->items.at(key("privacy"));
  // Ignored during a press.
  g.tap(*m->items.at(key("button_start")));
  // The press has begun but the menu is still up, so the link is there to be tapped and must stay
  // silent.
  g.tap(privacy);
  EXPECT_TRUE(native.alerts().empty());
  g.h.advance(1000);

  // A second game, because the first has left its menu for the town.
  test::Game g2;
  g2.start();
  g2.tap(*g2.menu()->items.at(key("privacy")));
  auto& n2 = g2.h.rt().native();
  ASSERT_EQ(n2.alerts().size(), 1u);  // the gate is off in this store
  EXPECT_EQ(n2.alerts()[0].title, "Confirm");
  // The order is the reverse of the quit question: here 1 refuses and 2 opens the page.
  EXPECT_EQ(n2.alerts()[0].buttons, (std::vector<std::string>{"No", "Yes"}));
  n2.press_alert_button(1);
  EXPECT_TRUE(n2.opened_urls().empty());
  // Refusing must not use up the link, so the same tap asks once more.
  g2.tap(*g2.menu()->items.at(key("privacy")));
  n2.press_alert_button(2);
  ASSERT_EQ(n2.opened_urls().size(), 1u);
  EXPECT_EQ(n2.opened_urls()[0], kPrivacyPolicyUrl);
}

TEST(Menu, EnteringTheMenuStartsTheGameFlowAfresh) {
  test::Game g;
  g.start();
  g.app->session["lastRunDay"] = "01-01-1999";
  g.go("game_town");
  g.close_daily_bonus();
  ASSERT_TRUE(g.app->costumers);
  // Leftovers of a game in progress, planted to see which ones the menu clears. The last room and
  // the remembered mini-games go, while the count of served customers stays.
  g.app->last_room = 3;
  g.app->prev_minigames[3] = {1, 2};
  g.app->costumers_served = 4;
  const auto effect = g.app->sounds->play_sound("doorbell_01", std::nullopt, -1);
  // Without a real channel the later check that the effect has stopped would prove nothing.
  ASSERT_TRUE(effect && *effect > 0);
  g.go("menu");
  // Every sound stops but the music.
  EXPECT_FALSE(g.h.rt().audio().is_playing(*effect));
  // The music channel is looked up by name, as it has to survive the stop that silences the
  // effect.
  EXPECT_TRUE(g.h.rt().audio().is_playing(*g.app->sounds->get_sound_channel("bgMusic")));
  EXPECT_FALSE(g.app->costumers);
  EXPECT_FALSE(g.app->last_room);
  EXPECT_TRUE(g.app->prev_minigames.empty());
  EXPECT_EQ(g.app->costumers_served, 4);
  // The version, the band and, in a store with ads, the more-games slot.
  auto version = std::dynamic_pointer_cast<pf::TextNode>(g.menu()->items.at(key("version")));
  EXPECT_EQ(version->text(), "1.40.p");
  EXPECT_EQ(version->font, "");  // the system font
  EXPECT_EQ(version->fontSize, 8);
  EXPECT_TRUE(g.menu()->items.count(key("crosspromo_bg")));
}

TEST(Menu, SettingsDecideThePrivacyLinkAndTheMoreGamesButton) {
  struct Case {
    const char* name;
    pf::Json settings;
    // What the rebuilt menu should show under these settings.
    bool privacy, more_games;
  };
  const Case cases[] = {
      {"defaults", pf::Json::object(), true, true},
      {"no cross-promotion", {{"hide_crosspromo", true}}, true, false},
      {"no ads", {{"showAds", false}}, true, false},
      {"no privacy button", {{"hide_privacy_button", true}}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Game g;
    g.start();
    // The menu on screen was built before this change, so the trip to the town and back is needed
    // to get one built from the new settings.
    g.app->tovira_settings.update(c.settings);
    g.app->session["lastRunDay"] = "01-01-1999";
    g.go("game_town");
    g.go("menu");
    // Fetched only now, since the menu from the start was removed when the town took over.
    auto* m = g.menu();
    EXPECT_EQ(m->items.count(key("privacy")) > 0, c.privacy);
    EXPECT_EQ(m->items.count(key("crosspromo")) > 0, c.more_games);
    // The band and its text stay in all four cases; only the button on them depends on the
    // settings.
    EXPECT_TRUE(m->items.count(key("crosspromo_bg")) && m->items.count(key("crosspromo_text")));
  }
}

}  // namespace
}  // namespace duster
