#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/log.h"
#include "platform/display/effects.h"
#include "platform/display/look.h"
#include "platform/display/snapshot.h"

namespace pf {
namespace {

int count_alpha(const Texture& t, uint8_t a) {
  int n = 0;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) n += t.pixel(x, y).a == a;
  return n;
}

std::shared_ptr<RectNode> rect(double w, double h, Color c) {
  auto r = std::make_shared<RectNode>(w, h);
  r->fill = c;
  return r;
}

// One brush stamp of radius r at (x, y) in the canvas's coordinates.
void stamp(Snapshot& s, double x, double y, double r) {
  auto c = std::make_shared<CircleNode>(r);
  c->x = x, c->y = y;
  set_erase_blend(*c, true);
  s.canvas()->insert(c);
}

TEST(SnapshotTest, EraserStrokeClearsWhatTheBrushCoveredAndNothingElse) {
  // A 480 x 320 canvas at 2 pixels per point, filled with dirt.
  Snapshot s(480, 320, 2);
  s.canvasMode = CanvasMode::Discard;
  s.canvas()->insert(rect(480, 320, {0.4f, 0.3f, 0.1f, 1}));
  s.invalidate_canvas();
  ASSERT_TRUE(s.update());
  EXPECT_EQ(s.canvas()->numChildren(), 0u);  // dropped once drawn
  ASSERT_EQ(s.pixels().width, 960);
  EXPECT_EQ(count_alpha(s.pixels(), 255), 960 * 640);

  // A stroke from (-100, 0) to (100, 0), stamps every 5 points, radius 20.
  for (double x = -100; x <= 100; x += 5) stamp(s, x, 0, 20);
  s.invalidate_canvas();
  uint64_t version = s.pixels().version;
  s.update();
  EXPECT_GT(s.pixels().version, version);
  auto alpha_at = [&](double x, double y) { return s.pixels().pixel(int((x + 240) * 2), int((y + 160) * 2)).a; };
  EXPECT_EQ(alpha_at(0, 0), 0);
  EXPECT_EQ(alpha_at(-100, 19), 0);
  EXPECT_EQ(alpha_at(119, 0), 0);
  EXPECT_EQ(alpha_at(0, 22), 255);
  EXPECT_EQ(alpha_at(-123, 0), 255);
  // The cleared area is the stroke's capsule: 200 x 40 plus a disc of
  // radius 20, in pixels (x 4), within the edge smoothing.
  double capsule = (200 * 40 + M_PI * 400) * 4;
  EXPECT_NEAR(960 * 640 - count_alpha(s.pixels(), 255), capsule, capsule * 0.03);
  // The colour under the wiped area is kept; only alpha went.
  EXPECT_EQ(s.pixels().pixel(480, 320).r, 102);
}

TEST(SnapshotTest, AppendKeepsCanvasContentForFullRedrawsAndClearEmpties) {
  Snapshot s(10, 10);
  s.canvasMode = CanvasMode::Append;
  auto r = rect(4, 4, {1, 0, 0, 1});
  s.canvas()->insert(r);
  s.invalidate_canvas();
  s.update();
  EXPECT_EQ(s.group()->numChildren(), 1u);  // moved into the group
  EXPECT_EQ(s.pixels().pixel(5, 5), (Rgba{255, 0, 0, 255}));
  r->x = -3, r->y = -3;  // the group is redrawn from scratch
  s.invalidate();
  s.update();
  EXPECT_EQ(s.pixels().pixel(5, 5).a, 0);
  EXPECT_EQ(s.pixels().pixel(1, 1), (Rgba{255, 0, 0, 255}));
  EXPECT_FALSE(s.update());  // nothing requested, nothing drawn
  s.clear();
  EXPECT_EQ(s.group()->numChildren(), 0u);
  EXPECT_EQ(count_alpha(s.pixels(), 0), 100);
  EXPECT_TRUE(s.set_canvas_mode("discard"));
  EXPECT_FALSE(s.set_canvas_mode("keep"));
  EXPECT_EQ(s.canvasMode, CanvasMode::Discard);
}

TEST(SnapshotTest, ImagesDrawTintedAtTheirAlphaAndRotation) {
  Snapshot s(20, 20);
  auto tex = Texture::blank(2, 2);
  for (int i = 0; i < 4; ++i) tex->set_pixel(i % 2, i / 2, {255, 255, 255, 255});
  auto img = std::make_shared<ImageNode>();
  img->texture = tex;
  img->set_size(10, 4);
  img->rotation = 90;  // now 4 wide, 10 high about the centre
  img->fill = {1, 0, 0, 1};
  img->alpha = 0.5;
  s.group()->insert(img);
  s.invalidate();
  s.update();
  Rgba c = s.pixels().pixel(10, 6);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 0);
  EXPECT_NEAR(c.a, 128, 1);
  EXPECT_EQ(s.pixels().pixel(5, 10).a, 0);
}

