#include <gtest/gtest.h>

#include <SDL_image.h>

#include <malloc.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/display/display.h"
#include "platform/display/look.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "platform/render/sdl_renderer.h"
#include "tests/display/test_images.h"

namespace pf {
namespace {

using testing::TempDir;
using testing::write_png;

constexpr Rgba kWhite{255, 255, 255, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kBlack{0, 0, 0, 255};

bool near(Rgba a, Rgba b, int tol = 40) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

std::string str(Rgba p) {
  return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// Megabytes the process has allocated and not freed (GL drivers keep
// texture storage in the heap); what the allocator keeps for later does not
// count.
double held_mb() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// A display and renderer over a fresh resource folder. `software` picks
// SDL's software renderer instead of the accelerated one.
class RenderTest : public ::testing::TestWithParam<bool> {
 protected:
  RenderTest() {
    log.set_capture(true);
    write_png(resources.file("images/halves.png"), 16, 16, [](int x, int) { return x < 8 ? kGreen : kBlue; });
    write_png(resources.file("images/white.png"), 4, 4, kWhite);
  }
  void open(int w, int h, RendererMode mode = RendererMode::Offscreen) {
    display = std::make_unique<Display>(log, resources.path(), resources.path(), w, h);
    RendererOptions o;
    o.mode = mode;
    o.software = GetParam();
    renderer = make_renderer(o, *display, log);
  }
  // A white backdrop over the whole content area.
  void backdrop() {
    auto bg = display->new_rect(nullptr, 480, 320);
    bg->x = 240, bg->y = 160;
    bg->fill = {1, 1, 1, 1};
  }
  template <class T>
  T& at(std::shared_ptr<T> n, double x, double y) {
    n->x = x, n->y = y;
    return *n;
  }
  // The pixel under content point (x, y) of the last capture.
  Rgba px(double x, double y) const {
    Point w = display->content_to_window().apply({x, y});
    return shot->pixel(static_cast<int>(w.x), static_cast<int>(w.y));
  }
  void capture() {
    shot = renderer->capture();
    ASSERT_TRUE(shot) << renderer->name();
  }

  Log log;
  TempDir resources;
  std::unique_ptr<Display> display;
  std::unique_ptr<Renderer> renderer;
  std::shared_ptr<Texture> shot;
};

TEST_P(RenderTest, SceneOfImagesShapesAndText) {
  open(960, 640);
  ASSERT_NE(renderer->name(), "null");
  if (GetParam()) {
    EXPECT_EQ(renderer->name(), "software");
  }
  backdrop();
  Display& d = *display;
  at(d.new_rect(nullptr, 40, 40), 40, 40).fill = {1, 0, 0, 1};
  at(d.new_image(nullptr, "images/halves.png", 40, 40), 120, 40);
  at(d.new_image(nullptr, "images/halves.png", 40, 40), 120, 100).xScale = -1;   // mirrored
  at(d.new_image(nullptr, "images/halves.png", 40, 40), 120, 160).rotation = 90;  // left half on top
  at(d.new_image(nullptr, "images/white.png", 20, 20), 60, 100).fill = {1, 0, 0, 1};  // tinted
  at(d.new_circle(nullptr, 20), 200, 40).fill = {0, 0, 0, 1};
  auto rr = d.new_rounded_rect(nullptr, 60, 40, 15);
  at(rr, 300, 40).fill = {0, 0, 1, 1};
  auto line = d.new_line(nullptr, 20, 200, 100, 200);
  line->stroke = {{0, 1, 0, 1}, 6};
  // A concave L: the box 180..220 misses its lower right part.
  auto poly = d.new_polygon(nullptr, {{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {0, 40}});
  at(poly, 200, 200).fill = {0, 0, 0, 1};
  auto text = d.new_text(nullptr, "Hi", "", 30);
  at(text, 300, 200).fill = {0, 0, 0, 1};
  at(d.new_image(nullptr, "images/missing.png", 40, 40), 400, 100);
  auto clip = d.new_container(nullptr, 40, 40);
  at(clip, 400, 200);
  d.new_rect(clip.get(), 100, 100)->fill = {1, 0, 0, 1};
  at(d.new_rect(nullptr, 20, 20), 60, 280).fill = {0, 0, 0, 1};
  d.stage()->children().back()->alpha = 0.5;
  at(d.new_rect(nullptr, 20, 20), 150, 280).fill = {0, 1, 0, 1};
  auto add = d.new_rect(nullptr, 20, 20);
  at(add, 150, 280).fill = {1, 0, 0, 1};
  add->blendMode = BlendMode::Add;
  auto framed = d.new_rect(nullptr, 30, 30);
  at(framed, 250, 280).stroke = {{0, 0, 1, 1}, 4};
  capture();

  struct Probe {
    const char* what;
    double x, y;
    Rgba want;
  };
  const Probe probes[] = {
      {"backdrop", 5, 5, kWhite},
      {"rect", 40, 40, kRed},
      {"image left", 110, 40, kGreen},
      {"image right", 130, 40, kBlue},
      {"mirrored left", 110, 100, kBlue},
      {"mirrored right", 130, 100, kGreen},
      {"rotated top", 120, 150, kGreen},
      {"rotated bottom", 120, 170, kBlue},
      {"tinted", 60, 100, kRed},
      {"circle centre", 200, 40, kBlack},
      {"circle near edge", 215, 40, kBlack},
      {"circle box corner", 218, 58, kWhite},
      {"rounded centre", 300, 40, kBlue},
      {"rounded corner cut", 271.5, 21.5, kWhite},
      {"line", 60, 200, kGreen},
      {"beside the line", 60, 205, kWhite},
      {"polygon arm", 185, 185, kBlack},
      {"polygon notch", 210, 210, kWhite},
      {"clipped inside", 400, 200, kRed},
      {"clipped outside", 430, 200, kWhite},
      {"alpha 0.5", 60, 280, Rgba{128, 128, 128, 255}},
      {"added", 150, 280, Rgba{255, 255, 0, 255}},
      {"stroke", 235, 280, kBlue},
      {"inside the stroke", 250, 280, kWhite},
  };
  for (const Probe& p : probes) EXPECT_TRUE(near(px(p.x, p.y), p.want)) << p.what << ": " << str(px(p.x, p.y));

  // Text: dark pixels inside its box, none just outside.
  Bounds tb = text->contentBounds();
  int dark = 0;
  for (double y = tb.yMin; y < tb.yMax; y += 0.5)
    for (double x = tb.xMin; x < tb.xMax; x += 0.5) dark += px(x, y).r < 100;
  EXPECT_GT(dark, 40);
  EXPECT_TRUE(near(px(tb.xMax + 2, (tb.yMin + tb.yMax) / 2), kWhite));
  // Placeholder: a magenta checker.
  int magenta = 0;
  for (double x = 381; x < 420; x += 0.5) magenta += near(px(x, 100), Rgba{255, 0, 255, 255});
  EXPECT_GT(magenta, 10);
}

TEST_P(RenderTest, ABlurredRectangleIsDrawnWholeAtAnyBlur) {
  // A black rectangle of 400 x 300 points over white, its blur's coverage
  // a = (erf((hi - x) / (sigma sqrt 2)) - erf((lo - x) / (sigma sqrt 2))) / 2
  // across times the same down (sigma = blur / 6) at the pixels' centres:
  // the screen's centre, half a point inside the left edge, and a corner
  // of the screen. The soft edge of the blur of 2000 reaches far past the
  // target.
  const struct {
    double blur, centre, edge, corner;
  } cases[] = {{12, 0, 102.3, 255}, {2000, 215, 220.9, 226}};
  for (const auto& c : cases) {
    open(480, 320);
    backdrop();
    auto r = display->new_rect(nullptr, 400, 300);
    at(r, 240, 160).fill = {0, 0, 0, 1};
    set_blur(*r, c.blur);
    capture();
    EXPECT_NEAR(px(240, 160).r, c.centre, 3) << c.blur;
    EXPECT_NEAR(px(40, 160).r, c.edge, 3) << c.blur;
    EXPECT_NEAR(px(5, 5).r, c.corner, 3) << c.blur;
  }
}

TEST_P(RenderTest, ABlurredLargeImageIsWorkedSmallerAndDrawnWhole) {
  // Two megapixels, green on the left and blue on the right, more than a
  // blurred picture is worked at: averaged down, blurred, drawn stretched.
  write_png(resources.file("images/large.png"), 2048, 1024, [](int x, int) { return x < 1024 ? kGreen : kBlue; });
  open(480, 320);
  backdrop();
  auto img = display->new_image(nullptr, "images/large.png", 400, 200);
  set_blur(at(img, 240, 160), 8);
  capture();
  EXPECT_TRUE(near(px(100, 160), kGreen, 12)) << str(px(100, 160));
  EXPECT_TRUE(near(px(380, 160), kBlue, 12)) << str(px(380, 160));
  // Half a point either side of the seam (sigma 8 / 6 points): 255 times
  // the share of the kernel on each side, 90 and 165.
  EXPECT_NEAR(px(240, 160).g, 90, 8);
  EXPECT_NEAR(px(240, 160).b, 165, 8);
  EXPECT_NEAR(px(239, 160).g, 165, 8);
  EXPECT_NEAR(px(239, 160).b, 90, 8);
}

TEST_P(RenderTest, ChangedTextIsDrawnAgain) {
  open(480, 320);
  backdrop();
  auto t = display->new_text(nullptr, "i", "", 40);
  at(t, 240, 160).fill = {0, 0, 0, 1};
  auto dark = [&] {
    int n = 0;
    for (int y = 100; y < 220; ++y)
      for (int x = 100; x < 380; ++x) n += shot->pixel(x, y).r < 100;
    return n;
  };
  capture();
  int thin = dark();
  t->set_text("WWWW");
  capture();
  EXPECT_GT(dark(), 4 * thin);
  t->fill = {1, 1, 1, 1};  // a new colour needs no new texture, but shows
  capture();
  EXPECT_EQ(dark(), 0);
}

TEST_P(RenderTest, LetterboxLeavesTheBarsBlack) {
  open(1280, 720);  // 16:9: 2.25 pixels per point, content from x = 100
  backdrop();
  capture();
  EXPECT_EQ(shot->width, 1280);
  EXPECT_TRUE(near(shot->pixel(50, 360), kBlack));
  EXPECT_TRUE(near(shot->pixel(110, 360), kWhite));
  EXPECT_TRUE(near(shot->pixel(1230, 360), kBlack));
  // Drawable beyond the content area: the screen origin is at x < 0.
  auto bar = display->new_rect(nullptr, 20, 720);
  bar->anchorX = 0;
  at(bar, display->screenOriginX(), 160).fill = {0, 1, 0, 1};
  capture();
  EXPECT_TRUE(near(shot->pixel(20, 360), kGreen));
}

TEST_P(RenderTest, ScreenshotWritesAPng) {
  open(480, 320);
  backdrop();
  std::string file = resources.file("shot.png");
  ASSERT_TRUE(renderer->screenshot(file));
  SDL_Surface* s = IMG_Load(file.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 480);
  EXPECT_EQ(s->h, 320);
  SDL_FreeSurface(s);
  EXPECT_FALSE(renderer->screenshot(resources.file("no/such/folder/shot.png")));
  EXPECT_TRUE(log.contains("cannot write screenshot"));
}

TEST_P(RenderTest, ChangedPixelsOfACanvasAreDrawnAgain) {
  open(480, 320);
  auto canvas = Texture::blank(8, 8);
  auto img = display->new_image(nullptr, "", 80, 80);
  img->texture = canvas;
  at(img, 240, 160);
  capture();
  EXPECT_TRUE(near(px(240, 160), kBlack));  // transparent over the cleared frame
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) canvas->set_pixel(x, y, kRed);
  canvas->changed();
  capture();
  EXPECT_TRUE(near(px(240, 160), kRed));
}

TEST_P(RenderTest, DrawsASubtreeIntoATargetTexture) {
  open(480, 320);
  auto* sdl = dynamic_cast<SdlRenderer*>(renderer.get());
  ASSERT_NE(sdl, nullptr);
  SDL_Texture* target = SDL_CreateTexture(sdl->sdl(), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 20, 20);
  ASSERT_NE(target, nullptr);
  auto g = display->new_group();
  auto r = display->new_rect(g.get(), 10, 20);
  r->anchorX = r->anchorY = 0;
  r->fill = {0, 0, 1, 1};
  SDL_SetRenderTarget(sdl->sdl(), target);
  SDL_SetRenderDrawColor(sdl->sdl(), 0, 0, 0, 0);
  SDL_RenderClear(sdl->sdl());
  sdl->draw_tree(*g, Affine{}, target);
  SDL_SetRenderTarget(sdl->sdl(), target);
  auto out = Texture::blank(20, 20);
  ASSERT_EQ(SDL_RenderReadPixels(sdl->sdl(), nullptr, SDL_PIXELFORMAT_RGBA32, out->surface->pixels, out->surface->pitch), 0);
  SDL_SetRenderTarget(sdl->sdl(), nullptr);
  EXPECT_TRUE(near(out->pixel(5, 10), kBlue));
  EXPECT_EQ(out->pixel(15, 10).a, 0);
  SDL_DestroyTexture(target);
}

TEST_P(RenderTest, AWindowThatChangesSizeMovesTheLetterbox) {
  open(960, 640, RendererMode::Window);
  auto* sdl = dynamic_cast<SdlRenderer*>(renderer.get());
  ASSERT_NE(sdl, nullptr);
  SDL_SetWindowSize(sdl->window(), 1280, 720);
  renderer->frame();
  EXPECT_EQ(display->window_width(), 1280);
  EXPECT_NEAR(display->contentScale(), 2.25, 1e-9);
  EXPECT_NEAR(display->screenOriginX(), -44.444444, 1e-5);
}

// A drawer that draws another tree into its own texture halfway through a
// frame leaves the frame's target and clip as they were.
TEST_P(RenderTest, ANestedTreeDrawnByADrawerLeavesTheFrameIntact) {
  struct Probe : Node {
    const char* kind() const override { return "probe"; }
  };
  open(480, 320);
  auto* sdl = dynamic_cast<SdlRenderer*>(renderer.get());
  ASSERT_NE(sdl, nullptr);
  SDL_Texture* target = SDL_CreateTexture(sdl->sdl(), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 8, 8);
  Group other;
  auto blue = std::make_shared<RectNode>(8, 8);
  blue->anchorX = blue->anchorY = 0;
  blue->fill = {0, 0, 1, 1};
  other.insert(blue);
  int nested = 0;
  sdl->set_drawer("probe", [&](SdlRenderer& r, const DrawItem&) { ++nested, r.draw_tree(other, Affine{}, target); });
  auto clip = display->new_container(nullptr, 40, 40);
  at(clip, 240, 160);
  clip->insert(std::make_shared<Probe>());
  display->new_rect(clip.get(), 100, 100)->fill = {1, 0, 0, 1};
  capture();
  EXPECT_EQ(nested, 1);
  EXPECT_TRUE(near(px(240, 160), kRed));
  EXPECT_TRUE(near(px(270, 160), kBlack));  // still clipped
  SDL_DestroyTexture(target);
}

// Render targets of a new size each, drawn into and destroyed, leave
// nothing behind: SDL's GL renderers would otherwise keep each one's
// storage alive in the framebuffer they keep for its size.
TEST_P(RenderTest, DestroyedRenderTargetsOfManySizesGiveTheirMemoryBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator holds freed memory back on purpose";
#endif
  open(480, 320);
  auto* sdl = dynamic_cast<SdlRenderer*>(renderer.get());
  ASSERT_NE(sdl, nullptr);
  auto churn = [&](int from, int count) {
    for (int i = from; i < from + count; ++i) {
      SDL_Texture* t = SDL_CreateTexture(sdl->sdl(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1024 + i, 512);
      ASSERT_NE(t, nullptr);
      SDL_SetRenderTarget(sdl->sdl(), t);
      SDL_SetRenderDrawColor(sdl->sdl(), 255, 0, 0, 255);
      SDL_RenderClear(sdl->sdl());
      if (i % 2) SDL_SetRenderTarget(sdl->sdl(), nullptr);  // destroyed while the target, and while not
      sdl->destroy_target(t);
      // A frame, waited for: storage that queued drawing still uses is
      // freed when that drawing is done.
      renderer->frame();
      Uint32 pixel = 0;
      SDL_Rect one{0, 0, 1, 1};
      SDL_RenderReadPixels(sdl->sdl(), &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    }
  };
  churn(0, 4);  // the drivers' own first allocations
  const double before = held_mb();
  churn(4, 40);  // 2 MB each
  EXPECT_LT(held_mb() - before, 16) << renderer->name();
  capture();  // the window is drawn to as before
}

// Frames presented back to back off-screen, where nothing waits for them,
// do not pile up behind a threaded rasteriser holding the textures they
// drew (the rooms saw hundreds of megabytes so held).
TEST_P(RenderTest, FramesPresentedBackToBackHoldNoMoreThanAFrameOfTextures) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator holds freed memory back on purpose";
#endif
  open(960, 640);
  auto* sdl = dynamic_cast<SdlRenderer*>(renderer.get());
  ASSERT_NE(sdl, nullptr);
  auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      auto img = display->new_image(nullptr, "", 480, 320);
      img->x = 240, img->y = 160;
      img->texture = Texture::blank(1024, 512);  // 2 MB, drawn once and dropped
      renderer->frame();
      img->removeSelf();
    }
  };
  frames(4);
  const double before = held_mb();
  frames(40);
  EXPECT_LT(held_mb() - before, 16) << renderer->name();
}

INSTANTIATE_TEST_SUITE_P(Renderers, RenderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "software" : "accelerated"; });

// Off-screen frames are seen by nobody: the software renderer keeps them in
// its own surface instead of showing them through a GL context, which would
// load the whole GL stack into the process (most of its resident memory).
TEST(SoftwareRenderer, OffScreenMakesNoGlContext) {
  Log log;
  log.set_capture(true);
  Display d(log, "/nonexistent", "/nonexistent", 480, 320);
  RendererOptions o;
  o.mode = RendererMode::Offscreen;
  o.software = true;
  auto r = make_renderer(o, d, log);
  ASSERT_EQ(r->name(), "software");
  r->frame();
  ASSERT_NE(r->capture(), nullptr);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

TEST(NullRenderer, DrawsNothingAndSaysSo) {
  Log log;
  log.set_capture(true);
  Display d(log, "/nonexistent", "/nonexistent", 480, 320);
  auto r = make_renderer({}, d, log);
  EXPECT_EQ(r->name(), "null");
  r->frame();
  EXPECT_EQ(r->capture(), nullptr);
  EXPECT_FALSE(r->screenshot("/tmp/never.png"));
  EXPECT_TRUE(log.contains("RENDER"));
}

TEST(DrawList, OrderVisibilityClipsAndCulling) {
  Group stage;
  auto add = [](Group& parent, std::shared_ptr<Node> n, double x, double y) {
    n->x = x, n->y = y;
    parent.insert(n);
    return n;
  };
  auto a = add(stage, std::make_shared<RectNode>(10, 10), 10, 10);
  add(stage, std::make_shared<RectNode>(10, 10), 20, 20)->isVisible = false;
  auto faded = std::make_shared<Group>();
  stage.insert(faded);
  faded->alpha = 0;
  add(*faded, std::make_shared<RectNode>(10, 10), 0, 0);
  auto half = std::make_shared<Group>();
  stage.insert(half);
  half->alpha = 0.5;
  auto outer = std::make_shared<Container>(100, 100);
  add(*half, outer, 100, 100);  // clips 50..150
  auto inner = std::make_shared<Container>(100, 100);
  add(*outer, inner, 40, 40);  // clips 90..190, within the outer: 90..150
  auto b = add(*inner, std::make_shared<ImageNode>(), 0, 0);
  static_cast<ImageNode&>(*b).set_size(10, 10);
  auto gone = add(stage, std::make_shared<ImageNode>(), 900, 10);  // off the target
  static_cast<ImageNode&>(*gone).set_size(10, 10);
  auto lost = add(stage, std::make_shared<ImageNode>(), std::nan(""), 10);  // bad game maths: skipped
  static_cast<ImageNode&>(*lost).set_size(10, 10);
  auto c = add(stage, std::make_shared<CircleNode>(5), 5, 5);

  DrawList list;
  build_draw_list(stage, Affine::scale(2, 2), 960, 640, list);
  ASSERT_EQ(list.items.size(), 3u);
  EXPECT_EQ(list.items[0].node, a.get());
  EXPECT_EQ(list.items[1].node, b.get());
  EXPECT_EQ(list.items[2].node, c.get());
  EXPECT_FLOAT_EQ(list.items[1].alpha, 0.5f);
  EXPECT_EQ(list.items[0].clip, -1);
  ASSERT_EQ(list.items[1].clip, 1);
  const PixelRect& r = list.clips[1];
  EXPECT_EQ(r.x, 180);
  EXPECT_EQ(r.w, 120);  // 90..150 points at 2 pixels each
  Point p = list.items[1].m.apply({0, 0});
  EXPECT_DOUBLE_EQ(p.x, 280);
}

// A masked layer costs the pixels of its region: the region is what the
// masked images cover within the mask, and the mask's bounds where the
// items' reach is not known exactly (shapes, text).
TEST(DrawList, AMaskRegionShrinksToTheImagesItHolds) {
  auto t = Texture::blank(200, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) t->set_pixel(x, y, {255, 255, 255, 255});
  auto mask = Mask::from_texture(*t);
  Group stage;
  auto g = std::make_shared<Group>();
  stage.insert(g);
  g->x = 200, g->y = 150;
  set_mask(*g, mask);  // 100..300 x 50..250 points
  auto img = std::make_shared<ImageNode>();
  img->set_size(20, 10);
  img->x = 30, img->y = 5;  // 220..240 x 150..160 points
  g->insert(img);
  auto region = [&] {
    DrawList list;
    build_draw_list(stage, Affine::scale(2, 2), 960, 640, list);
    EXPECT_EQ(list.items.front().kind, kMaskBegin);
    return list.clips.at(static_cast<size_t>(list.items.front().region));
  };
  PixelRect r = region();
  EXPECT_NEAR(r.x, 439, 1);
  EXPECT_NEAR(r.x + r.w, 481, 1);
  EXPECT_NEAR(r.y, 299, 1);
  EXPECT_NEAR(r.y + r.h, 321, 1);
  img->x = 200;  // mostly beyond the mask: kept within its bounds
  r = region();
  EXPECT_LE(r.x + r.w, 602);
  auto shape = std::make_shared<RectNode>(4, 4);
  g->insert(shape);
  r = region();
  EXPECT_LE(r.x, 200);
  EXPECT_GE(r.x + r.w, 600);
  EXPECT_LE(r.y, 100);
  EXPECT_GE(r.y + r.h, 500);
}

}  // namespace
}  // namespace pf
