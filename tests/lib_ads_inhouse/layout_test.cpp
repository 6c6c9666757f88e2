// The in-house creative view built from fixture templates: bands, placement,
// z order, effects and properties through their lists, the wobble, the
// rating widget, touches, the parental gate and the back key.
#include <gtest/gtest.h>

#include <cmath>

#include "core/parental_gate.h"
#include "lib_ads/providers/tovira/creative_view.h"
#include "platform/display/display.h"
#include "platform/display/effect_catalog.h"
#include "platform/display/look.h"
#include "platform/display/texture.h"
#include "platform/widget/bitmap_text.h"
#include "tests/lib_ads_inhouse/inhouse_fixture.h"

namespace duster::test {
namespace {

using tovira::Band;
using tovira::CreativeView;
using tovira::layout_bands;

std::string bands_text(const std::vector<Band>& bands, bool portrait) {
  std::string s;
  for (const Band& b : bands)
    s += (s.empty() ? "" : " ") + pf::number_text(portrait ? b.y_min : b.x_min) + ".." +
         pf::number_text(portrait ? b.y_max : b.x_max);
  return s;
}

TEST(InhouseLayout, BandsFromBlocks) {
  struct Case {
    const char* layout;
    double W, H;
    bool portrait;
    const char* bands;
  } cases[] = {
      {R"({"blocks": [{"h": 100}, {"h": 0}]})", 480, 360, true, "-180..-80 -80..180"},
      {R"({"type": "landscape", "blocks": [{"w": 200}, {"w": 0}, {"w": 50}]})", 640, 320, false,
       "-320..-120 -120..320"},
      // Past the far edge: the band that reaches it is cut there, and ends the list.
      {R"({"blocks": [{"h": 200}, {"h": 200}, {"h": 10}]})", 480, 320, true, "-160..40 40..160"},
      // Non-numeric and negative sizes are rest bands; numeric texts count.
      {R"({"blocks": [{"h": "60"}, {"h": -5}, {"h": 30}]})", 480, 320, true, "-160..-100 -100..160"},
      {R"({"blocks": []})", 480, 320, true, "-160..160"},
      {R"({"type": "diagonal", "blocks": [{"h": 100}]})", 480, 320, true, ""},
  };
  for (const Case& c : cases) {
    auto layout = *pf::parse_json(c.layout);
    auto bands = layout_bands(layout, c.W, c.H);
    EXPECT_EQ(bands_text(bands, c.portrait), c.bands) << c.layout;
    for (const Band& b : bands) {
      // A band bounds one axis only.
      if (c.portrait) {
        EXPECT_EQ(b.x_max - b.x_min, c.W);
      } else {
        EXPECT_EQ(b.y_max - b.y_min, c.H);
      }
    }
  }
}

TEST(InhouseLayout, StarsAndCounts) {
  using A = std::array<int, 5>;
  EXPECT_EQ(tovira::star_frames(4.36), (A{11, 11, 11, 11, 5}));
  EXPECT_EQ(tovira::star_frames(5.3), (A{11, 11, 11, 11, 11}));
  EXPECT_EQ(tovira::star_frames(-2), (A{1, 1, 1, 1, 1}));
  EXPECT_EQ(tovira::star_frames(2.05), (A{11, 11, 2, 1, 1}));  // halves round up
  EXPECT_EQ(tovira::grouped_count(12000), "12 000");
  EXPECT_EQ(tovira::grouped_count(1000000), "1 000 000");
  EXPECT_EQ(tovira::grouped_count(999), "999");
  EXPECT_EQ(tovira::grouped_count(-12345.5), "-12 345.5");
}

TEST(InhouseFonts, AMissingBoldFontFallsBackToABoldFace) {
  // The rating count's text when its bitmap font is missing is bold.
  pf::test::Harness h;
  auto& d = h.rt().display();
  auto regular = d.new_text(nullptr, "Hello Dusterlings 12 000", "NoSuchFont", 20);
  auto bold = d.new_text(nullptr, "Hello Dusterlings 12 000", "NoSuchFont-Bold", 20);
  EXPECT_GT(bold->width(), regular->width() + 5);
  EXPECT_TRUE(h.logged("font not found: NoSuchFont-Bold (using DejaVu Sans Bold)"));
}

class InhouseView : public ::testing::Test {
 public:
  InhouseView() {
    for (const char* f : {"icon.png", "banner.png", "button.png"}) a.cache_image(f);
  }
  std::shared_ptr<CreativeView> build(pf::Json tpl = fixture_json("layout_basic.json"),
                                      pf::Json creative = fixture_json("creative_basic.json")) {
    auto v = tovira::new_creative_view(*a.app, {.assets_data = creative, .template_data = tpl, .suffix = ""});
    if (v) v->on_close = [this](bool clicked) { closes.push_back(clicked); };
    return v;
  }
  pf::Node& item(CreativeView& v, int64_t rank) { return *v.items.at(Key{rank}); }
  static pf::Bounds bounds(const pf::Node& n) { return n.bounds_through(n.local_transform()); }

