#include "platform/display/look.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/display/display.h"
#include "platform/display/distort.h"
#include "platform/display/fill.h"

namespace pf {
namespace {

// A mask picture: white where `shows(x, y)`, black elsewhere.
template <class F>
std::shared_ptr<Mask> mask_of(int w, int h, F shows) {
  auto t = Texture::blank(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->set_pixel(x, y, shows(x, y) ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255});
  return Mask::from_texture(*t);
}

struct MaskTest : ::testing::Test {
  GroupPtr stage = std::make_shared<Group>();
  std::shared_ptr<ImageNode> image = std::make_shared<ImageNode>();
  void SetUp() override {
    image->set_size(100, 100);
    image->x = 200, image->y = 150;
    stage->insert(image);
  }
};

TEST_F(MaskTest, TouchesLandOnlyWhereTheMaskShows) {
  // 50 x 50 mask, left half white, drawn at scale 2 over the 100 x 100 image.
  set_mask(*image, mask_of(50, 50, [](int x, int) { return x < 25; }));
  ASSERT_TRUE(image->set_property("maskScaleX", 2));
  ASSERT_TRUE(image->set_property("maskScaleY", 2));
  struct Case {
    double x, y;
    bool hit;
  };
  for (Case c : {Case{160, 150, true}, Case{195, 110, true}, Case{205, 150, false}, Case{240, 190, false}})
    EXPECT_EQ(image->hit(c.x, c.y), c.hit) << c.x << "," << c.y;
  // Moving the mask moves the shown area with it.
  image->set_property("maskX", 40);
  EXPECT_TRUE(image->hit(235, 150));
  EXPECT_FALSE(image->hit(160, 150));  // beyond the mask picture: hidden
  double v = 0;
  EXPECT_TRUE(image->get_property("maskX", v));
  EXPECT_DOUBLE_EQ(v, 40);
}

TEST_F(MaskTest, MaskOnAGroupBoundsItsChildrenAndCanLeaveTouchesAlone) {
  auto g = std::make_shared<Group>();
  stage->insert(g);
  g->insert(image);  // image at (200, 150) in the group
  // A round mask of radius 20 at the group's origin, moved onto the image.
  set_mask(*g, mask_of(40, 40, [](int x, int y) { return (x - 20) * (x - 20) + (y - 20) * (y - 20) < 400; }));
  g->set_property("maskX", 200);
  g->set_property("maskY", 150);
  EXPECT_TRUE(image->hit(200, 150));
  EXPECT_TRUE(g->hit(210, 160));
  EXPECT_FALSE(image->hit(230, 150));
  EXPECT_FALSE(g->hit(170, 110));
  g->look->mask->hitTest = false;
  EXPECT_TRUE(image->hit(170, 110));
}

TEST_F(MaskTest, MissingMaskIsNoMask) {
  Log log;
  log.set_capture(true);
  Display display(log, "/nonexistent", "/nonexistent", 480, 320);
  set_mask(*image, load_mask(display, "images/town/house_1_m.png"));
  EXPECT_TRUE(log.contains("no mask from images/town/house_1_m.png"));
  EXPECT_TRUE(image->hit(160, 110));
  double v;
  EXPECT_FALSE(image->get_property("maskX", v));  // no mask, no mask property
  EXPECT_FALSE(image->set_property("maskX", 3));
}

TEST(MaskValueTest, LuminanceTimesAlpha) {
  auto t = Texture::blank(3, 1);
  t->set_pixel(0, 0, {255, 255, 255, 255});
  t->set_pixel(1, 0, {255, 255, 255, 0});  // transparent hides
  t->set_pixel(2, 0, {128, 128, 128, 255});
  auto m = Mask::from_texture(*t);
  EXPECT_EQ(m->at(0, 0), 255);
  EXPECT_EQ(m->at(1, 0), 0);
  EXPECT_NEAR(m->at(2, 0), 128, 1);
  EXPECT_EQ(m->at(5, 0), 0);
}

TEST(CornerTest, OffsetsAreTweenablePropertiesOfImagesAndRects) {
  auto r = std::make_shared<RectNode>(40, 20);
  ASSERT_TRUE(r->set_property("x1", -30));
  ASSERT_TRUE(r->set_property("y3", 10));
  double v = 0;
  EXPECT_TRUE(r->get_property("x1", v));
  EXPECT_DOUBLE_EQ(v, -30);
  EXPECT_FALSE(std::make_shared<Group>()->set_property("x1", 1));

  UvMesh m;
  corner_mesh(r->local_bounds(), r->look->corners, 2, {0, 0}, {1, 1}, m);
  ASSERT_EQ(m.pos.size(), 9u);
  EXPECT_DOUBLE_EQ(m.pos[0].x, -50);  // top-left pulled 30 left
  EXPECT_DOUBLE_EQ(m.pos[8].y, 20);   // bottom-right 10 down
  EXPECT_DOUBLE_EQ(m.pos[4].x, -7.5);  // the middle lies between the moved corners
  EXPECT_DOUBLE_EQ(m.uv[4].x, 0.5);
  EXPECT_EQ(m.indices.size(), 24u);
}

TEST(FillTest, RepeatTilesAndScaleAndOffsetPlaceTheImage) {
  Bounds box{0, 0, 512, 256};
  ImageFill tiles;
  tiles.scaleX = 0.25, tiles.scaleY = 0.5, tiles.repeat = true;  // 128 x 128 tiles
  // Tiles are laid from the centre out: 5 columns (half tiles at the ends)
  // and 3 rows.
  auto p = fill_pieces(box, tiles);
  ASSERT_EQ(p.size(), 15u);
  EXPECT_DOUBLE_EQ(p[0].uv.xMin, 0.5);
  EXPECT_DOUBLE_EQ(p[1].rect.xMin, 64);
  EXPECT_DOUBLE_EQ(p[1].rect.xMax, 192);
  EXPECT_DOUBLE_EQ(p[1].uv.xMin, 0);
  EXPECT_DOUBLE_EQ(p[1].uv.xMax, 1);

  // Scaled 3.85 high and shifted 0.37 down, not repeated: one piece showing
  // a band of the image.
  ImageFill band;
  band.scaleY = 3.85, band.y = 0.37;
  p = fill_pieces({0, 0, 450, 40}, band);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0].uv.yMin, (0 - (0.5 + 0.37 - 1.925)) / 3.85, 1e-12);
  EXPECT_NEAR(p[0].uv.yMax, (1 - (0.5 + 0.37 - 1.925)) / 3.85, 1e-12);

  // A small image off-centre without repeat: its edges stretch outward.
  ImageFill small;
  small.scaleX = 0.5, small.x = 0.25;
  p = fill_pieces({0, 0, 100, 10}, small);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_DOUBLE_EQ(p[0].rect.xMax, 50);
  EXPECT_DOUBLE_EQ(p[0].uv.xMax, 0);  // the left edge column stretched
  EXPECT_DOUBLE_EQ(p[1].uv.xMax, 1);

  // The stitch hint: 1/n along the length with offset 0.25 starts mid-tile.
  ImageFill hint;
  hint.scaleX = 1 / 3.5, hint.x = 0.25, hint.repeat = true;
  p = fill_pieces({0, 0, 56, 2}, hint);
  ASSERT_EQ(p.size(), 5u);  // 3.5 tiles, cut at both ends
  EXPECT_DOUBLE_EQ(p.front().rect.xMin, 0);
  EXPECT_DOUBLE_EQ(p.back().rect.xMax, 56);

  ImageFill none;
  none.scaleX = 0;
  EXPECT_TRUE(fill_pieces(box, none).empty());
}

}  // namespace
}  // namespace pf
