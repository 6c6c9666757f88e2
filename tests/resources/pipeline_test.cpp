// What the rooms' art needs of the generator, run on fixtures of its own: a
// shape of a room's geometry file is painted and read back by the game's
// reader as the same outline, and a sheet made from manifest words alone
// plays in the sprite code.
#include <cmath>
#include <memory>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "core/room_geometry.h"
#include "platform/core/log.h"
#include "platform/display/display.h"
#include "platform/display/sprite.h"
#include "platform/storage/storage.h"
#include "tests/resources/generator.h"
#include "tests/resources/index.h"
#include "tests/support/harness.h"

namespace {

using restest::Generator;
using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

Surface load_rgba(const std::filesystem::path& p) {
  Surface raw(IMG_Load(p.c_str()), SDL_FreeSurface);
  if (!raw) return Surface(nullptr, SDL_FreeSurface);
  return Surface(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
}

int alpha_at(SDL_Surface* s, int x, int y) {
  return static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + 3];
}

double segment_distance(duster::Point p, duster::Point a, duster::Point b) {
  double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double outline_distance(const duster::Polygon& poly, duster::Point p) {
  double d = 1e9;
  for (size_t i = 0; i < poly.size(); ++i) d = std::min(d, segment_distance(p, poly[i], poly[(i + 1) % poly.size()]));
  return d;
}

pf::Log capturing_log() {
  pf::Log log;
  log.set_enabled(true);
  log.set_capture(true);
  return log;
}

// A concave toy outline written as the tables are (a flat list in quarter
// points), painted in both picture sizes; the game's polygon is the
// picture's edge within a pixel of either picture, and the outline the
// generator traces from the picture is that polygon again.
TEST_F(Generator, GeometryIsPaintedAndReadBackAsTheSameOutline) {
  geometry(R"({
    "toy": {"polygon": [-160, -120, 160, -120, 160, 120, 0, 20, -160, 120], "scale": 0.25},
    "shelves": {"rects": [[-30, -20, 60, 4], [-30, 10, 60, 4.5]]},
    "stars": {"points": [[1, 2], [3.5, -4]]},
    "toy_traced": {"trace": "images/toy.png", "origin": [50, 40]}
  })");
  manifest("folder images/\ntoy.png 100x80 paint shape geo=toy origin=50,40 fill=#3a86ff\n");
  auto r = run();
  ASSERT_EQ(r.status, 0) << r.output;

  auto log = capturing_log();
  pf::Storage storage((dir_ / "docs").string(), out().string(), log);
  auto geo = duster::load_room_geometry(storage, log, "test");
  const auto& toy = geo.polygon("toy");
  ASSERT_EQ(toy.size(), 5u) << r.output;
  EXPECT_DOUBLE_EQ(toy[0].x, -40);
  EXPECT_DOUBLE_EQ(toy[0].y, -30);
  EXPECT_DOUBLE_EQ(toy[3].y, 5);
  ASSERT_EQ(geo.rects("shelves").size(), 2u);
  EXPECT_DOUBLE_EQ(geo.rects("shelves")[1].height, 4.5);
  ASSERT_EQ(geo.points("stars").size(), 2u);
  EXPECT_DOUBLE_EQ(geo.points("stars")[1].y, -4);
  EXPECT_TRUE(log.lines().empty());

  // the outline traced back from the picture is the polygon within a point
  const auto& traced = geo.polygons("toy_traced");
  ASSERT_FALSE(traced.empty());
  EXPECT_LE(traced.front().size(), 12u);  // a few vertices, not a staircase
  int probes = 0;
  for (double y = -39.5; y < 40; y += 0.5)
    for (double x = -49.5; x < 50; x += 0.5) {
      duster::Point p{x, y};
      if (outline_distance(toy, p) <= 1) continue;
      ++probes;
      ASSERT_EQ(duster::pointInPolygons(traced, p), duster::pointInPolygon(toy, p)) << x << "," << y;
    }
  EXPECT_GT(probes, 20000);

  for (auto [file, px_per_pt] : {std::pair{"toy.png", 1.0}, std::pair{"toy-hd.png", 2.0}}) {
    auto pic = load_rgba(out() / "images" / file);
    ASSERT_TRUE(pic) << file << ": " << IMG_GetError();
    int checked = 0;
    for (int y = 0; y < pic->h; ++y)
      for (int x = 0; x < pic->w; ++x) {
        // the pixel's centre, in the shape's points (origin 50, 40)
        duster::Point p{(x + 0.5) / px_per_pt - 50, (y + 0.5) / px_per_pt - 40};
        if (outline_distance(toy, p) * px_per_pt <= 1) continue;
        ++checked;
        int a = alpha_at(pic.get(), x, y);
        if (duster::pointInPolygon(toy, p))
          EXPECT_GE(a, 240) << file << " pixel " << x << "," << y << " lies inside the polygon";
        else
          EXPECT_LE(a, 15) << file << " pixel " << x << "," << y << " lies outside the polygon";
      }
    EXPECT_GT(checked, pic->w * pic->h * 3 / 4) << file;
  }
}

TEST_F(Generator, TracedShapesComeFromPicturesAndAreNotPaintedFrom) {
  manifest("ok.png 10x10 paint disc\n");
  geometry(R"({"t": {"trace": "images/none.png"}})");
  auto r = run();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("test.geometry.json:1: geometry/test.json (geometry): shape 't' traces 'images/none.png', "
                          "which no picture line makes"),
            std::string::npos)
      << r.output;

