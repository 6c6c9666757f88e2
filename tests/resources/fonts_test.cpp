// The fonts open under the names the game uses, and the bold font has every
// letter of the daily-bonus labels it draws, in each language's table.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "tests/resources/index.h"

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

}  // namespace