  InhouseApp a;
  std::vector<bool> closes;
};

TEST_F(InhouseView, PlacesItemsOfTheFixtureTemplate) {
  auto v = build();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->measures.W, 480);
  EXPECT_EQ(v->measures.H, 320);
  EXPECT_EQ(v->width(), 482);
  EXPECT_EQ(v->action_url, "https://store.test/app/puddle_pals");
  // Ranks in z order, equal z by key; controls and items without an object
  // take none: bg, glow, anchored, centre, fix, icon, odd_effect, tag,
  // rating, button, close.
  ASSERT_EQ(v->items.size(), 11u);
  for (int64_t r = 1; r <= 11; ++r) EXPECT_EQ(fields(item(*v, r)).params["idx"], r);

  // Band 1 is -160..-80, band 2 -80..160 (blocks of 80 and the rest).
  auto& icon = item(*v, 6);  // aligned at 0 in the free space: left edge on the band's
  EXPECT_DOUBLE_EQ(bounds(icon).xMin, -240);
  EXPECT_DOUBLE_EQ(icon.y, -120);
  auto& centre = item(*v, 4);  // relative, no alignment: the screen's centre
  EXPECT_EQ(centre.x, 0);
  EXPECT_EQ(centre.y, 0);
  auto& button = item(*v, 10);  // aligned at 1: right and bottom edges on the band's
  EXPECT_DOUBLE_EQ(bounds(button).xMax, 240);
  EXPECT_DOUBLE_EQ(bounds(button).yMax, 160);
  auto& rating = item(*v, 9);  // a widget always aligns: its centre at (0.5, 0) of band 2
  EXPECT_NEAR((bounds(rating).xMin + bounds(rating).xMax) / 2, 0, 1e-9);
  EXPECT_NEAR((bounds(rating).yMin + bounds(rating).yMax) / 2, -80, 1e-9);
  auto& anchored = item(*v, 3);
  EXPECT_DOUBLE_EQ(bounds(anchored).xMin, -100);
  EXPECT_DOUBLE_EQ(bounds(anchored).yMax, 50);
  auto& fix = item(*v, 5);  // stuck out 30 on the right
  EXPECT_DOUBLE_EQ(fix.x, 190);
  auto& close = item(*v, 11);
  EXPECT_EQ(close.parent(), v->layers.at("front").get());
  EXPECT_EQ(close.x, 225);

  // A group's item is placed fixed; the control then moved the group.
  auto& tag = item(*v, 8);
  auto g1 = v->groups.at("g1");
  EXPECT_EQ(tag.parent(), g1.get());
  EXPECT_EQ(tag.x, 5);
  EXPECT_EQ(g1->parent(), v->layers.at("main").get());
  EXPECT_EQ(g1->x, -50);
  EXPECT_EQ(g1->y, 0);

