// The generated pictures keep their promises: every coverage mask is the
// grid its image gives by the eraser's rule, every picture has its "-hd"
// twin at twice the pixels, and every sheet's data fits its picture.
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "tests/resources/index.h"
#include "tests/resources/pixels.h"

namespace {

using nlohmann::json;
using restest::load_rgba;

// Over white, a pixel shows pure white exactly when it is fully transparent
// or itself pure white.
bool white_at(SDL_Surface* s, int x, int y) {
  // The grid can sample past the right or bottom edge; such a point counts as white, so its cell
  // becomes 0 and no pixel outside the surface is read.
  if (x >= s->w || y >= s->h) return true;
  auto* p = restest::pixel(s, x, y);
  return p[3] == 0 || (p[0] == 255 && p[1] == 255 && p[2] == 255);
}

// The eraser's grid for an image of w x h points drawn at one pixel a point.
json expected_grid(SDL_Surface* s, double w, double h) {
  json rows = json::array();
  // The bound is inclusive, so a height of 100 gives 21 rows, not 20: they sample y = 2, 7, ... 97
  // and then 102, which lies outside the picture and gives 0.
  for (int i = 0; i <= int(std::floor(h / 5)); ++i) {
    json row = json::array();
    for (int j = 0; j <= int(std::floor(w / 5)); ++j)
      row.push_back(white_at(s, int(std::floor(5 * j + 2.5)), int(std::floor(5 * i + 2.5))) ? 0 : 1);
    rows.push_back(row);
  }
  return rows;
}

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    idx_ = restest::index();
    ASSERT_FALSE(idx_.empty()) << "no resources at " << restest::res_dir() << " (build target 'resources')";
    // Lets a mask's record find the record of its image by path; if two records shared a path, the
    // later one would stay.
    for (auto& e : idx_) by_path_[e["path"].get<std::string>()] = e;
  }
  json idx_;
  std::map<std::string, json> by_path_;
};

TEST_F(Pictures, EveryMaskIsTheGridOfItsImage) {
  int masks = 0;
  for (auto& e : idx_) {
    if (e["recipe"] != "mask") continue;
    ++masks;
    auto path = e["path"].get<std::string>();
    auto img = by_path_.find(e["image"].get<std::string>());
    ASSERT_NE(img, by_path_.end()) << path << " names an image that the manifest does not make";
    // The grid's extent comes from the size in points in the index, while its samples come from
    // the plain picture's pixels.
    double w = img->second["size"][0], h = img->second["size"][1];
    auto pic = load_rgba(restest::res_dir() / img->first);
    ASSERT_TRUE(pic) << img->first << ": " << IMG_GetError();
    // With exceptions off, a missing or malformed file parses to a discarded value, which the
    // array check below reports as a failure.
    auto mask = json::parse(restest::read_file(restest::res_dir() / path), nullptr, false);
    ASSERT_TRUE(mask.is_array()) << path << " is not a JSON array";
    EXPECT_EQ(mask, expected_grid(pic.get(), w, h)) << path << " does not match " << img->first;
    // Equality alone would pass an all-zero mask of a blank image, so the cells are summed to
    // require at least one 1.
    int dirt = 0;
    for (auto& row : mask)
      for (auto& v : row) dirt += v.get<int>();
    EXPECT_GT(dirt, 0) << path << " has nothing to wipe";
  }
  EXPECT_GT(masks, 0);
}

TEST_F(Pictures, EveryPictureHasItsHdTwinAtTwiceThePixels) {
  for (auto& e : idx_) {
    if (e["size"].is_null() || e["recipe"] == "mask") continue;
    auto path = e["path"].get<std::string>();
    // Drops the four characters of the extension, so "a.png" leads to "a-hd.png".
    auto stem = path.substr(0, path.size() - 4);
    auto plain = load_rgba(restest::res_dir() / path);
    auto hd = load_rgba(restest::res_dir() / (stem + "-hd.png"));
    ASSERT_TRUE(plain && hd) << path << " or its -hd twin does not load";
    EXPECT_EQ(plain->w, std::lround(double(e["size"][0]))) << path;
    EXPECT_EQ(plain->h, std::lround(double(e["size"][1]))) << path;
    // The twin is measured against the rounded plain size: a width of 10.5 points needs 11 pixels
    // here and 22 in the twin, not 21.
    EXPECT_EQ(hd->w, 2 * plain->w) << path;
    EXPECT_EQ(hd->h, 2 * plain->h) << path;
  }
}

TEST_F(Pictures, SheetDataFitsItsPicture) {
  int sheets = 0;
  for (auto& e : idx_) {
    if (e["recipe"] != "sheet") continue;
    ++sheets;
    auto path = e["path"].get<std::string>();
    auto data = json::parse(restest::read_file(restest::res_dir() / (path.substr(0, path.size() - 4) + ".json")),
                            nullptr, false);
    ASSERT_TRUE(data.is_object()) << path;
    auto& sheet = data["sheet"];
    EXPECT_EQ(sheet["sheetContentWidth"], e["size"][0]) << path;
    EXPECT_EQ(sheet["sheetContentHeight"], e["size"][1]) << path;
    int n = int(sheet["frames"].size());
    for (auto& f : sheet["frames"]) {
      EXPECT_GE(f["x"].get<double>(), 0) << path;
      EXPECT_GE(f["y"].get<double>(), 0) << path;
      EXPECT_LE(f["x"].get<double>() + f["width"].get<double>(), e["size"][0].get<double>()) << path;
      EXPECT_LE(f["y"].get<double>() + f["height"].get<double>(), e["size"][1].get<double>()) << path;
    }
    ASSERT_FALSE(data["sequenceData"].empty()) << path;
    for (auto& s : data["sequenceData"]) {
      EXPECT_TRUE(s["name"].is_string()) << path;
      EXPECT_GT(s["time"].get<double>(), 0) << path;
      // A sequence either lists its frames or gives a run by start and count. Both number frames
      // from 1, so start 2 with count 3 ends at frame 2 + 3 - 1 = 4 and needs n of at least 4.
      if (s.contains("frames")) {
        for (auto& k : s["frames"]) EXPECT_TRUE(k.get<int>() >= 1 && k.get<int>() <= n) << path;
      } else {
        EXPECT_GE(s["start"].get<int>(), 1) << path;
        EXPECT_LE(s["start"].get<int>() + s["count"].get<int>() - 1, n) << path;
      }
    }
  }
  // Without this, an index with no sheet records would pass with nothing checked.
  EXPECT_GT(sheets, 0);
}

}  // namespace
