// The generator run on small manifests of its own: a bad line stops the
// run with a message naming it, and a second run remakes only what changed.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/resources/generator.h"
#include "tests/resources/index.h"

namespace {

namespace fs = std::filesystem;
using restest::Generator;

TEST_F(Generator, BadLinesFailNamingTheLine) {
  struct Case {
    std::string line, says;
  } cases[] = {
      {"folder images/\nbad.png 20x20 paint emoji \U0010FFF0\n", "no glyph"},
      {"Broken.ttf - font /nonexistent/Broken.ttf\n", "font file /nonexistent/Broken.ttf is missing"},
      {"bad.png 20x20 paint no_such_painter\n", "unknown painter"},
      {"bad.png 20 paint emoji x\n", "size must be WxH"},
      {"bad - mask images/none.png\n", "which no image line of the manifest makes"},
      {"bad.png 20x20 sheet boom\n", "sheet 'boom' is 142x514 points"},
      {"bad - copy no/such/file.json\n", "is missing"},
      {"bad.png 20x20 paint shape geo=none\n", "test.geometry.json has no shape 'none'"},
      {"bad.png 20x20 paint shape geo=other:dots\n", "no geometry file other.geometry.json"},
      {"bad.png 29x98 sheet grid frame=27x21 count=4 paint=disc seqs=fly:1-5:300\n",
       "frames '1-5' lie outside the sheet's 4 frames"},
      {"bad.png 30x98 sheet grid frame=27x21 count=4 paint=disc\n", "is 29x98 points, the manifest says 30x98"},
      {"bad.png 29x98 sheet grid count=4 paint=disc\n", "needs frame=WxH"},
      // the coverage-mask checks name the mask and say what is wrong
      {"erasable crack_4\n", "erasable picture 'crack_4' has no coverage mask"},
      {"foam.png 40x40 paint disc colour=#ffffffc0 doodle=foam\n",
       "images/doodles/foam (mask): 52 visible cells of pure white would read as clean"},
      {"speck.png 100x100 paint shape geo=dot fill=#553311 doodle=speck\n",
       "images/doodles/speck (mask): dirt share 1% (4 of 400 cells) is below the floor 10%"},
      {"speck.png 100x100 paint shape geo=dot fill=#553311 doodle=speck min_dirt=0.5\n", "below the floor 50%"},
  };
  geometry(R"({"tub": {"polygon": [0, 0, 10, 0, 5, 5]}, "dot": {"rects": [[0, 0, 8, 8]]}})");
  for (auto& c : cases) {
    manifest("ok.png 10x10 paint disc\n" + c.line);
    auto r = run();
    EXPECT_NE(r.status, 0) << c.line;
    EXPECT_NE(r.output.find("test.txt:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
}

TEST_F(Generator, SecondRunRemakesOnlyWhatChanged) {
  manifest("a.png 10x10 paint disc\nb.png 12x12 paint coin\n");
  auto first = run();
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find("2 made, 0 up to date"), std::string::npos) << first.output;
  EXPECT_TRUE(fs::exists(dir_ / "out" / "a-hd.png"));

  auto again = run();
  EXPECT_NE(again.output.find("0 made, 2 up to date"), std::string::npos) << again.output;

  manifest("a.png 10x10 paint disc colour=#ff000080\n");  // a changed, b gone
  auto third = run();
  EXPECT_NE(third.output.find("1 made, 0 up to date"), std::string::npos) << third.output;
  EXPECT_FALSE(fs::exists(dir_ / "out" / "b.png"));
  EXPECT_FALSE(fs::exists(dir_ / "out" / "b-hd.png"));

  fs::remove(dir_ / "out" / "a-hd.png");  // a lost file is made again
  auto fourth = run();
  EXPECT_NE(fourth.output.find("1 made, 0 up to date"), std::string::npos) << fourth.output;
  EXPECT_TRUE(fs::exists(dir_ / "out" / "a-hd.png"));

  manifest("a.png 142x514 sheet boom\n");  // the same name, now a sheet with its data
  ASSERT_EQ(run().status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "out" / "a.json"));
  manifest("a.png 10x10 paint disc\n");  // a plain picture again: its data goes
  ASSERT_EQ(run().status, 0);
  EXPECT_FALSE(fs::exists(dir_ / "out" / "a.json"));
  EXPECT_TRUE(fs::exists(dir_ / "out" / "a.png"));

  // a shape painted from the room's geometry: a new outline remakes the
  // geometry, the room's picture and the picture's mask, and nothing of
  // another room
  geometry(R"({"box": {"rects": [[0, 0, 20, 20]]}})");
  manifest("m.png 40x40 paint shape geo=box fill=#553311 doodle=m\n");
  std::ofstream(dir_ / "manifest" / "other.txt") << "a.png 10x10 paint disc\n";
  ASSERT_EQ(run().status, 0);
  auto small = restest::read_file(dir_ / "out" / "images/doodles/m");
  geometry(R"({"box": {"rects": [[0, 0, 30, 30]]}})");
  auto moved = run();
  EXPECT_NE(moved.output.find("3 made, 1 up to date"), std::string::npos) << moved.output;
  EXPECT_NE(restest::read_file(dir_ / "out" / "images/doodles/m"), small);
}

}  // namespace
