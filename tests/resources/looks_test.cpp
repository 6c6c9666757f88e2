// Pictures that must look like what they are, checked on their pixels: the
// trumpet's five valve caps all show above its body, and dirt that the
// child wipes off a wall (cobwebs, plaster cracks) leaves the edges of its
// picture clear, so that no box shows round it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/resources/index.h"
#include "tests/resources/pixels.h"

namespace {

using restest::load_rgba;
using restest::pixel;

TEST(Looks, EveryTrumpetValveCapShowsAboveTheBody) {
  // The valves (42 x 35, behind the body) at their places from the body's
  // centre, as the trumpet lays them out; a cap is the upper 20 points of
  // its picture.
  const std::string dir = "images/attic/trumpet/";
  const int valves[5][2] = {{-206, -18}, {-126, -2}, {-56, -42}, {25, -2}, {93, -27}};
  auto body = load_rgba(restest::res_dir() / (dir + "trumpet_body.png"));
  ASSERT_TRUE(body) << IMG_GetError();
  for (int i = 1; i <= 5; ++i) {
    auto valve = load_rgba(restest::res_dir() / (dir + "trumpet_handle_" + std::to_string(i) + ".png"));
    ASSERT_TRUE(valve) << IMG_GetError();
    const int x0 = int(std::lround(body->w / 2.0 + valves[i - 1][0] - valve->w / 2.0));
    const int y0 = int(std::lround(body->h / 2.0 + valves[i - 1][1] - valve->h / 2.0));
    int cap = 0, shown = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < valve->w; ++x) {
        if (pixel(valve.get(), x, y)[3] <= 128) continue;
        ++cap;
        shown += pixel(body.get(), x0 + x, y0 + y)[3] < 64;
      }
    ASSERT_GT(cap, 0) << "valve " << i;
    EXPECT_GE(double(shown) / cap, 0.85) << "the body hides valve " << i << "'s cap";
  }
}

TEST(Looks, WallDirtLeavesItsPictureEdgesClear) {
  // Each picture with the edges that must hold nothing: a cobweb hangs from
  // the corner or edge named by its painter's corner= and may touch only
  // that; a crack touches none.
  struct Case {
    std::string path;
    std::string clear;  // of "l", "r", "t", "b"
  };
  std::vector<Case> all = {
      {"images/attic/main/web_1_a.png", "rb"},          {"images/attic/main/web_2_a.png", "lb"},
      {"images/attic/main/web_3_a.png", "lrb"},         {"images/attic/main/web_4_a.png", "rb"},
      {"images/attic/main/web_5_a.png", "rt"},          {"images/kitchen/main_kitchen/sweb_1.png", "rb"},
      {"images/kitchen/main_kitchen/sweb_2.png", "lb"},  {"images/kitchen/main_kitchen/sweb_3.png", "rb"},
      {"images/kitchen/main_kitchen/sweb_4.png", "lb"},  {"images/garden/main/garden_dog_web_1_a.png", "rb"},
      {"images/garden/main/garden_dog_web_2_a.png", "lb"}, {"images/garden/doghouse/web_1.png", "rb"},
      {"images/garden/doghouse/web_2.png", "lrb"}};
  for (int n : {1, 2, 3, 5, 6, 7, 8, 9})
    all.push_back({"images/bedroom/cracks_stain_webs/crack_" + std::to_string(n) + ".png", "lrtb"});
  for (auto& c : all) {
    auto pic = load_rgba(restest::res_dir() / c.path);
    ASSERT_TRUE(pic) << c.path << ": " << IMG_GetError();
    for (char edge : c.clear) {
      int most = 0;
      const int n = (edge == 'l' || edge == 'r') ? pic->h : pic->w;
      for (int k = 0; k < n; ++k) {
        const int x = edge == 'l' ? 0 : edge == 'r' ? pic->w - 1 : k;
        const int y = edge == 't' ? 0 : edge == 'b' ? pic->h - 1 : k;
        most = std::max<int>(most, pixel(pic.get(), x, y)[3]);
      }
      EXPECT_LE(most, 8) << c.path << ": something shows on its edge " << edge;
    }
  }
}

}  // namespace