  geometry(R"({"t": {"trace": "ok.png"}})");
  manifest("ok.png 10x10 paint disc\nbad.png 10x10 paint shape geo=t\n");
  r = run();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("test.txt:2: bad.png (paint): shape 't' is traced from a picture"), std::string::npos)
      << r.output;
}

TEST(RoomGeometry, FaultyFilesGiveADebugLineAndNothing) {
  auto log = capturing_log();
  auto bad = duster::parse_room_geometry(
      R"({"ok": {"points": [[1, 2]]}, "short": {"polygons": [[[0, 0], [1, 1]]]},
          "text": {"rects": [["a", 0, 1, 1]]}, "both": {"points": [], "rects": []}})",
      log, "geometry/x.json");
  EXPECT_TRUE(bad.has("ok"));
  for (const char* name : {"short", "text", "both"}) {
    EXPECT_FALSE(bad.has(name)) << name;
    EXPECT_TRUE(log.contains(std::string("shape '") + name + "' is not well formed")) << name;
  }
  EXPECT_TRUE(bad.polygon("ok").empty());  // a point list asked for as a polygon
  EXPECT_TRUE(log.contains("geometry/x.json has no polygons 'ok'"));

  log.clear();
  EXPECT_TRUE(duster::parse_room_geometry("[1, 2", log, "geometry/y.json").empty());
  EXPECT_TRUE(log.contains("geometry/y.json is not a geometry file"));

  log.clear();
  pf::Storage storage("", std::filesystem::temp_directory_path().string(), log);
  auto none = duster::load_room_geometry(storage, log, "no_such_room");
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(none.rects("shelves").empty());
  EXPECT_TRUE(log.contains("geometry/no_such_room.json is missing or unreadable"));
}

// A sheet from the generic recipe: emoji frames with their own words, one
// frame of another painter, two sequences; the sprite code reads it and
// walks the frames on the clock.
TEST_F(Generator, GridSheetPlaysInTheSpriteCode) {
  manifest("folder images/\n"
           "fly.png 29x98 sheet grid frame=27x21 frames=\"🐝|🐝 rot=15|paint=disc colour=#3a86ff|💥\" "
           "seqs=\"fly:1-3:300:0;splash:4,1:400:1\"\n");
  auto r = run();
  ASSERT_EQ(r.status, 0) << r.output;

  pf::test::Harness h({.resource_dir = out().string()});
  auto& log = h.rt().log();
  auto data = pf::SheetData::load((out() / "images/fly.json").string(), log);
  ASSERT_TRUE(data);
  ASSERT_EQ(data->frames.size(), 4u);
  EXPECT_DOUBLE_EQ(data->frames[3].y, 77);  // 2 + 3 x (21 + 4)
  EXPECT_DOUBLE_EQ(data->width, 29);
  ASSERT_EQ(data->sequences.size(), 2u);
  EXPECT_EQ(data->sequences[0].frames, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(data->sequences[1].frames, (std::vector<int>{4, 1}));

  auto sheet = std::make_shared<pf::ImageSheet>(h.rt().display().texture("images/fly.png"), "images/fly.png", *data);
  ASSERT_TRUE(sheet->texture());
  auto s = std::make_shared<pf::Sprite>(sheet, data->sequences, h.rt().clock(), log);
  s->play();
  h.advance(150);
  s->update();
  EXPECT_EQ(s->sheet_frame(), 2);
  s->setSequence("splash");
  EXPECT_EQ(s->sheet_frame(), 4);

  // every frame holds its own picture: ink inside each rectangle
  auto pic = load_rgba(out() / "images/fly.png");
  ASSERT_TRUE(pic);
  for (auto& f : data->frames) {
    int ink = 0;
    for (int y = int(f.y); y < int(f.y + f.height); ++y)
      for (int x = int(f.x); x < int(f.x + f.width); ++x) ink += alpha_at(pic.get(), x, y) > 128;
    EXPECT_GT(ink, 50) << "frame at y " << f.y;
  }
}

}  // namespace