TEST(SnapshotTest, MissingPictureDrawsAPlaceholderIntoTheCanvas) {
  Snapshot s(16, 16);
  auto img = std::make_shared<ImageNode>();  // no texture: the file was missing
  img->set_size(16, 16);
  s.canvas()->insert(img);
  s.invalidate_canvas();
  s.update();
  EXPECT_EQ(s.pixels().pixel(1, 1), (Rgba{64, 64, 64, 255}));
  EXPECT_EQ(s.pixels().pixel(9, 1), (Rgba{255, 0, 255, 255}));
}

// ---- Filter effects and colour filters ----

EffectDef shift_kernel() {
  EffectDef d;
  d.name = "shift";
  d.paramNames = {"amount", "intensity", "speed", "offset"};
  d.defaults = {0.25, 1, 1, 0};
  d.timeDependent = true;
  // Reads amount + offset * t to the right.
  d.kernel = [](double u, double v, double t, const EffectParams& p) { return Point{u + p[0] + p[3] * t, v}; };
  return d;
}

TEST(CanvasEffectsTest, RegistryNamesKernelsAndNodesFillTheirParameterSlots) {
  Log log;
  log.set_capture(true);
  FilterEffects fx;
  ASSERT_TRUE(fx.define(shift_kernel(), log));
  EXPECT_FALSE(fx.define(shift_kernel(), log));  // the name is taken
  ImageNode n;
  ASSERT_TRUE(set_effect(n, fx, "filter.custom.shift", log));
  EXPECT_EQ(n.look->effect->params, (EffectParams{0.25, 1, 1, 0}));
  EXPECT_TRUE(set_effect_param(n, fx, "offset", 7));
  EXPECT_TRUE(set_effect_param(n, fx, "amount", 0));
  EXPECT_EQ(n.look->effect->params, (EffectParams{0, 1, 1, 7}));
  EXPECT_FALSE(set_effect_param(n, fx, "colour", 1));

  EXPECT_FALSE(set_effect(n, fx, "filter.custom.nothing", log));
  EXPECT_TRUE(log.contains("unknown filter effect \"filter.custom.nothing\""));
  EXPECT_FALSE(n.look->effect);
  EXPECT_TRUE(set_effect(n, fx, "filter.grayscale", log));
  EXPECT_EQ(n.look->filter, ColorFilter::Greyscale);
}

TEST(CanvasEffectsTest, KernelResamplesThePictureWithTimeAndParameters) {
  // A 4 x 1 picture: one red pixel at x = 0, the rest blue.
  auto src = Texture::blank(4, 1);
  for (int x = 0; x < 4; ++x) src->set_pixel(x, 0, x == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255});
  auto out = Texture::blank(4, 1);
  EffectDef d = shift_kernel();
  apply_effect(d, {0, 1, 1, 0}, 0, *src, *out);  // amount 0: unchanged
  EXPECT_EQ(out->pixel(0, 0), (Rgba{255, 0, 0, 255}));
  apply_effect(d, {-0.25, 1, 1, 0}, 0, *src, *out);  // reads one pixel to the left
  EXPECT_EQ(out->pixel(1, 0), (Rgba{255, 0, 0, 255}));
  apply_effect(d, {0, 1, 1, -0.25}, 2, *src, *out);  // the same shift after 2 s at offset -0.25
  EXPECT_EQ(out->pixel(2, 0), (Rgba{255, 0, 0, 255}));
}

