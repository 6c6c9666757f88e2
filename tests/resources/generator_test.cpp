// The generator run on small manifests of its own: a bad line stops the
// run with a message naming it, and a second run remakes only what changed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/resources/index.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string output;
};

class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("resgen-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "manifest");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void manifest(const std::string& text) { std::ofstream(dir_ / "manifest" / "test.txt") << text; }

  Outcome run() {
    std::string cmd = std::string(DUSTER_PYTHON) + " " + DUSTER_GENERATOR + " --jobs 2 --manifests " +
                      (dir_ / "manifest").string() + " --out " + (dir_ / "out").string() + " 2>&1";
    Outcome r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
  }

  fs::path dir_;
};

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
  };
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
}

}  // namespace
