// Off-screen pictures of what the look drawers add: blend modes, masks,
// silhouettes, corner offsets and tiled fills, on both SDL renderers.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/display/display.h"
#include "platform/display/effects.h"
#include "platform/display/look.h"
#include "platform/display/snapshot.h"
#include "platform/render/renderer.h"

namespace pf {
namespace {

std::string str(Rgba p) {
  return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// Picture of w x h pixels coloured by fn(x, y).
template <class F>
std::shared_ptr<Texture> picture(int w, int h, F fn) {
  auto t = Texture::blank(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->set_pixel(x, y, fn(x, y));
  return t;
}

std::shared_ptr<Texture> plain(Rgba c) {
  return picture(8, 8, [c](int, int) { return c; });
}

// Content area 480 x 320 at one pixel per point; the parameter picks the
// software renderer.
class LookRenderTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    display = std::make_unique<Display>(log, "/nonexistent", "/nonexistent", 480, 320);
    RendererOptions o;
    o.mode = RendererMode::Offscreen;
    o.software = GetParam();
    renderer = make_renderer(o, *display, log);
    if (renderer->name() == "null") GTEST_SKIP() << "no SDL renderer here";
  }
  // A rectangle of colour c over the whole content area.
  void backdrop(Color c) {
    auto bg = display->new_rect(nullptr, 480, 320);
    bg->x = 240, bg->y = 160;
    bg->fill = c;
  }
  // An image of `tex` at w x h with its top-left corner at (x, y).
  std::shared_ptr<ImageNode> image(std::shared_ptr<Texture> tex, double x, double y, double w, double h) {
    auto img = display->new_image(nullptr, "", w, h);
    img->texture = std::move(tex);
    img->anchorX = img->anchorY = 0;
    img->x = x, img->y = y;
    return img;
  }
  Rgba px(int x, int y) {
    if (!shot) shot = renderer->capture();
    return shot ? shot->pixel(x, y) : Rgba{};
  }
  void expect_near(int x, int y, Rgba want, int tol = 3) {
    Rgba got = px(x, y);
    EXPECT_TRUE(std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
        << "at " << x << "," << y << ": " << str(got) << " want " << str(want) << " (" << renderer->name() << ")";
  }

  Log log;
  std::unique_ptr<Display> display;
  std::unique_ptr<Renderer> renderer;
  std::shared_ptr<Texture> shot;
};

TEST_P(LookRenderTest, MultiplyAddAndScreenMixWithTheBackgroundAndSkipTransparentParts) {
  backdrop({200 / 255.f, 100 / 255.f, 50 / 255.f, 1});
  // Left half opaque, right half transparent: the transparent half must
  // leave the background as it is in every mode.
  auto half = [](Rgba c) { return picture(16, 16, [c](int x, int) { return x < 8 ? c : Rgba{255, 255, 255, 0}; }); };
  image(half({128, 255, 0, 255}), 0, 0, 100, 100)->blendMode = BlendMode::Multiply;
  image(half({50, 100, 100, 255}), 100, 0, 100, 100)->blendMode = BlendMode::Add;
  image(half({128, 128, 128, 255}), 200, 0, 100, 100)->blendMode = BlendMode::Screen;
  auto faint = image(half({0, 0, 0, 255}), 300, 0, 100, 100);  // multiply by black at half strength
  faint->blendMode = BlendMode::Multiply;
  faint->alpha = 0.5;

  expect_near(20, 50, {100, 100, 0, 255});
  expect_near(120, 50, {250, 200, 150, 255});
  // 1 - (1 - a)(1 - b): 200 & 128 -> 228, 100 & 128 -> 178, 50 & 128 -> 153.
  expect_near(220, 50, {228, 178, 153, 255});
  expect_near(320, 50, {100, 50, 25, 255});
  for (int x : {80, 180, 280, 380}) expect_near(x, 50, {200, 100, 50, 255});
}

TEST_P(LookRenderTest, MaskShowsWhiteAndHidesBlackOnImagesAndGroups) {
  backdrop({0, 0, 0, 1});
  auto left_white = Mask::from_texture(*picture(50, 50, [](int x, int) {
    return x < 25 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
  }));
  auto img = image(plain({255, 0, 0, 255}), 0, 0, 100, 100);
  img->anchorX = img->anchorY = 0.5;
  img->x = img->y = 50;
  set_mask(*img, left_white);
  img->set_property("maskScaleX", 2);
  img->set_property("maskScaleY", 2);
  // The same mask on a group, shifted right by 50: only the right half of
  // the group's image shows.
  auto g = display->new_group();
  g->x = 250, g->y = 50;
  auto inner = display->new_image(g.get(), "", 100, 100);
  inner->texture = plain({0, 255, 0, 255});
  set_mask(*g, left_white);
  g->set_property("maskX", 50);

  expect_near(20, 50, {255, 0, 0, 255});
  expect_near(80, 50, {0, 0, 0, 255});
  // The group's mask spans 275..325 and 25..75, white on its left half.
  expect_near(270, 50, {0, 0, 0, 255});
  expect_near(285, 50, {0, 255, 0, 255});
  expect_near(297, 30, {0, 255, 0, 255});
  expect_near(285, 20, {0, 0, 0, 255});
}

TEST_P(LookRenderTest, BlackTintAndInvertDrawAWhiteSilhouette) {
  backdrop({0, 0, 1, 1});
  // A red disc on transparency.
  auto disc = picture(32, 32, [](int x, int y) {
    return (x - 16) * (x - 16) + (y - 16) * (y - 16) < 196 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 0};
  });
  auto img = image(disc, 0, 0, 128, 128);
  img->fill = {0, 0, 0, 1};
  set_filter(*img, ColorFilter::Invert);
  auto grey = image(disc, 200, 0, 128, 128);
  set_filter(*grey, ColorFilter::Greyscale);
  expect_near(64, 64, {255, 255, 255, 255});
  expect_near(4, 4, {0, 0, 255, 255});  // around the shape: the background
  expect_near(264, 64, {76, 76, 76, 255});
}

// Nodes that draw one picture under one look share the worked picture; a
// node that changes its look gets its own and leaves the others' alone.
TEST_P(LookRenderTest, NodesSharingAFilteredPictureKeepTheirOwnLookWhenOneChanges) {
  backdrop({0, 0, 1, 1});
  auto disc = picture(32, 32, [](int x, int y) {
    return (x - 16) * (x - 16) + (y - 16) * (y - 16) < 196 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 0};
  });
  std::vector<std::shared_ptr<ImageNode>> imgs;
  for (int i = 0; i < 3; ++i) {
    imgs.push_back(image(disc, 10 + 150 * i, 10, 128, 128));
    set_filter(*imgs.back(), ColorFilter::Greyscale);
  }
  for (int i = 0; i < 3; ++i) expect_near(74 + 150 * i, 74, {76, 76, 76, 255});
  set_filter(*imgs[1], ColorFilter::Invert);
  imgs[2]->fill = {0, 0, 0, 1};  // greyscale of a black tint
  shot.reset();
  expect_near(74, 74, {76, 76, 76, 255});
  expect_near(224, 74, {0, 255, 255, 255});
  expect_near(374, 74, {0, 0, 0, 255});
  // Back to the look of the first: the same picture again.
  imgs[2]->fill = {1, 1, 1, 1};
  shot.reset();
  expect_near(374, 74, {76, 76, 76, 255});
  expect_near(74, 74, {76, 76, 76, 255});
}

TEST_P(LookRenderTest, MovedCornersBendThePicture) {
  backdrop({0, 0, 0, 1});
  auto img = image(plain({255, 255, 0, 255}), 100, 100, 100, 50);
  img->set_property("x1", -40);  // top-left pulled 40 left
  img->set_property("y3", 30);   // bottom-right 30 down
  expect_near(70, 102, {255, 255, 0, 255});   // left of the box, at the top
  expect_near(70, 147, {0, 0, 0, 255});       // left of the box, at the bottom: outside
  expect_near(195, 170, {255, 255, 0, 255});  // below the box at the right
  expect_near(105, 170, {0, 0, 0, 255});
}

TEST_P(LookRenderTest, TiledFillRepeatsTheImageAcrossTheRectangle) {
  backdrop({0, 0, 0, 1});
  // Quadrants red, green / blue, white.
  auto quads = picture(16, 16, [](int x, int y) {
    if (y < 8) return x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
    return x < 8 ? Rgba{0, 0, 255, 255} : Rgba{255, 255, 255, 255};
  });
  auto r = display->new_rect(nullptr, 200, 100);
  r->anchorX = r->anchorY = 0;
  r->x = 100, r->y = 50;
  ImageFill& f = set_image_fill(*r, quads, "pattern.png");
  // Tiles of half the rectangle, shifted so that they start at its corner.
  f.scaleX = f.scaleY = 0.5, f.x = f.y = 0.25, f.repeat = true;
  expect_near(125, 62, {255, 0, 0, 255});
  expect_near(175, 62, {0, 255, 0, 255});
  expect_near(225, 62, {255, 0, 0, 255});
  expect_near(125, 87, {0, 0, 255, 255});
  expect_near(275, 137, {255, 255, 255, 255});
  expect_near(90, 62, {0, 0, 0, 255});  // outside the rectangle
}

TEST_P(LookRenderTest, TimeDependentEffectRedrawsWithTheRunningTime) {
  backdrop({0, 0, 0, 1});
  EffectDef slide;
  slide.name = "slide";
  slide.timeDependent = true;
  slide.paramNames = {"amount", "", "", ""};
  // Reads amount + half a picture per second further left.
  slide.kernel = [](double u, double v, double t, const EffectParams& p) { return Point{u - p[0] - 0.5 * t, v}; };
  ASSERT_TRUE(renderer->effects().define(slide, log));
  auto img = image(picture(16, 16, [](int x, int) { return x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255}; }), 0,
                   0, 100, 100);
  ASSERT_TRUE(set_effect(*img, renderer->effects(), "filter.custom.slide", log));
  renderer->running_time = 0;
  expect_near(75, 50, {0, 0, 255, 255});
  renderer->running_time = 1;
  shot.reset();
  expect_near(75, 50, {255, 0, 0, 255});
  set_effect_param(*img, renderer->effects(), "amount", -0.5);  // cancels the time's pull
  shot.reset();
  expect_near(75, 50, {0, 0, 255, 255});
}

TEST_P(LookRenderTest, ErasedCanvasShowsWhatLiesBelow) {
  backdrop({0, 0, 1, 1});
  auto snap = new_snapshot(*display, nullptr, 100, 100);
  snap->x = snap->y = 50;
  auto dirt = std::make_shared<RectNode>(100, 100);
  dirt->fill = {0, 1, 0, 1};
  snap->canvas()->insert(dirt);
  auto brush = std::make_shared<CircleNode>(20);
  set_erase_blend(*brush, true);
  snap->canvas()->insert(brush);
  snap->invalidate_canvas();
  snap->update();
  expect_near(50, 50, {0, 0, 255, 255});
  expect_near(10, 10, {0, 255, 0, 255});
}

INSTANTIATE_TEST_SUITE_P(Renderers, LookRenderTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "software" : "accelerated"; });

}  // namespace
}  // namespace pf