  // Drawing order follows the ranks inside a layer.
  auto& main = *v->layers.at("main");
  EXPECT_LT(main.index_of(&anchored), main.index_of(&icon));
  EXPECT_LT(main.index_of(&icon), main.index_of(&button));
  EXPECT_LT(v->index_of(v->layers.at("back").get()), v->index_of(&main));
  EXPECT_LT(v->index_of(&main), v->index_of(v->layers.at("front").get()));
}

TEST_F(InhouseView, EffectsAndPropertiesPassOnlyThroughTheirLists) {
  auto v = build();
  ASSERT_TRUE(v);
  auto& glow = item(*v, 2);
  ASSERT_TRUE(glow.look);
  EXPECT_EQ(glow.look->blur, 24);
  auto& fix = item(*v, 5);
  ASSERT_TRUE(fix.look && fix.look->effect);
  EXPECT_EQ(fix.look->effect->name, "filter.custom.water_shader");
  EXPECT_EQ(fix.look->effect->params[0], 0.5);  // amount
  EXPECT_TRUE(a.h.logged("has no parameter \"bogus\""));
  auto& odd = item(*v, 7);
  EXPECT_TRUE(!odd.look || !odd.look->effect);
  EXPECT_TRUE(a.h.logged("\"filter.unknown\" is not one this platform offers"));
  auto& anchored = item(*v, 3);
  EXPECT_EQ(anchored.alpha, 0.5);
  EXPECT_EQ(anchored.fill.g, 1);
  EXPECT_EQ(anchored.fill.r, 0);
  EXPECT_FALSE(anchored.removed());
  EXPECT_TRUE(a.h.logged("custom_params \"removeSelf\" is not a property a template may set"));
  // The asset whose address ends in ".." never reaches a path.
  EXPECT_TRUE(a.h.logged("image of asset \"hostile\" has no plain file name"));

  // A nested record of parameters goes by its path; unknown paths are refused.
  auto tpl = *pf::parse_json(R"({"layout": {"items": {"r": {"type": "rect", "w": 10, "h": 10,
      "effect": {"name": "filter.blur", "params": {"size": 7, "deep": {"size": 99}}}}}}})");
  auto w = build(tpl);
  ASSERT_TRUE(w);
  EXPECT_EQ(item(*w, 1).look->blur, 7);
  EXPECT_TRUE(a.h.logged("has no parameter \"deep.size\""));
}

TEST_F(InhouseView, EqualZGoesByKeyAndTextZCounts) {
  auto tpl = *pf::parse_json(R"({"layout": {"items": {
      "b": {"type": "rect", "z": 2, "w": 2}, "a": {"type": "rect", "z": 2, "w": 1},
      "c": {"type": "rect", "z": "1", "w": 3}, "d": {"type": "rect", "w": 4},
      "e": {"type": "rect", "z": "top", "w": 5}, "f": {"type": "rect", "z": "0.5", "w": 6}}}})");
  auto v = build(tpl);
  ASSERT_TRUE(v);
  std::vector<double> widths;
  for (int64_t r = 1; r <= 6; ++r) widths.push_back(item(*v, r).width());
  EXPECT_EQ(widths, (std::vector<double>{6, 3, 4, 5, 1, 2}));
  // A list keeps its order for equal z.
  auto list = *pf::parse_json(R"({"layout": {"items": [
      {"type": "rect", "w": 3}, {"type": "rect", "w": 1, "z": 0}, {"type": "rect", "w": 2}]}})");
  v = build(list);
  EXPECT_EQ(item(*v, 1).width(), 1);
  EXPECT_EQ(item(*v, 2).width(), 3);
  EXPECT_EQ(item(*v, 3).width(), 2);
}

