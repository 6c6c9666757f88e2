// The attic room: which webs go into the cobweb doodle, the duster stage and
// the signs that follow it.
#include "tests/attic/attic_fixture.h"

namespace duster {
namespace {

TEST_F(AtticTest, TheWishedMiniGamesGiveTheDoodleItsWebs) {
  struct Case {
    std::optional<std::vector<int>> wished;
    std::vector<int> areas;
  };
  for (const auto& c : {Case{std::vector<int>{1, 3}, {1, 3}}, Case{std::nullopt, {1, 2}}, Case{std::vector<int>{2, 3}, {2, 3}}}) {
    enter_attic(c.wished);
    auto& a = attic();
    auto d = cobwebs();
    ASSERT_TRUE(d);
    // Every made web is hidden and drawn into the doodle; wall stains stay.
    std::vector<std::string> in_doodle;
    for (const auto& img : d->drawn_images) in_doodle.push_back(img.image);
    for (int i = 1; i <= 3; ++i) {
      const bool on = std::count(c.areas.begin(), c.areas.end(), i) > 0;
      EXPECT_EQ(item(a, "touch_" + std::to_string(i)) != nullptr, on) << i;
      if (auto sign = item(a, "sign_" + std::to_string(i))) {
        EXPECT_FALSE(sign->isVisible);
      }
      for (int j = 1; j <= 6; ++j) {
        auto stain = item(a, "stain_" + std::to_string(i) + "_" + std::to_string(j));
        if (!stain) continue;
        const bool wall = i == 2 && j <= 4;
        EXPECT_EQ(stain->isVisible, wall) << i << "_" << j;
      }
    }
    for (const auto& name : in_doodle) EXPECT_EQ(name.rfind("web_", 0), 0u) << name;
    if (c.areas == std::vector<int>{1, 3}) {
      EXPECT_EQ(std::count(in_doodle.begin(), in_doodle.end(), "web_5_a"), 1);
      EXPECT_GE(in_doodle.size(), 2u);
      EXPECT_FALSE(item(a, "touch_2"));
    }
    EXPECT_GT(d->dirt_cells, 0);
    EXPECT_FALSE(a.check_finished());
    reset_app();
  }
}

TEST_F(AtticTest, TheDusterStageEndsOnlyOnAReleaseAtFullProgress) {
  enter_attic(std::vector<int>{1, 3});
  h.advance(1500);
  auto& a = attic();
  auto& t = *a.mistletoe;
  const auto e = screen_edges(*app);
  EXPECT_DOUBLE_EQ(t.x, e.right - 55);  // slid in
  // Half the webs, let go: back to the first pick-up point, signs hidden.
  dust(true, 0.5);
  const double home_x = *t.original_x, home_y = *t.original_y;
  h.advance(600);
  EXPECT_DOUBLE_EQ(t.x, home_x);
  EXPECT_DOUBLE_EQ(t.y, home_y);
  EXPECT_DOUBLE_EQ(t.rotation, 0);
  h.advance(600);
  EXPECT_DOUBLE_EQ(t.rotation, 0);  // no rocking any more
  EXPECT_FALSE(item(a, "sign_1")->isVisible);
  EXPECT_LE(playing("duster_clean"), 1);
  // Everything, still held: nothing yet.
  dust(false);
  EXPECT_GE(cobwebs()->progress, 1);
  h.advance(500);
  EXPECT_TRUE(cobwebs());
  EXPECT_FALSE(t.done);
  EXPECT_LE(playing("duster_clean"), 1);  // never two dusting sounds at once
  // Let go: the stage ends, the signs pop up one after another.
  auto d = cobwebs();
  rt->input().touch("ended", t.last_x, t.last_y);
  EXPECT_TRUE(t.done);
  EXPECT_FALSE(item(a, "doodle"));
  EXPECT_TRUE(d->removing());
  EXPECT_EQ(aui().bottom_progress_bar->progress, 0);
  auto s1 = item(a, "sign_1"), s3 = item(a, "sign_3");
  EXPECT_TRUE(s1->isVisible && s3->isVisible);
  h.advance(520);  // sign 1: from 250 ms, for 250 ms
  EXPECT_DOUBLE_EQ(s1->alpha, 1);
  EXPECT_DOUBLE_EQ(s3->alpha, 0);
  h.advance(500);  // sign 3: from 750 ms
  EXPECT_DOUBLE_EQ(s3->alpha, 1);
  EXPECT_DOUBLE_EQ(s3->xScale, 0.5);
  EXPECT_LT(t.x, e.left);
  EXPECT_FALSE(a.check_finished());  // the signs are up
  pf::TouchEvent ev;  // a touch on the done duster passes on
  ev.phase = "began";
  EXPECT_FALSE(a.duster_touch(ev));
}

}  // namespace
}  // namespace duster
