// The fonts open under the names the game uses, the bold font has every
// letter of the daily-bonus labels it draws, in each language's table, and
// the in-house ads' bitmap font draws a number.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "platform/display/display.h"
#include "platform/widget/bitmap_text.h"
#include "tests/resources/index.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// The code points of a UTF-8 text (the tables are well-formed UTF-8).
std::vector<Uint32> code_points(const std::string& s) {
  std::vector<Uint32> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    Uint32 cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

class Fonts : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
  void TearDown() override { TTF_Quit(); }
};

TEST_F(Fonts, OpenUnderTheirNames) {
  for (const char* name : {"Chalkboard.ttf", "Chalkboard-Bold.ttf", "OpenSans-Bold.ttf", "FredokaOne-Regular.ttf"}) {
    TTF_Font* f = TTF_OpenFont((restest::res_dir() / name).c_str(), 20);
    ASSERT_NE(f, nullptr) << name << ": " << TTF_GetError();
    int w = 0, h = 0;
    EXPECT_EQ(TTF_SizeUTF8(f, "DAILY BONUS 12 + 3 =", &w, &h), 0) << name;
    EXPECT_GT(w, 0) << name;
    TTF_CloseFont(f);
  }
}

TEST_F(Fonts, BoldFontHasEveryLetterOfTheDailyBonusLabels) {
  TTF_Font* f = TTF_OpenFont((restest::res_dir() / "Chalkboard-Bold.ttf").c_str(), 20);
  ASSERT_NE(f, nullptr) << TTF_GetError();
  int tables = 0;
  for (auto& file : fs::directory_iterator(restest::res_dir() / "languages")) {
    if (file.path().extension() != ".json") continue;
    ++tables;
    auto t = nlohmann::json::parse(restest::read_file(file.path()), nullptr, false);
    ASSERT_TRUE(t.is_object()) << file.path();
    for (const char* key : {"daily_bonus", "day", "today"}) {
      auto text = t[key]["text"].get<std::string>();
      for (Uint32 cp : code_points(text))
        EXPECT_TRUE(TTF_GlyphIsProvided32(f, cp)) << file.path().filename() << " " << key << ": U+" << std::hex << cp;
    }
  }
  EXPECT_EQ(tables, 6);
  TTF_CloseFont(f);
}

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

Surface load_rgba(const std::filesystem::path& p) {
  Surface raw(IMG_Load(p.c_str()), SDL_FreeSurface);
  if (!raw) return Surface(nullptr, SDL_FreeSurface);
  return Surface(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
}

// Share of the pixels of a box (pixel coordinates) that are bright, or
// opaque for a glyph page.
double share(SDL_Surface* s, double l, double t, double r, double b, int channel) {
  int n = 0, all = 0;
  for (int y = int(t); y < int(b); ++y)
    for (int x = int(l); x < int(r); ++x, ++all) n += static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + channel] > 128;
  return all ? double(n) / all : 0;
}

// "12 000" in white at 40 points on the black stage: each glyph shows on
// screen as it lies in the font's page (compared in 3 x 4 cells), the
// space and the margin before the text stay dark, and the text's width is
// its glyphs' advances.
TEST(BitmapFontResource, DrawsANumber) {
  pf::test::Harness h({.offscreen = true, .resource_dir = restest::res_dir().string()});
  auto font = pf::BitmapFont::load(h.rt().display(), "lib_ads/lib_ads_tovira/open_sans_regular_64");
  ASSERT_TRUE(font);
  ASSERT_EQ(font->pages.size(), 1u);
  ASSERT_TRUE(font->pages[0]);
  EXPECT_EQ(font->size, 64);
  for (char c : std::string("0123456789 ")) ASSERT_TRUE(font->glyphs.count(uint32_t(c))) << c;
  double advances = 0;
  for (char c : std::string("12 000")) advances += font->glyphs[uint32_t(c)].xadvance;
  EXPECT_NEAR(font->measure("12 000"), advances, 1e-9);

  const double size = 40, x0 = 40, y0 = 60;
  auto t = pf::new_bitmap_text(h.rt().display(), nullptr, font, "12 000", size);
  t->set_anchor(0, 0);
  t->x = x0, t->y = y0;
  EXPECT_NEAR(t->text_width(), advances * size / 64, 1e-9);
  h.frames(1);
  auto file = std::filesystem::temp_directory_path() / ("bitmap-font-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(h.screenshot(file.string()));
  auto shot = load_rgba(file);
  std::filesystem::remove(file);
  ASSERT_TRUE(shot) << IMG_GetError();
  auto& d = h.rt().display();
  auto page = load_rgba(restest::res_dir() / ("lib_ads/lib_ads_tovira/open_sans_regular_64" + d.image_suffix() + ".png"));
  ASSERT_TRUE(page);
  const double page_px = page->w / font->scaleW;  // page pixels per font pixel
  const auto a = d.content_to_window();
  const double k = size / 64;
  double pen = x0;
  for (char c : std::string("12 000")) {
    const auto& g = font->glyphs[uint32_t(c)];
    if (c == ' ') {
      EXPECT_EQ(share(shot.get(), (pen + 2) * a.a + a.tx, y0 * a.d + a.ty, (pen + g.xadvance * k - 2) * a.a + a.tx,
                      (y0 + font->lineHeight * k) * a.d + a.ty, 0),
                0);
    } else {
      double l = pen + g.xoffset * k, tp = y0 + g.yoffset * k, w = g.width * k, ht = g.height * k;
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
          double on_screen = share(shot.get(), (l + w * j / 3) * a.a + a.tx, (tp + ht * i / 4) * a.d + a.ty,
                                   (l + w * (j + 1) / 3) * a.a + a.tx, (tp + ht * (i + 1) / 4) * a.d + a.ty, 0);
          double in_page = share(page.get(), (g.x + g.width * j / 3) * page_px, (g.y + g.height * i / 4) * page_px,
                                 (g.x + g.width * (j + 1) / 3) * page_px, (g.y + g.height * (i + 1) / 4) * page_px, 3);
          EXPECT_NEAR(on_screen, in_page, 0.2) << "'" << c << "' cell " << j << "," << i;
        }
    }
    pen += g.xadvance * k;
  }
  EXPECT_EQ(share(shot.get(), (x0 - 20) * a.a + a.tx, y0 * a.d + a.ty, (x0 - 2) * a.a + a.tx, (y0 + 40) * a.d + a.ty, 0),
            0);
}

}  // namespace