TEST_F(InhouseView, ValuesThatCostTimeAreBoundedWithADebugLine) {
  // A blur of 2000, by the item's own key and through the effect: both at
  // the largest blur content may ask for.
  auto tpl = *pf::parse_json(R"({"layout": {"items": {
      "a": {"type": "rect", "w": 320, "h": 200, "blur": 2000},
      "b": {"type": "rect", "z": 2, "w": 10, "h": 10, "effect": {"name": "filter.blur", "params": {"size": 5000}}},
      "c": {"type": "control", "z": 3, "object": "items", "object_id": 1e300}}}})");
  auto v = build(tpl);
  ASSERT_TRUE(v);
  EXPECT_EQ(item(*v, 1).look->blur, pf::kMaxContentBlur);
  EXPECT_EQ(item(*v, 2).look->blur, pf::kMaxContentBlur);
  EXPECT_TRUE(a.h.logged("blur 2000 is larger than content may ask: drawn at 128"));
  EXPECT_TRUE(a.h.logged("blur 5000 is larger than content may ask: drawn at 128"));
  EXPECT_EQ(v->items.size(), 2u);  // the control names no rank

  // A layout of 100 blurred items: the first 64 are built, 8 of them blurred.
  pf::Json many = pf::Json::array();
  for (int i = 0; i < 100; ++i) many.push_back({{"type", "rect"}, {"w", 10}, {"h", 10}, {"z", i}, {"blur", 8}});
  v = build({{"layout", {{"items", many}}}});
  ASSERT_TRUE(v);
  ASSERT_EQ(v->items.size(), 64u);
  EXPECT_EQ(item(*v, 64).width(), 10);
  int blurred = 0;
  for (const auto& [rank, node] : v->items) blurred += node->look && node->look->blur > 0;
  EXPECT_EQ(blurred, 8);
  EXPECT_TRUE(a.h.logged("layout of 100 items: the first 64 in drawing order are built"));
  EXPECT_TRUE(a.h.logged("more than 8 blurred fills: this one is drawn sharp"));

  // Nothing is drawn larger than twice the screen's longer side (480 here),
  // however the size comes about; a size past any number is not drawn.
  v = build(*pf::parse_json(R"({"layout": {"items": {
      "a": {"asset": "icon", "w": 4000, "h": 2000},
      "b": {"type": "rect", "z": 2, "w": 100, "h": 100, "blur": 128,
            "custom_params": {"xScale": 40, "yScale": 40, "rotation": 30}},
      "c": {"type": "rect", "z": 3, "w": 1e308, "h": 10, "custom_params": {"xScale": 10}},
      "d": {"type": "rect", "z": 4, "w": 900, "h": 900}}}})"));
  ASSERT_TRUE(v);
  EXPECT_DOUBLE_EQ(bounds(item(*v, 1)).width(), 960);
  EXPECT_DOUBLE_EQ(bounds(item(*v, 1)).height(), 480);
  const pf::Bounds turned = bounds(item(*v, 2));
  EXPECT_DOUBLE_EQ(std::max(turned.width(), turned.height()), 960);
  EXPECT_FALSE(item(*v, 3).isVisible);
  EXPECT_DOUBLE_EQ(bounds(item(*v, 4)).width(), 900);  // within the bound: as the layout says
  EXPECT_TRUE(a.h.logged("an object of the layout drawn 4000 points wide: scaled down to 960"));
  EXPECT_TRUE(a.h.logged("an object of the layout is too large to draw: hidden"));
}

TEST_F(InhouseView, NoLayoutOrNoAssetsGivesNoView) {
  EXPECT_FALSE(build(pf::Json::object()));
  EXPECT_FALSE(build(fixture_json("layout_basic.json"), {{"assets", "x"}}));
  EXPECT_TRUE(build(fixture_json("layout_basic.json"), {{"assets", pf::Json::object()}}));
}

TEST_F(InhouseView, OnlyANumericAnimateOneWobbles) {
  auto v = build();
  ASSERT_TRUE(v);
  auto& button = item(*v, 10);
  auto& banner = item(*v, 4);  // the "banner" entry says animate "1"
  a.h.advance(375);
  const auto c = pf::corners_of(button);
  // Half way out: f = 0.03 of 120 x 40 on a 480 wide screen, half of it.
  EXPECT_NEAR(c.x1, -1.8, 0.15);
  EXPECT_NEAR(c.y1, -0.6, 0.05);
  EXPECT_NEAR(c.x3, 1.8, 0.15);
  EXPECT_NEAR(c.y2, 0.6, 0.05);
  EXPECT_TRUE(!banner.look || !banner.look->corners.any());
  // Out to (1 + 2f) and back within 1500 ms, ending each half exactly.
  double widest = 0, back = -1;
  for (int i = 0; i < 95; ++i) {
    a.h.frames(1);
    widest = std::min(widest, pf::corners_of(button).x1);
    if (widest < -3.5) back = std::max(back, pf::corners_of(button).x1);
  }
  EXPECT_NEAR(widest, -3.6, 1e-9);
  EXPECT_NEAR(back, 0, 1e-9);
  a.h.advance(375);
  EXPECT_LT(pf::corners_of(button).x1, -1);  // and again
}

