#include "platform/widget/bitmap_text.h"

#include <gtest/gtest.h>

#include "platform/display/display.h"
#include "tests/support/harness.h"

namespace pf {
namespace {

// A font drawn at 64: "1" 30 wide advancing 36, "2" likewise, "é" (U+00E9),
// a space without a picture, and a kerning pair "1" "2" of -4.
constexpr const char* kFont = R"(info face="Open Sans" size=64 bold=0
common lineHeight=80 base=60 scaleW=128 scaleH=128 pages=1
page id=0 file="font.png"
chars count=4
char id=49 x=0 y=0 width=30 height=50 xoffset=2 yoffset=10 xadvance=36 page=0
char id=50 x=32 y=0 width=30 height=50 xoffset=2 yoffset=10 xadvance=36 page=0
char id=233 x=64 y=0 width=30 height=60 xoffset=1 yoffset=0 xadvance=34 page=0
char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=16 page=0
kerning first=49 second=50 amount=-4
)";

TEST(BitmapTextTest, GlyphsLineUpScaledFromTheFontSize) {
  test::Harness h;
  auto font = BitmapFont::parse(kFont);
  ASSERT_TRUE(font);
  font->pages.push_back(Texture::blank(256, 256));  // a "-hd" page: twice the pixels
  EXPECT_DOUBLE_EQ(font->measure("12"), 68);
  EXPECT_DOUBLE_EQ(font->measure("1 \xC3\xA9"), 36 + 16 + 34);

  auto t = new_bitmap_text(h.rt().display(), nullptr, font, "12 \xC3\xA9?", 16);  // "?" has no glyph
  t->set_anchor(0, 1);  // bottom-left at the node's position
  ASSERT_EQ(t->numChildren(), 3u);  // the space draws nothing
  auto first = std::static_pointer_cast<ImageNode>(t->child(0));
  auto second = std::static_pointer_cast<ImageNode>(t->child(1));
  auto e = std::static_pointer_cast<ImageNode>(t->child(2));
  EXPECT_DOUBLE_EQ(t->text_height(), 20);
  EXPECT_DOUBLE_EQ(first->x, 0.5);     // xoffset 2 at a quarter of the size
  EXPECT_DOUBLE_EQ(first->y, -20 + 2.5);
  EXPECT_DOUBLE_EQ(first->width(), 7.5);
  EXPECT_DOUBLE_EQ(second->x, 9 - 1 + 0.5);  // advance 36 / 4, kerning -4 / 4
  EXPECT_EQ(second->src_x, 64);              // doubled on the "-hd" page
  EXPECT_EQ(second->src_w, 60);
  EXPECT_DOUBLE_EQ(e->x, (36 + 32 + 16) / 4.0 + 0.25);
  t->set_color({1, 0, 0, 1});
  EXPECT_FLOAT_EQ(e->fill.g, 0);
}

TEST(BitmapTextTest, MissingFontIsAnEmptyTextAndADebugLine) {
  test::Harness h;
  EXPECT_FALSE(BitmapFont::load(h.rt().display(), "lib_ads/none/open_sans_regular_64"));
  EXPECT_TRUE(h.logged("bitmap font missing or unreadable"));
  auto t = new_bitmap_text(h.rt().display(), nullptr, nullptr, "12", 15);
  EXPECT_EQ(t->numChildren(), 0u);
  EXPECT_DOUBLE_EQ(t->text_width(), 0);
  EXPECT_FALSE(BitmapFont::parse("not a font"));
}

}  // namespace
}  // namespace pf
