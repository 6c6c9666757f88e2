// Masks drawn by the renderer, on both SDL renderers: a mask that moves,
// scales and turns from frame to frame, children moving under a still
// mask, nested and half-showing masks; and touches on a moving masked node.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/log.h"
#include "platform/display/display.h"
#include "platform/display/look.h"
#include "platform/render/renderer.h"
#include "platform/render/sdl_renderer.h"
#include "tests/support/harness.h"

namespace pf {
namespace {

constexpr Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255};

std::string str(Rgba p) {
  return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// A w x h mask whose left half shows (value `left`) and right half hides.
std::shared_ptr<Mask> left_half(int w, int h, uint8_t left = 255) {
  auto t = Texture::blank(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->set_pixel(x, y, x < w / 2 ? Rgba{left, left, left, 255} : Rgba{0, 0, 0, 255});
  return Mask::from_texture(*t);
}

std::shared_ptr<Texture> solid(Rgba c) {
  auto t = Texture::blank(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) t->set_pixel(x, y, c);
  return t;
}

// 960 x 640 pixels (two per point) over a blue backdrop; the parameter
// picks the software renderer.
class MaskRenderTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    display = std::make_unique<Display>(log, "/nonexistent", "/nonexistent", 960, 640);
    RendererOptions o;
    o.mode = RendererMode::Offscreen;
    o.software = GetParam();
    renderer = make_renderer(o, *display, log);
    if (renderer->name() == "null") GTEST_SKIP() << "no SDL renderer here";
    auto bg = display->new_rect(nullptr, 480, 320);
    bg->x = 240, bg->y = 160;
    bg->fill = {0, 0, 1, 1};
  }
  std::shared_ptr<ImageNode> image(Group* parent, Rgba c, double w, double h) {
    auto img = display->new_image(parent, "", w, h);
    img->texture = solid(c);
    return img;
  }
  // A new frame drawn; px reads it at content points.
  void draw() { shot = renderer->capture(); }
  // A new frame drawn and not read.
  void sketch() {
    renderer->begin();
    renderer->draw(*display->stage());
    renderer->present();
  }
  Rgba px(double x, double y) const {
    Point w = display->content_to_window().apply({x, y});
    return shot ? shot->pixel(static_cast<int>(w.x), static_cast<int>(w.y)) : Rgba{};
  }
  void expect(double x, double y, Rgba want, int tol = 40) const {
    Rgba got = px(x, y);
    EXPECT_TRUE(std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
        << "at (" << x << ", " << y << ") got " << str(got) << ", want " << str(want) << " on " << renderer->name();
  }

  Log log;
  std::unique_ptr<Display> display;
  std::unique_ptr<Renderer> renderer;
  std::shared_ptr<Texture> shot;
};

TEST_P(MaskRenderTest, AMaskThatMovesScalesAndTurnsEveryFrameShowsOnlyWhereItIs) {
  auto g = display->new_group();
  g->x = 240, g->y = 160;
  image(g.get(), kRed, 400, 300);
  set_mask(*g, left_half(20, 20));
  struct Step {
    double x, y, scale;
  };
  // One frame each, as a tween would move it.
  for (Step s : {Step{0, 0, 1}, Step{-40, 10, 3}, Step{30, -20, 6}, Step{-60, 10, 12}}) {
    SCOPED_TRACE("mask at " + std::to_string(s.x) + ", " + std::to_string(s.y) + " scale " + std::to_string(s.scale));
    g->set_property("maskX", s.x);
    g->set_property("maskY", s.y);
    g->set_property("maskScaleX", s.scale);
    g->set_property("maskScaleY", s.scale);
    draw();
    // Beyond its edge the mask fades out over half a mask pixel.
    const double cx = 240 + s.x, cy = 160 + s.y, half = 10 * s.scale, fade = s.scale / 2 + 2;
    expect(cx - half / 2, cy, kRed);             // the white half
    expect(cx - half / 2, cy - half * 0.8, kRed);
    expect(cx + half / 2, cy, kBlue);            // the black half
    expect(cx - half / 2, cy + half + fade, kBlue);  // beyond the mask
    expect(cx - half - fade, cy, kBlue);
  }
  // Over the target's top edge: the part on the target shows.
  g->set_property("maskX", -140);
  g->set_property("maskY", -140);
  g->set_property("maskScaleX", 8);
  g->set_property("maskScaleY", 8);
  draw();
  expect(70, 12, kRed);  // the white half spans x 20..100, y -60..100
  expect(70, 90, kRed);
  expect(120, 50, kBlue);
  expect(70, 110, kBlue);
  // Turned by 45 degrees: the corners of its bounding box lie outside it.
  g->set_property("maskX", 0);
  g->set_property("maskY", 0);
  g->set_property("maskScaleX", 6);
  g->set_property("maskScaleY", 6);
  g->set_property("maskRotation", 45);
  draw();
  expect(240 - 21, 160 - 21, kRed);  // (-30, 0) of the mask, turned clockwise
  expect(240 + 21, 160 + 21, kBlue);
  expect(240 - 55, 160 - 55, kBlue);  // inside the box, outside the mask
  expect(240 - 55, 160 + 55, kBlue);
}

TEST_P(MaskRenderTest, ChildrenMovingUnderAStillMaskAndNestedAndHalfShowingMasks) {
  auto g = display->new_group();
  g->x = 120, g->y = 160;
  auto img = image(g.get(), kRed, 60, 60);
  auto text = display->new_rect(g.get(), 10, 10);  // any kind of node is masked
  text->fill = {0, 1, 0, 1};
  set_mask(*g, left_half(100, 100));  // shows x in [70, 120]
  for (double x : {-40.0, -20.0, 10.0, 40.0}) {
    img->x = x;
    text->x = x, text->y = 40;
    draw();
    const double left = 120 + x - 30, right = 120 + x + 30;
    for (double at = left + 2; at < right - 2; at += 6) {
      Rgba want = at > 72 && at < 118 ? kRed : kBlue;
      if (at < 68 || at > 122 || (at > 72 && at < 118)) expect(at, 160, want);
    }
    expect(120 + x, 200, 120 + x > 72 && 120 + x < 118 ? kGreen : kBlue);
  }

  // A masked image inside a masked group shows where both masks show.
  auto outer = display->new_group();
  outer->x = 360, outer->y = 160;
  auto inner = image(outer.get(), kRed, 100, 100);
  set_mask(*outer, left_half(100, 100));  // x in [310, 360]
  set_mask(*inner, left_half(50, 100));   // x in [335, 360]
  inner->set_property("maskX", 25);       // x in [360, 385]: nothing in common
  draw();
  for (double x : {320.0, 340.0, 355.0, 365.0, 380.0}) expect(x, 160, kBlue);
  inner->set_property("maskX", -10);  // x in [325, 350]
  draw();
  expect(320, 160, kBlue);
  expect(340, 160, kRed);
  expect(355, 160, kBlue);

  // A mask at half strength shows half of the picture over the backdrop.
  set_mask(*outer, left_half(100, 100, 128));
  set_mask(*inner, nullptr);
  draw();
  expect(330, 160, {128, 0, 128, 255}, 24);
  expect(370, 160, kBlue, 24);
}

// A mask on a single image is baked into a picture of its own while it
// rests and goes through a layer while it moves on consecutive frames: the
// image shows the same either way, wherever the image itself goes.
TEST_P(MaskRenderTest, AMaskOnAnImageShowsTheSameWhileItRestsAndWhileItMoves) {
  auto img = image(nullptr, kRed, 200, 100);
  img->y = 160;
  set_mask(*img, left_half(20, 10));
  img->set_property("maskScaleX", 10);
  img->set_property("maskScaleY", 10);
  struct Frame {
    double image_x, mask_x;
  };
  // Resting, the image moving under it, the mask moving three frames in a
  // row, then resting again.
  for (Frame f : {Frame{240, 0}, Frame{200, 0}, Frame{200, 10}, Frame{200, 20}, Frame{200, 30}, Frame{200, 30},
                  Frame{260, 30}}) {
    SCOPED_TRACE("image at " + std::to_string(f.image_x) + ", mask at " + std::to_string(f.mask_x));
    img->x = f.image_x;
    img->set_property("maskX", f.mask_x);
    draw();
    const double edge = f.image_x + f.mask_x;  // the mask's middle: shows on its left
    expect(edge - 20, 160, kRed);
    expect(f.image_x - 95, 160, f.mask_x - 100 < -95 ? kRed : kBlue);
    expect(edge + 20, 160, kBlue);
    expect(edge - 20, 160 + 40, kRed);
    expect(edge - 20, 160 + 60, kBlue);  // below the image
  }
}

// The layers that masks are drawn through come from a pool: a mask that
// moves and grows every frame, and many masked nodes drawn in one frame,
// reuse a few layers no larger than needed, and the layers of nodes that
// left are given back.
TEST_P(MaskRenderTest, MaskLayersAreReusedBoundedAndGivenBack) {
  auto* sdl = dynamic_cast<SdlRenderer*>(renderer.get());
  ASSERT_NE(sdl, nullptr);
  const size_t screen = size_t{4} * 960 * 640;  // bytes of one layer of the target's size
  auto g = display->new_group();
  g->x = 240, g->y = 160;
  image(g.get(), kRed, 400, 300);
  set_mask(*g, left_half(20, 20));
  for (int frame = 0; frame < 90; ++frame) {
    const double s = 2 + 4 * std::abs(std::sin(frame * 0.1));
    g->set_property("maskX", 80 * std::sin(frame * 0.07));
    g->set_property("maskScaleX", s);
    g->set_property("maskScaleY", s);
    frame < 89 ? sketch() : draw();
  }
  EXPECT_EQ(sdl->mask_layers(), 1u);
  EXPECT_LE(sdl->mask_layer_bytes(), screen * 11 / 10);
  expect(240 + 80 * std::sin(89 * 0.07) - 5, 160, kRed);

  // Forty small masked images in one frame, as a street of windows: the
  // layers cover their masks, not the whole target each.
  g->removeSelf();
  std::vector<std::shared_ptr<ImageNode>> windows;
  for (int i = 0; i < 40; ++i) {
    auto w = image(nullptr, kRed, 20, 20);
    w->x = 30 + 50 * (i % 8), w->y = 40 + 60 * (i / 8);
    set_mask(*w, left_half(20, 20));
    windows.push_back(w);
  }
  for (int frame = 0; frame < 3; ++frame) draw();
  EXPECT_LE(sdl->mask_layer_bytes(), 3 * screen);
  expect(25, 40, kRed);
  expect(35, 40, kBlue);
  expect(25 + 50 * 7, 40 + 60 * 4, kRed);
  expect(35 + 50 * 7, 40 + 60 * 4, kBlue);

  for (auto& w : windows) w->removeSelf();
  draw();
  for (int frame = 0; frame < 130; ++frame) renderer->begin();  // two seconds of empty frames
  EXPECT_EQ(sdl->mask_layers(), 0u);
}

// A masked picture that stays as it was is laid over from the layer it was
// drawn into before; any change to what it draws shows on the next frame.
TEST_P(MaskRenderTest, AStillMaskedPictureShowsEveryChangeToIt) {
  auto g = display->new_group();
  g->x = 240, g->y = 160;
  auto img = image(g.get(), kRed, 200, 100);
  set_mask(*g, left_half(20, 10));
  g->set_property("maskScaleX", 10);
  g->set_property("maskScaleY", 10);
  struct Change {
    const char* what;
    std::function<void()> make;
    Rgba left;  // what then shows at (200, 160)
  };
  const Change changes[] = {
      {"pixels",
       [&] {
         for (int y = 0; y < 8; ++y)
           for (int x = 0; x < 8; ++x) img->texture->set_pixel(x, y, kGreen);
         img->texture->changed();
       },
       kGreen},
      {"tint", [&] { img->fill = {1, 0, 1, 1}; }, {0, 0, 0, 255}},  // green tinted magenta: black
      {"picture", [&] { img->texture = solid(kRed); }, kRed},  // red through the magenta tint
      {"place", [&] { img->x = 120; }, kBlue},
      {"alpha", [&] { img->x = 0, img->alpha = 0.5; }, {128, 0, 128, 255}},
      {"mask",
       [&] {  // another over the same bounds, showing half as much
         set_mask(*g, left_half(20, 10, 128));
         g->set_property("maskScaleX", 10);
         g->set_property("maskScaleY", 10);
       },
       {64, 0, 191, 255}},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    for (int frame = 0; frame < 3; ++frame) draw();  // still: kept from the second frame on
    c.make();
    draw();
    expect(200, 160, c.left, 24);
    expect(280, 160, kBlue);
  }
}

INSTANTIATE_TEST_SUITE_P(Renderers, MaskRenderTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "software" : "accelerated"; });

// Touches reach a masked node only where its mask shows, wherever the node
// and its mask have moved to.
TEST(MaskTouches, FollowAMovingMaskedNode) {
  test::Harness h;
  auto& d = h.rt().display();
  auto g = d.new_group();
  auto img = d.new_image(g.get(), "", 200, 200);
  int hits = 0;
  img->add_touch_listener([&](TouchEvent& e) {
    if (e.phase == "began") ++hits;
    return true;
  });
  set_mask(*g, left_half(40, 40));
  g->set_property("maskScaleX", 2);
  g->set_property("maskScaleY", 2);
  struct Case {
    double gx, gy, mask_x;
  };
  for (Case c : {Case{240, 160, 0}, Case{100, 100, 20}, Case{300, 200, -30}}) {
    g->x = c.gx, g->y = c.gy;
    g->set_property("maskX", c.mask_x);
    h.frames(1);
    const double cx = c.gx + c.mask_x;
    int before = hits;
    h.tap(cx - 20, c.gy);  // the showing half
    EXPECT_EQ(hits, before + 1) << c.gx;
    h.tap(cx + 20, c.gy);  // the hidden half
    h.tap(cx - 20, c.gy + 45);  // beyond the mask, on the image
    EXPECT_EQ(hits, before + 1) << c.gx;
  }
}

}  // namespace
}  // namespace pf
