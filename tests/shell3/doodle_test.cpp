// The scratch-off eraser: stroke segments and their stamps, the smoothing,
// the coverage grid and progress, and a stroke across suspend and resume.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/display/snapshot.h"
#include "platform/display/texture.h"
#include "platform/storage/storage.h"
#include "tests/shell3/room_fixture.h"

namespace duster {
namespace {

class DoodleTest : public RoomTest {
 public:
  DoodlePtr make(double r) {
    if (!app) boot();
    edges = screen_edges(*app);
    bar = std::make_shared<BottomProgressBar>(*app);
    rt->display().stage()->insert(bar);
    auto d = new_doodle(*app, r, bar);
    rt->display().stage()->insert(d);
    tool = new_tool(*app);
    rt->display().stage()->insert(tool);
    return d;
  }
  // One stroke phase at content (x, y), aimed at the tool.
  bool send(Doodle& d, const char* phase, double x, double y) {
    pf::TouchEvent e;
    e.phase = phase;
    e.x = x, e.y = y;
    e.target = tool.get();
    return d.touch(e);
  }
  // Wipes every cell of the screen window [x0, x1] x [y0, y1] directly.
  void wipe_area(Doodle& d, double x0, double x1, double y0, double y1) {
    for (double y = y0; y <= y1; y += 5)
      for (double x = x0; x <= x1; x += 5) d.doodle(x, y);
  }
  // The canvas's picture, row by row (RGBA bytes).
  static std::vector<uint8_t> canvas_pixels(Doodle& d) {
    const pf::Texture& t = d.snapshot->pixels();
    std::vector<uint8_t> out;
    for (int y = 0; y < t.height; ++y) out.insert(out.end(), t.row(y), t.row(y) + 4 * t.width);
    return out;
  }
  static size_t opaque(const std::vector<uint8_t>& px) {
    size_t n = 0;
    for (size_t i = 3; i < px.size(); i += 4) n += px[i] > 0;
    return n;
  }
  ScreenEdges edges{};
  std::shared_ptr<BottomProgressBar> bar;
  ToolPtr tool;
};

// The stamps that a straight move of `len` points along +x from a stroke
// point A makes, with the seeds p1, p2, by the smoothing rule:
// q = w·raw + w1·p1 + w2·p2, raw walking from A past the end by one step.
std::vector<pf::Point> expected_stamps(double r, pf::Point A, double len, pf::Point p1, pf::Point p2) {
  const int steps = std::max(1, static_cast<int>(std::ceil(len / (r / 4 + 1))));
  const double w = len >= 50 ? 0.2 : 0.1, w1 = len >= 50 ? 0.5 : 0.55, w2 = len >= 50 ? 0.3 : 0.35;
  std::vector<pf::Point> out;
  for (int i = 1; i <= static_cast<int>(std::floor(2.1 * steps + 1)); ++i) {
    const pf::Point raw{A.x + i * len / steps, A.y};
    const pf::Point q{w * raw.x + w1 * p1.x + w2 * p2.x, w * raw.y + w1 * p1.y + w2 * p2.y};
    p2 = p1, p1 = q;
    out.push_back({std::floor(q.x + 0.5), std::floor(q.y + 0.5)});
  }
  return out;
}

TEST_F(DoodleTest, SegmentsAndStampsAtRadius20) {
  struct Case {
    double len;
    bool adds_point;
    size_t stamps;
  };
  for (const auto& c : {Case{1.5, false, 0}, Case{4, true, 3}, Case{30, true, 11}, Case{60, true, 22}}) {
    SCOPED_TRACE(c.len);
    auto d = make(20);
    const double x0 = edges.cx - 100.25, y0 = edges.cy + 0.4;
    send(*d, "began", x0, y0);
    // A touch-down alone: three stamps on the touch point.
    ASSERT_EQ(d->erase_history.size(), 3u);
    for (const auto& p : d->erase_history) EXPECT_EQ(p.x, std::floor(x0 - edges.cx + 0.5));
    send(*d, "moved", x0 + c.len, y0);
    EXPECT_EQ(d->stroke_points.size(), c.adds_point ? 2u : 1u);
    ASSERT_EQ(d->erase_history.size(), 3 + c.stamps);
    if (c.stamps) {
      const pf::Point A{x0 - edges.cx, y0 - edges.cy};
      const auto want = expected_stamps(20, A, c.len, A, A);
      for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(d->erase_history[3 + i].x, want[i].x) << i;
        EXPECT_EQ(d->erase_history[3 + i].y, want[i].y) << i;
      }
    }
    d->destroy();
  }
}

TEST_F(DoodleTest, SmoothedPointsAreCutToThreeAndSeedTheNextSegment) {
  auto d = make(20);
  const pf::Point A{-100, 0};
  send(*d, "began", edges.cx + A.x, edges.cy + A.y);
  send(*d, "moved", edges.cx + A.x + 30, edges.cy);  // 3 + 11 points: cut
  ASSERT_EQ(d->smoothed_points.size(), 3u);
  // The kept points are the 8th to 10th of the segment (the last is dropped).
  double qx[13] = {A.x, A.x};
  for (int i = 1; i <= 11; ++i) qx[i + 1] = 0.1 * (A.x + 6 * i) + 0.55 * qx[i] + 0.35 * qx[i - 1];
  EXPECT_NEAR(d->smoothed_points[0].x, qx[9], 1e-9);
  EXPECT_NEAR(d->smoothed_points[1].x, qx[10], 1e-9);
  EXPECT_NEAR(d->smoothed_points[2].x, qx[11], 1e-9);
  // The next segment starts from the two older of the three.
  const size_t before = d->erase_history.size();
  send(*d, "moved", edges.cx + A.x + 34, edges.cy);
  const auto want = expected_stamps(20, {A.x + 30, 0}, 4, {qx[10], 0}, {qx[9], 0});
  ASSERT_EQ(d->erase_history.size(), before + want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(d->erase_history[before + i].x, want[i].x) << i;
}

TEST_F(DoodleTest, ProgressWithAFactorAndOverlappingMasks) {
  auto d = make(20);
  d->progress_needed_factor = 0.75;
  d->add_image(kWebs, "web_4_a.png", 81, 78, edges.cx, edges.cy);
  const int dirt = d->dirt_cells;
  ASSERT_GT(dirt, 100);
  // The same image again at nearly the same place counts each cell once.
  d->add_image(kWebs, "web_4_a", 81, 78, edges.cx + 0.25, edges.cy);
  EXPECT_EQ(d->dirt_cells, dirt);
  EXPECT_EQ(d->drawn_images.size(), 2u);
  // Wipe row after row until three quarters are gone.
  double y = edges.cy - 45;
  while (d->cleared_cells < dirt * 3 / 4) {
    wipe_area(*d, edges.cx - 45, edges.cx + 45, y, y);
    y += 5;
  }
  EXPECT_GE(d->progress, 1.0);
  EXPECT_NEAR(d->progress, d->cleared_cells / double(dirt) / 0.75, 1e-12);
  wipe_area(*d, edges.cx - 50, edges.cx + 50, edges.cy - 50, edges.cy + 50);
  EXPECT_EQ(d->cleared_cells, dirt);
  EXPECT_NEAR(d->progress, 4.0 / 3.0, 1e-12);
  EXPECT_TRUE(bar->shown);
  // A tap far from any dirt wipes nothing and says so.
  EXPECT_FALSE(send(*d, "began", edges.cx + 150, edges.cy + 100));
}

TEST_F(DoodleTest, ATapWipesADiscAroundTheTouchPoint) {
  auto d = make(20);
  d->add_image(kWebs, "web_4_a.png", 81, 78, edges.cx, edges.cy);
  // The mask marks the web's threads; find a dirt cell and tap on it.
  int col = 0, row = 0;
  for (int r = nearest(edges.cy / 5) - 7; r <= nearest(edges.cy / 5) + 7 && !col; ++r)
    for (int c = nearest(edges.cx / 5) - 7; c <= nearest(edges.cx / 5) + 7; ++c)
      if (d->cell(c, r) == 1) {
        col = c, row = r;
        break;
      }
  ASSERT_NE(col, 0);
  EXPECT_TRUE(send(*d, "began", col * 5.0, row * 5.0));
  EXPECT_EQ(d->erase_history.size(), 3u);
  for (int r = row - 3; r <= row + 3; ++r)
    for (int c = col - 3; c <= col + 3; ++c)
      if (std::hypot(c - col, r - row) * 5 <= 20) {
        EXPECT_EQ(d->cell(c, r), 0) << c << "," << r;
      }
}

TEST_F(DoodleTest, NoDirtAndBadMasks) {
  auto d = make(15);
  d->add_image(kWebs, "no_such_web.png", 30, 30, edges.cx, edges.cy);
  EXPECT_TRUE(h.logged("no_such_web"));
  EXPECT_EQ(d->dirt_cells, 0);
  EXPECT_EQ(d->drawn_images.size(), 1u);
  // Without dirt a stroke counts as all done, and the bar shows it.
  send(*d, "began", edges.cx, edges.cy);
  EXPECT_DOUBLE_EQ(d->progress, 1);
  EXPECT_TRUE(bar->shown);
  EXPECT_DOUBLE_EQ(bar->progress, 1);
}

// A resource folder of its own, with masks that are not grids.
pf::test::HarnessOptions bad_masks() {
  const auto dir = std::filesystem::temp_directory_path() / "shell3_bad_masks";
  std::filesystem::create_directories(dir / "images/doodles");
  std::ofstream(dir / "images/doodles/broken") << "[[1, 1], 7]";
  std::ofstream(dir / "images/doodles/words") << "[[1, \"a\"]]";
  std::ofstream(dir / "images/doodles/cut") << "[[1, 1";
  std::ofstream(dir / "images/doodles/good") << "[[1, 1], [0, 1]]";
  pf::test::HarnessOptions o;
  o.resource_dir = dir.string();
  return o;
}

TEST(DoodleMasks, UnreadableMasksAreSkipped) {
  pf::test::Harness h(bad_masks());
  App app(h.rt());
  auto d = new_doodle(app, 20, {});
  h.rt().display().stage()->insert(d);
  for (const char* name : {"broken", "words", "cut"}) {
    d->add_image("images/", name, 20, 20, 100, 100);
    EXPECT_TRUE(h.logged(std::string("No usable mask images/doodles/") + name)) << name;
  }
  EXPECT_EQ(d->dirt_cells, 0);
  d->add_image("images/", "good", 10, 10, 100, 100);
  EXPECT_EQ(d->dirt_cells, 3);
  EXPECT_TRUE(h.errors().empty());
  d->destroy();
  std::filesystem::remove_all(std::filesystem::path(h.rt().storage().resource_dir()));
}

TEST_F(DoodleTest, StrokeStateAcrossSuspendAndResume) {
  struct Case {
    const char* target;
    bool redraws;
  };
  for (const auto& c : {Case{"play", true}, Case{"itunes", false}}) {
    SCOPED_TRACE(c.target);
    boot();
    app->tovira_settings["targetPlatform"] = c.target;
    auto d = make(20);
    d->add_image(kWebs, "web_4_a.png", 81, 78, edges.cx, edges.cy);
    send(*d, "began", edges.cx - 30, edges.cy);
    send(*d, "moved", edges.cx, edges.cy);
    const size_t stamps = d->erase_history.size();
    const int cleared = d->cleared_cells;
    h.frames(1);
    const auto wiped = canvas_pixels(*d);  // the web with a wiped stripe
    ASSERT_GT(opaque(wiped), 0u);
    rt->post_system_event("applicationSuspend");
    EXPECT_TRUE(d->stroke_points.empty());
    EXPECT_TRUE(d->smoothed_points.empty());
    // A move without a new touch-down draws nothing.
    send(*d, "moved", edges.cx + 30, edges.cy);
    EXPECT_EQ(d->erase_history.size(), stamps);
    rt->post_system_event("applicationResume");
    h.frames(1);
    // Where the canvas is redrawn it is empty at first, then shows the
    // images and the wiped stripe again, pixel for pixel.
    EXPECT_EQ(opaque(canvas_pixels(*d)), c.redraws ? 0u : opaque(wiped));
    h.advance(120);
    EXPECT_EQ(canvas_pixels(*d), wiped);
    EXPECT_EQ(d->cleared_cells, cleared);
    EXPECT_EQ(d->erase_history.size(), stamps);
    // The stroke starts again with a touch-down.
    send(*d, "began", edges.cx + 30, edges.cy);
    EXPECT_EQ(d->erase_history.size(), stamps + 3);
    d->destroy();
    reset_app();
  }
}

// The mask maker reads the picture as the shipped masks do: a mask made
// from a web's picture agrees with the web's own mask almost everywhere.
TEST_F(DoodleTest, MaskMakerAgreesWithTheShippedMask) {
  boot();
  auto made = doodle_to_json(*app, {kWebs, "web_4_a.png", 81, 78});
  ASSERT_TRUE(made);
  ASSERT_EQ(made->size(), 78u / 5 + 1);
  ASSERT_EQ((*made)[0].size(), 81u / 5 + 1);
  EXPECT_EQ(pf::Json::parse(rt->storage().read("web_4_a").value_or("null")), pf::Json(*made));
  const auto shipped = pf::Json::parse(*rt->storage().read("images/doodles/web_4_a", pf::Folder::resources));
  size_t same = 0, cells = 0, dirt = 0;
  for (size_t i = 0; i < made->size() && i < shipped.size(); ++i)
    for (size_t j = 0; j < (*made)[i].size() && j < shipped[i].size(); ++j) {
      ++cells;
      dirt += (*made)[i][j];
      same += (*made)[i][j] == shipped[i][j].get<int>();
    }
  EXPECT_GT(dirt, 0u);
  EXPECT_LT(dirt, cells);
  EXPECT_GE(same, cells * 9 / 10);
  EXPECT_FALSE(doodle_to_json(*app, {kWebs, "no_such_picture", 40, 40}));
  EXPECT_FALSE(doodle_to_json(*app, {kWebs, "web_4_a", 0, 40}));
}

TEST_F(DoodleTest, RemoveFadesOutAndDestroys) {
  auto d = make(20);
  d->remove();
  h.advance(250);
  EXPECT_GT(d->alpha, 0);
  EXPECT_FALSE(d->destroyed());
  h.advance(300);
  EXPECT_TRUE(d->destroyed());
}

}  // namespace
}  // namespace duster
