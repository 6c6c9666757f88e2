// AdMob's debug test panel, tapped as a developer would, and its
// ad-inspector button.
#include "lib_ads/providers/test_panel.h"
#include "platform/display/display.h"
#include "platform/widget/button.h"
#include "tests/lib_ads_adapters/adapter_fixture.h"

namespace duster::test {
namespace {

using J = pf::Json;

class PanelTest : public AdapterTest {
 public:
  // Has to return void, as `ASSERT_TRUE` leaves the function with a bare return. Call it after
  // `boot`, and before `test()` when the panel should have ad units.
  void supply_test_params() {
    const J all = {{"play",
                    {{"admob",
                      {{"interstitial_params", {{"pid", "int-test"}, {"sid", "app-test"}}},
                       {"banner_params", {{"pid", "banner-test"}}},
                       {"rewarded_video_params", {{"pid", "rv-test"}}}}}}}};
    ASSERT_TRUE(rt.storage().write(kTestSettingsFile, all.dump()));
  }
  // The panel's buttons as "label@y".
  static std::vector<std::string> layout(const pf::GroupPtr& panel) {
    // Whole numbers are enough for this panel, whose rows are at whole y values; the cast drops
    // any fraction.
    std::vector<std::string> out;
    for (const auto& c : panel->children())
      if (auto b = std::dynamic_pointer_cast<pf::ImageButton>(c))
        out.push_back(PanelBuilder::label_of(*b) + "@" + std::to_string(static_cast<int>(b->y)));
    return out;
  }
};

TEST_F(PanelTest, AdmobPanelLaysOutItsButtonsInGroups) {
  boot();
  supply_test_params();
  // No plugin is installed here, and the panel is built all the same.
  auto panel = make_admob().test(10, 20);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->x, 10);
  EXPECT_EQ(panel->y, 20);
  // The y values do not include the panel's own 20. Rows are 25 apart within a group and 50
  // between groups, so a row added or removed moves all rows below it, along with the tap
  // positions in the tests that follow.
  EXPECT_EQ(layout(panel),
            (std::vector<std::string>{
                "Init@15", "Show banner top@65", "Show banner bot@90", "Show banner (BANNER)@115",
                "Show banner (LARGE_BANNER)@140", "Show banner (MEDIUM_RECTANGLE)@165", "Show banner (FULL_BANNER)@190",
                "Show banner (LEADERBOARD)@215", "Show banner (SMART_BANNER)@240", "Show banner (CUSTOM)@265",
                "Show banner (FLUID)@290", "Show banner (CALCULATED)@315", "Hide banner@365", "Destroy banner@390",
                "Banner info@415", "Banner sticker: ON@440", "Load interstitial@490", "Show interstitial@515",
                "Interstitial ready@540", "Load Rewarded@590", "Show Rewarded@615", "Rewarded Ready@640",
                "Set Test Devices@690", "List Test Devices@715", "Clear Test Devices@740", "Ad Inspector@790"}));
}

TEST_F(PanelTest, AdmobPanelButtonsDriveTheModule) {
  boot();
  supply_test_params();
  install_admob();
  auto& a = make_admob();
  // Shifted up so that the rows from y 265 to 440 lie on the screen.
  auto panel = a.test(0, -250);
  ASSERT_NE(panel, nullptr);
  h.tap(75, 15);  // "Show banner (CUSTOM)"
  // "CUSTOM" destroys the old banner and loads the new one within the same tap, where ironSource's
  // panel waits before it loads.
  ASSERT_EQ(sdk->calls().size(), 3u);
  EXPECT_EQ(sdk->calls()[1].operation, "destroy_banner");
  EXPECT_EQ(sdk->calls()[2].operation, "load_banner");
  const J args = sdk->calls()[2].args;
  EXPECT_EQ(args[0], "banner-test");
  EXPECT_EQ(args[6], "CUSTOM");
  EXPECT_EQ(args[7], 300);
  EXPECT_EQ(args[8], 40);

  clear();
  h.tap(75, 190);  // "Banner sticker: ON" twice
  h.tap(75, 190);
  EXPECT_TRUE(a.auto_banner_sticker);
  // The sticker starts on, so the first tap sends false and the second true. Each tap makes both
  // calls, and the button at index 15 is relabelled in place.
  EXPECT_EQ(calls("set_auto_banner_sticker"), (std::vector<J>{J::array({false, 2}), J::array({true, 2})}));
  EXPECT_EQ(calls("show_banner_sticker"), (std::vector<J>{J::array({false}), J::array({true})}));
  EXPECT_EQ(layout(panel)[15], "Banner sticker: ON@440");

  clear();
  h.tap(75, 165);  // "Banner info": this plugin gives none
  ASSERT_EQ(events("info_event").size(), 1u);
  EXPECT_EQ(events("info_event")[0]["info"], "library not available");
}

TEST_F(PanelTest, AdmobPanelTestsInterstitialsWithoutTheWaterfall) {
  boot();
  supply_test_params();
  install_admob();
  auto& a = make_admob();
  auto panel = a.test(0, -480);  // "Load interstitial" at 10, "Show" at 35, "Init" above
  // Moved up by 480, the "Init" row lies at -465 and cannot be tapped, so the module is started
  // directly.
  a.do_init({{"sid", "app-test"}});
  h.tap(75, 10);
  h.frames(1);
  h.tap(75, 35);
  h.advance(300);
  std::vector<std::string> seen;
  for (const auto& r : results()) seen.push_back(r["action"].get<std::string>());
  EXPECT_EQ(seen, (std::vector<std::string>{"preload", "displayed", "closed"}));
  EXPECT_EQ(calls("load_interstitial"), (std::vector<J>{J::array({"int-test"})}));
  h.tap(75, 60);
  // The loaded ad has been shown and closed by now, so the row at 540, tapped at 60, reports that
  // none is ready.
  EXPECT_TRUE(h.logged("Interstitial ready: false"));
}

TEST_F(PanelTest, NoPanelWithoutTestParametersAndEmptyParametersWithoutAnEntry) {
  boot();
  install_admob();
  auto& a = make_admob();
  EXPECT_EQ(a.test(), nullptr);
  // The file now exists but has an entry only for another store. That is enough for a panel, built
  // with empty parameters; without the file there was none.
  ASSERT_TRUE(rt.storage().write(kTestSettingsFile, J{{"itunes", {{"admob", J::object()}}}}.dump()));
  auto panel = a.test(0, -300);
  ASSERT_NE(panel, nullptr);
  // The row at 490 is at 190 after the shift by 300.
  h.tap(75, 190);  // "Load interstitial" with no ad unit: nothing asked
  EXPECT_TRUE(calls("load_interstitial").empty());
}

TEST_F(PanelTest, AdInspectorButtonOnlyInDebugBuildsOrForced) {
  boot("play", J::object(), false);
  install_admob();
  auto& a = make_admob();
  // The third argument of `boot` turned debug off, so without the force flag no button is made.
  EXPECT_EQ(generate_ad_inspector_button(a, J::object()), nullptr);
  auto group = rt.display().new_group();
  // The last argument forces the button. It goes into the given group at x 100, y 50, where the
  // tap hits it.
  auto b = generate_ad_inspector_button(a, {{"x", 100}, {"y", 50}}, group.get(), true);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->parent(), group.get());
  h.tap(100, 50);
  EXPECT_EQ(calls("open_ad_inspector").size(), 1u);

  boot("play", {{"native_plugins_enabled", false}}, true);
  auto& c = make_admob();
  // In a debug build no force is needed. The button is made even without a plugin, and the tap
  // then only logs.
  auto d = generate_ad_inspector_button(c, J::object());
  ASSERT_NE(d, nullptr);
  d->x = 200, d->y = 200;
  h.tap(200, 200);
  EXPECT_TRUE(h.logged("ad inspector not available"));
  // No group was given to hold this button, so the test takes it off the display itself.
  d->removeSelf();
}

}  // namespace
}  // namespace duster::test
