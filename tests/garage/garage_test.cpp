// The garage's room view: what each wish shows, the lights, the car colour.
#include <algorithm>

#include "tests/garage/garage_fixture.h"

namespace duster {
namespace {

// Each pass boots the garage afresh with one pair of wishes and compares the lights, stains and
// car with the flags of that pair. The loop ends with reset_app, so the next enter_garage starts
// over.
TEST_F(GarageTest, RoomViewFollowsTheWish) {
  struct Case {
    std::vector<int> wished;
    bool cabinet, tires, car;
  };
  // The pairs are all the ways to pick two of the wishes 1 to 3, so each flag is false in exactly
  // one case: {1, 3} leaves the tires tidy.
  for (const Case& c : std::vector<Case>{{{1, 2}, true, true, false}, {{2, 3}, false, true, true}, {{1, 3}, true, false, true}}) {
    SCOPED_TRACE(std::to_string(c.wished[0]) + "," + std::to_string(c.wished[1]));
    auto& r = enter_garage(c.wished);
    // The light layer lies between the car and the stains.
    EXPECT_EQ(r.index_of(r.layers["light"].get()), r.index_of(r.layers["middle"].get()) + 1);
    EXPECT_EQ(r.index_of(r.layers["stains"].get()), r.index_of(r.layers["light"].get()) + 1);
    // 400 ms falls before the fade starts; the 700 ms that follow bring the clock to 1100, past
    // its end.
    h.advance(400);
    EXPECT_EQ(r.layers["light"]->alpha, 1);
    h.advance(700);
    EXPECT_NEAR(r.layers["light"]->alpha, c.cabinet ? 0 : 1, 1e-9);  // out between 500 and 1000 ms
    EXPECT_EQ(item(r, "stain_1_1") != nullptr, c.cabinet);          // the wires have no tidy look
    // Both looks exist whatever the wish, and only isVisible tells them apart. The assertion stops
    // the test before a null item is dereferenced.
    auto tires = item(r, "stain_2_1"), tidy = item(r, "stain_fixed_2_1");
    ASSERT_TRUE(tires && tidy);
    EXPECT_EQ(tires->isVisible, c.tires);
    EXPECT_EQ(tidy->isVisible, !c.tires);
    auto mud = item(r, "stain_3_1"), shine = item(r, "stain_fixed_3_1");
    ASSERT_TRUE(mud && shine);
    EXPECT_EQ(mud->isVisible, c.car);
    EXPECT_EQ(shine->isVisible, !c.car);
    EXPECT_DOUBLE_EQ(shine->alpha, 0.5);
    // The car's stains ride in the scaled car group, on its origin.
    EXPECT_EQ(mud->parent()->parent(), r.car.get());
    // Content bounds put both items in the same coordinates, so the scale of the car group does
    // not upset the comparison.
    const auto b = mud->contentBounds(), cb = item(r, "car_rgb")->contentBounds();
    EXPECT_NEAR(b.xMin, cb.xMin, 1e-6);
    EXPECT_NEAR(b.yMax, cb.yMax, 1e-6);
    reset_app();
  }
}

TEST_F(GarageTest, TheCarWashCarHasTheRoomsColour) {
  auto& r = enter_garage(std::vector<int>{2, 3});
  const auto& colours = car_colors();
  EXPECT_NE(std::find(colours.begin(), colours.end(), r.car_color), colours.end());
  const auto tint = item(r, "car_rgb")->fill;
  // The fill runs from 0 to 1 and car_color from 0 to 255, so a channel of 51 must show as 0.2.
  EXPECT_NEAR(tint.r, r.car_color[0] / 255.0, 1e-6);
  EXPECT_NEAR(tint.g, r.car_color[1] / 255.0, 1e-6);
  auto& wash = open_game<CarWashMinigame>(3);
  const auto wash_tint = item(wash, "car_rgb")->fill;
  EXPECT_EQ(wash_tint.r, tint.r);
  EXPECT_EQ(wash_tint.g, tint.g);
  EXPECT_EQ(wash_tint.b, tint.b);
}

TEST_F(GarageTest, FrontPiecesSitAtTheVisibleEdgesOrBeyond) {
  auto& r = enter_garage(std::vector<int>{1, 2});
  const auto& e = r.module.screen;
  const auto l = item(r, "front_l")->contentBounds(), rr = item(r, "front_r")->contentBounds();
  // The outer of the two positions wins: a left edge at -20 leaves the piece at -45, one at -60
  // moves it to -60.
  EXPECT_NEAR(l.xMin, std::min(-45.0, e.left), 1e-6);
  EXPECT_NEAR(l.yMax, 340, 1e-6);
  EXPECT_NEAR(rr.xMax, std::max(525.0, e.right), 1e-6);
}

}  // namespace
}  // namespace duster