TEST_F(InhouseView, RatingWidgetWithDefaults) {
  pf::Json p = {{"rating_value", 4.36}, {"users_value", 12000}, {"rating_show", 0}, {"users_show", true}};
  auto w = tovira::new_rating_widget(*a.app, p, nullptr);
  const double centres[] = {-89.94, -75.97, -62.0, -48.03, -34.06};
  for (int i = 1; i <= 5; ++i) {
    auto star = w->items.at(Key{"star_" + std::to_string(i)});
    EXPECT_NEAR(star->x, centres[i - 1], 0.005) << i;
    EXPECT_NEAR(star->y, -5.56, 1e-9);
    EXPECT_NEAR(star->width() * star->xScale, 13.9, 1e-9);
  }
  auto icon = w->items.at(Key{"users_icon"});
  EXPECT_DOUBLE_EQ(icon->x, -21.5);
  auto cnt = std::dynamic_pointer_cast<pf::BitmapText>(w->items.at(Key{"users_cnt"}));
  ASSERT_TRUE(cnt);
  EXPECT_EQ(cnt->text(), "12 000");
  EXPECT_DOUBLE_EQ(cnt->x, -7.5);
  EXPECT_DOUBLE_EQ(cnt->y, 3);

  auto hidden = tovira::new_rating_widget(*a.app, {{"rating_value", "x"}, {"users_value", 5}, {"rating_show", 1},
                                                   {"users_show", false}}, nullptr);
  EXPECT_TRUE(hidden->items.empty());
}

TEST_F(InhouseView, BackKeyWaitsOneSecondThenClosesWithoutClick) {
  auto v = build();
  ASSERT_TRUE(v);
  EXPECT_TRUE(a.h.key("back"));  // swallowed: the game does not hear it
  EXPECT_TRUE(a.h.key("x"));
  EXPECT_TRUE(closes.empty());
  a.h.advance(1000);
  EXPECT_TRUE(v->back_button_enabled);
  EXPECT_FALSE(a.h.key("x"));  // other keys pass on now
  EXPECT_TRUE(a.h.key("back"));
  EXPECT_EQ(closes, std::vector<bool>{false});
  EXPECT_TRUE(v->removed());
  EXPECT_FALSE(a.h.key("back"));  // the listener went with the view
}

TEST_F(InhouseView, CloseTouchEndsOnReleaseAlsoWhenCancelled) {
  auto v = build();
  ASSERT_TRUE(v);
  v->x = 240, v->y = 160;
  auto& input = a.h.rt().input();
  input.touch("began", 240 + 225, 160 - 145);
  input.touch("moved", 10, 10);  // moves do nothing, wherever they go
  EXPECT_TRUE(closes.empty());
  input.touch("cancelled", 10, 10);
  EXPECT_EQ(closes, std::vector<bool>{false});
  // A touch that only ends on the close area closes nothing.
  auto w = build();
  w->x = 240, w->y = 160;
  input.touch("began", 20, 300);
  input.touch("ended", 240 + 225, 160 - 145);
  EXPECT_EQ(closes.size(), 1u);
}

