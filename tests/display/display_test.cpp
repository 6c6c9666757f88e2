/*
 * Checks how a Display fits its 480 by 320 content area into a window, finds and caches image
 * files, places new nodes in the tree and measures text. The tests get their displays from the
 * fixture's make(), which hands each one the same log and the same two temporary folders. A
 * missing image or font still yields a usable node, so the tests learn of the failure by counting
 * captured log lines. The displays are locals of the test bodies and are gone before the fixture's
 * log and folders are.
 */
#include "platform/display/display.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/log.h"
#include "tests/display/test_images.h"

namespace pf {
namespace {

using testing::TempDir;
using testing::write_png;

// GoogleTest builds a new fixture for each test, so line counts start from nothing. Displays made
// within one test share the log, and their lines add up.
class DisplayTest : public ::testing::Test {
 protected:
  // Capture is on before make() can run, so lines logged while a display is being built can be
  // counted too.
  DisplayTest() { log.set_capture(true); }
  std::unique_ptr<Display> make(int w, int h) {
    return std::make_unique<Display>(log, resources.path(), documents.path(), w, h);
  }
  // Counts lines, not occurrences: a line holding the needle twice adds one.
  size_t lines_with(const std::string& needle) const {
    size_t n = 0;
    for (auto& l : log.lines()) n += l.find(needle) != std::string::npos;
    return n;
  }
  Log log;
  TempDir resources, documents;
};

TEST_F(DisplayTest, LetterboxAtThreeAspectRatios) {
  struct Case {
    int w, h;
    double scale, actual_w, actual_h, origin_x, origin_y;
  };
  // The scale is the smaller of w/480 and h/320, and the spare length is split evenly between both
  // sides. For 1280x720 that is min(2.667, 2.25) = 2.25; the width becomes 1280 / 2.25 = 568.889,
  // and half of the extra 88.889 gives the origin -44.444. For 1024x768 the width decides, and the
  // extra 40 of height gives -20.
  const Case cases[] = {
      {960, 640, 2, 480, 320, 0, 0},             // 480:320
      {1280, 720, 2.25, 568.888889, 320, -44.444444, 0},  // 16:9
      {1024, 768, 2.133333, 480, 360, 0, -20},   // 4:3
  };
  for (const Case& c : cases) {
    auto d = make(c.w, c.h);
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_NEAR(d->contentScale(), c.scale, 1e-5);
    EXPECT_NEAR(d->actualContentWidth(), c.actual_w, 1e-5);
    EXPECT_NEAR(d->actualContentHeight(), c.actual_h, 1e-5);
    EXPECT_NEAR(d->screenOriginX(), c.origin_x, 1e-5);
    EXPECT_NEAR(d->screenOriginY(), c.origin_y, 1e-5);
    EXPECT_NEAR(d->visibleRight(), 480 - c.origin_x, 1e-5);
    EXPECT_NEAR(d->visibleBottom(), 320 - c.origin_y, 1e-5);
    // The window's corners are the visible edges; the content centre is the
    // window's centre.
    Point tl = d->window_to_content(0, 0), mid = d->window_to_content(c.w / 2.0, c.h / 2.0);
    EXPECT_NEAR(tl.x, d->visibleLeft(), 1e-9);
    EXPECT_NEAR(tl.y, d->visibleTop(), 1e-9);
    EXPECT_NEAR(mid.x, 240, 1e-9);
    EXPECT_NEAR(mid.y, 160, 1e-9);
    // The way back must undo the letterbox offset too: at 1280 wide, (240 + 44.444) * 2.25 = 640.
    Point back = d->content_to_window().apply(mid);
    EXPECT_NEAR(back.x, c.w / 2.0, 1e-9);
  }
}

TEST_F(DisplayTest, ResizingRecomputesAndDropsAnOverriddenOrigin) {
  auto d = make(1280, 720);
  d->set_screen_origin(-40, 0);
  EXPECT_EQ(d->screenOriginX(), -40);
  EXPECT_NEAR(d->visibleLeft(), -44.444444, 1e-5);  // the visible area is unchanged
  // This size gives an origin of 0, which is neither the override of -40 nor the old -44.444, so a
  // stale value of either kind would show.
  d->set_window_size(480, 320);
  EXPECT_EQ(d->contentScale(), 1);
  EXPECT_EQ(d->screenOriginX(), 0);
}

TEST_F(DisplayTest, HdVariantChosenFromScale175) {
  ASSERT_TRUE(write_png(resources.file("images/a.png"), 4, 4, Rgba{255, 0, 0, 255}));
  // The two variants differ in pixel size, so the texture's width tells which file was read.
  ASSERT_TRUE(write_png(resources.file("images/a-hd.png"), 8, 8, Rgba{0, 0, 255, 255}));
  ASSERT_TRUE(write_png(resources.file("images/plain.png"), 4, 4, Rgba{0, 255, 0, 255}));
  struct Case {
    int w, h;
    bool hd;
  };
  // 555 / 320 = 1.734 falls just short of the threshold, while 840 / 480 and 560 / 320 are exactly
  // 1.75, which already counts as HD.
  for (Case c : {Case{480, 320, false}, Case{833, 555, false}, Case{840, 560, true}, Case{960, 640, true}}) {
    auto d = make(c.w, c.h);
    SCOPED_TRACE(d->contentScale());
    auto img = d->new_image(nullptr, "images/a.png", 30, 30);
    ASSERT_FALSE(img->placeholder());
    EXPECT_EQ(img->texture->width, c.hd ? 8 : 4);
    EXPECT_EQ(d->image_suffix(), c.hd ? "-hd" : "");
    EXPECT_EQ(img->width(), 30);  // drawn at the asked size either way
    // Without an "-hd" file the plain one serves.
    EXPECT_EQ(d->new_image(nullptr, "images/plain.png", 4, 4)->texture->width, 4);
  }
}

TEST_F(DisplayTest, ImagesFromTheDocumentsFolderAndTheCache) {
  ASSERT_TRUE(write_png(documents.file("xpcache/ad.png"), 3, 2, Rgba{1, 2, 3, 255}));
  auto d = make(480, 320);
  auto a = d->new_image(nullptr, "xpcache/ad.png", 30, 20, ImageBase::Documents);
  // Asked for at another size, the image must still share the first one's texture: the drawn size
  // belongs to the node, not to the cached pixels.
  auto b = d->new_image(nullptr, "xpcache/ad.png", 60, 40, ImageBase::Documents);
  ASSERT_FALSE(a->placeholder());
  EXPECT_EQ(a->texture, b->texture);  // read once
  EXPECT_EQ(a->texture->pixel(2, 1), (Rgba{1, 2, 3, 255}));
  EXPECT_EQ(a->texture->pixel(3, 0), Rgba{});  // outside: transparent
  EXPECT_TRUE(d->new_image(nullptr, "xpcache/ad.png", 30, 20)->placeholder());  // not a resource
}

TEST_F(DisplayTest, MissingOrUnreadableImageIsAPlaceholderWithOneDebugLine) {
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // display reads them.
  std::ofstream(resources.file("broken.png")) << "not a png at all";
  auto d = make(480, 320);
  auto missing = d->new_image(nullptr, "images/none.png", 64, 32);
  EXPECT_TRUE(missing->placeholder());
  EXPECT_EQ(missing->width(), 64);
  EXPECT_EQ(missing->height(), 32);
  EXPECT_EQ(lines_with("DISPLAY"), 1u);
  EXPECT_EQ(lines_with("images/none.png"), 1u);
  auto broken = d->new_image(nullptr, "broken.png", 10, 10);
  EXPECT_TRUE(broken->placeholder());
  EXPECT_EQ(lines_with("DISPLAY"), 2u);
  EXPECT_EQ(lines_with("broken.png"), 1u);
  // Placeholders join the stage like other images, so child counts don't depend on whether a file
  // could be read.
  EXPECT_EQ(d->stage()->numChildren(), 2u);
}

TEST_F(DisplayTest, FactoriesPlaceIntoTheParentOrTheStage) {
  auto d = make(480, 320);
  auto g = d->new_group();
  auto c = d->new_container(g.get(), 100, 50);
  auto r = d->new_rounded_rect(c.get(), 20, 10, 4);
  auto l = d->new_line(g.get(), 0, 0, 10, 20);
  auto p = d->new_polygon(g.get(), {{0, 0}, {10, 0}, {5, 8}});
  auto ci = d->new_circle(nullptr, 5);
  EXPECT_EQ(g->parent(), d->stage().get());
  EXPECT_EQ(r->parent(), c.get());
  EXPECT_EQ(r->cornerRadius, 4);
  EXPECT_EQ(c->width(), 100);
  EXPECT_EQ(l->points.size(), 2u);
  EXPECT_EQ(p->width(), 10);
  // Indexes start at 0: the group went in first, and the nodes made in between have other parents.
  EXPECT_EQ(d->stage()->child(1), ci);
  // Only direct children count; the rounded rectangle sits inside the container.
  EXPECT_EQ(g->numChildren(), 3u);
}

TEST_F(DisplayTest, TextIsMeasuredAndAMissingFontFallsBackOnce) {
  auto d = make(960, 640);
  auto a = d->new_text(nullptr, "Hello", "Chalkboard", 20);
  auto b = d->new_text(nullptr, "Hello there, friend", "Chalkboard", 20);
  EXPECT_GT(a->width(), 20);
  EXPECT_GT(b->width(), a->width());
  EXPECT_NEAR(a->height(), 20 * 1.17, 5);  // a line of a 20-point font
  EXPECT_EQ(lines_with("font not found: Chalkboard"), 1u);
  // Measured in points: the same at another window size.
  auto small = make(480, 320);
  EXPECT_EQ(small->new_text(nullptr, "Hello", "Chalkboard", 20)->width(), a->width());
  // Changing the text re-measures; two lines are taller than one.
  double one_line = a->height();
  a->set_text("Hello\nagain");
  EXPECT_GT(a->height(), 1.5 * one_line);
  a->set_text("");
  EXPECT_EQ(a->width(), 0);
  // A font from the resource folder, named with or without ".ttf".
  std::filesystem::create_directories(resources.file("fonts"));
  // The test needs this system font. copy_file throws if it is absent, which fails the test, and
  // it doesn't create the target folder itself.
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", resources.file("fonts/Mono.ttf"));
  auto m1 = d->new_text(nullptr, "iiii", "fonts/Mono", 20);
  auto m2 = d->new_text(nullptr, "iiii", "fonts/Mono.ttf", 20);
  auto sans = d->new_text(nullptr, "iiii", "", 20);
  EXPECT_EQ(m1->width(), m2->width());
  EXPECT_GT(m1->width(), sans->width());  // monospaced i is wider
  // One line comes from each of the two displays; the fonts/Mono names and the empty name add
  // none.
  EXPECT_EQ(lines_with("font not found"), 2u);  // once per display
}

TEST_F(DisplayTest, TextNodesOutliveTheDisplayHarmlessly) {
  auto d = make(480, 320);
  auto t = d->new_text(nullptr, "Hi", "", 12);
  double w = t->width();
  d.reset();
  // With its display gone the text can't be measured again, so the node keeps its last width.
  t->set_text("A much longer text");
  EXPECT_EQ(t->width(), w);
}

}  // namespace
}  // namespace pf