TEST(CanvasEffectsTest, BlackTintThenInvertIsAWhiteSilhouetteAndGreyKeepsLuma) {
  auto src = Texture::blank(2, 1);
  src->set_pixel(0, 0, {200, 30, 90, 255});
  src->set_pixel(1, 0, {255, 0, 0, 0});
  auto out = Texture::blank(2, 1);
  apply_filter(ColorFilter::Invert, {0, 0, 0, 1}, *src, *out);
  EXPECT_EQ(out->pixel(0, 0), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(out->pixel(1, 0).a, 0);  // the outline keeps the picture's shape
  apply_filter(ColorFilter::Greyscale, {1, 1, 1, 1}, *src, *out);
  EXPECT_EQ(out->pixel(0, 0).r, 88);  // 0.299 * 200 + 0.587 * 30 + 0.114 * 90
  EXPECT_EQ(out->pixel(0, 0).g, 88);
}

TEST(CanvasEffectsTest, BlurSpreadsAndKeepsEdgeColours) {
  auto src = Texture::blank(9, 1);
  src->set_pixel(4, 0, {0, 255, 0, 255});
  auto out = Texture::blank(9, 1);
  gaussian_blur(*src, 6, *out);
  EXPECT_LT(out->pixel(4, 0).a, 255);
  EXPECT_GT(out->pixel(3, 0).a, 0);
  EXPECT_EQ(out->pixel(3, 0).g, 255);  // no darkening from transparent neighbours
  EXPECT_EQ(out->pixel(3, 0).r, 0);
}

// The exact blur of a solid span lo .. hi at c, by a Gaussian of `sigma`:
// the share of the kernel about c that falls in the span.
double covered(double lo, double hi, double c, double sigma) {
  const double s = sigma * std::numbers::sqrt2;
  return 0.5 * (std::erf((hi - c) / s) - std::erf((lo - c) / s));
}

TEST(CanvasEffectsTest, BlurWorkPerPixelIsBoundedWhateverTheSize) {
  // A solid square in a clear picture.
  constexpr int kSide = 64, kLo = 24, kHi = 40;
  auto square = Texture::blank(kSide, kSide);
  for (int y = kLo; y < kHi; ++y)
    for (int x = kLo; x < kHi; ++x) square->set_pixel(x, y, {255, 255, 255, 255});
  const size_t pixels = size_t(kSide) * kSide;
  for (double size : {12.0, 90.0, 2000.0, 1e300}) {
    auto out = Texture::blank(kSide, kSide);
    const size_t samples = gaussian_blur(*square, size, *out);
    EXPECT_LE(samples, pixels * 2 * (2 * kExactBlurRadius + 1)) << size;
    // Close to the exact blur: a wide kernel is three boxes of its spread.
    for (int at : {0, 20, 32, 50}) {
      const double line = covered(kLo, kHi, at + 0.5, size / 6);
      EXPECT_NEAR(out->pixel(at, at).a, 255 * line * line, size > 12 ? 6 : 2) << size << " at " << at;
    }
  }
}

TEST(CanvasEffectsTest, ABlurredRectangleIsAPictureOfBoundedSizeWhateverTheBlur) {
  // 320 x 200 points at 2 pixels a point.
  for (double blur : {24.0, 128.0, 2000.0, 1e12}) {
    SCOPED_TRACE(blur);
    auto picture = blurred_rect_picture(320, 200, blur, 2);
    ASSERT_TRUE(picture);
    // The target's own pixels over the rectangle and its margin of three
    // sigmas, but no more than 16 a sigma and the bound a side.
    const double px = std::min({2.0, kMaxBlurredRectPixels / (320 + blur), 16 / (blur / 6)});
    EXPECT_EQ(picture->width, std::lround((320 + blur) * px));
    EXPECT_EQ(picture->height, std::lround((200 + blur) * px));
    EXPECT_LE(picture->width * picture->height, 700 * 450);
    const double sigma = blur / 6;
    const int cx = picture->width / 2, cy = picture->height / 2;
    EXPECT_NEAR(picture->pixel(cx, cy).a, 255 * covered(-160, 160, 0, sigma) * covered(-100, 100, 0, sigma), 1.5);
    EXPECT_EQ(picture->pixel(cx, cy).r, 255);
    // The rectangle's left edge, and the margin's: half and nothing.
    if (blur == 24) {
      EXPECT_NEAR(picture->pixel(24, cy).a, 255 * covered(0, 320, 0.25, sigma), 1.5);
      EXPECT_EQ(picture->pixel(0, cy).a, 0);
    }
  }
  EXPECT_FALSE(blurred_rect_picture(0, 200, 24, 2));
  EXPECT_FALSE(blurred_rect_picture(320, 200, 0, 2));
  EXPECT_FALSE(blurred_rect_picture(1e308, 200, 1e308, 2));
}

}  // namespace
}  // namespace pf