// The action is a button's press: only a touch released on it counts (the
// gate is off here, so a counted one opens the address at once); an address
// the system refuses closes the ad without a click.
TEST_F(InhouseView, ActionFiresOnlyOnAReleaseOnItAndNeverForARefusedAddress) {
  auto& input = a.h.rt().input();
  auto v = build();
  v->x = 240, v->y = 160;
  input.touch("began", 240 + 180, 160 + 140);
  input.touch("cancelled", 240 + 180, 160 + 140);
  input.touch("began", 240 + 180, 160 + 140);
  input.touch("moved", 100, 60);
  input.touch("ended", 100, 60);  // a drag that began on the button and ended elsewhere
  a.h.advance(100);
  EXPECT_TRUE(closes.empty());
  EXPECT_TRUE(a.h.rt().native().opened_urls().empty());
  a.h.tap(240 + 180, 160 + 140);
  EXPECT_EQ(closes, std::vector<bool>{true});

  pf::Json creative = fixture_json("creative_basic.json");
  creative["url"] = "javascript:alert(1)";
  auto w = build(fixture_json("layout_basic.json"), creative);
  w->x = 240, w->y = 160;
  a.h.tap(240 + 180, 160 + 140);
  EXPECT_EQ(closes, (std::vector<bool>{true, false}));
  EXPECT_EQ(a.h.rt().native().opened_urls().size(), 1u);
}

TEST_F(InhouseView, ActionOpensTheAddressOnlyThroughTheGate) {
  a.app->tovira_settings["parental_gate"] = true;
  a.app->parental_gate = std::make_unique<ParentalGate>(*a.app);
  auto v = build();
  ASSERT_TRUE(v);
  v->x = 240, v->y = 160;
  a.h.tap(240 + 180, 160 + 140);  // the action button
  auto gate = a.app->parental_gate->open_dialog();
  ASSERT_TRUE(gate);
  gate->press_cancel();
  a.h.advance(1500);
  EXPECT_TRUE(closes.empty());  // a cancelled gate leaves the ad up
  EXPECT_FALSE(v->removed());
  EXPECT_TRUE(a.h.rt().native().opened_urls().empty());

  a.h.tap(240 + 180, 160 + 140);
  gate = a.app->parental_gate->open_dialog();
  ASSERT_TRUE(gate);
  for (char c : std::to_string(gate->n)) gate->press_key(std::string(1, c));
  gate->press_continue();
  a.h.advance(1100);
  EXPECT_EQ(closes, std::vector<bool>{true});
  EXPECT_EQ(a.h.rt().native().opened_urls(), std::vector<std::string>{"https://store.test/app/puddle_pals"});
  EXPECT_FALSE(a.app->KEY_EVENT_BLOCKED);
}

TEST_F(InhouseView, OffScreenPictureOfTheFixtureCreative) {
  InhouseApp shot({.offscreen = true});
  shot.cache_image("icon.png", "cross_v3/bakery_buddies.png");
  shot.cache_image("banner.png", "cross_icon/xp_download_now_red.png");
  shot.cache_image("button.png", "cross_icon/xp_download_now_red.png");
  auto v = tovira::new_creative_view(*shot.app, {.assets_data = fixture_json("creative_basic.json"),
                                                 .template_data = fixture_json("layout_basic.json")});
  ASSERT_TRUE(v);
  v->x = 240, v->y = 160;
  shot.h.advance(400);
  const std::string file = (shot.h.documents() / "creative.png").string();
  ASSERT_TRUE(shot.h.screenshot(file));
  std::string error;
  auto t = pf::Texture::load(file, error);
  ASSERT_TRUE(t) << error;
  auto px = [&](double cx, double cy) { return t->pixel(int(cx * 2), int(cy * 2)); };
  // The backdrop colour in the middle of nowhere, the red close square.
  EXPECT_NEAR(px(400, 120).b, 0.45 * 255, 3);
  EXPECT_GT(px(465, 15).r, 200);
  EXPECT_LT(px(465, 15).g, 60);
  // The blurred glow: full inside, fading across its edge.
  const auto inner = px(220, 220), edge = px(240 - 60 - 100, 160 + 40);
  EXPECT_GT(inner.r, 240);
  EXPECT_GT(edge.r, px(240 - 60 - 100 - 14, 160 + 40).r + 20);
  EXPECT_LT(edge.r, inner.r - 20);
}

}  // namespace
}  // namespace duster::test
