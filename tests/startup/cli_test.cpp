/*
 * Checks how command-line options and timed script lines become a list of actions, and that
 * scheduled actions run on the runtime's clock. Both parsers hand back either a parsed line or an
 * error text, so a bad input shows as an empty line. The last test skips parsing and schedules two
 * dumps directly on a harness.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/cli.h"
#include "platform/display/display.h"
#include "tests/support/harness.h"

namespace duster {
namespace {

TEST(CommandLine, OptionsAndTheirErrors) {
  auto ok = parse_command_line({"--store", "itunes", "--device", "iphone", "--headless", "--run-for", "2000",
                                "--screenshot", "1500:a.png", "--screenshot", "1900:b.png", "--seed", "7", "--debug"});
  ASSERT_TRUE(ok.line) << ok.error;
  EXPECT_EQ(ok.line->store, "itunes");
  EXPECT_EQ(ok.line->runtime.device_profile, "iphone");
  EXPECT_TRUE(ok.line->runtime.headless);
  EXPECT_TRUE(ok.line->runtime.offscreen);  // headless screenshots draw off-screen
  EXPECT_FALSE(ok.line->runtime.audio_device);
  EXPECT_EQ(ok.line->run_for, 2000);
  // A repeated --screenshot adds an action and does not replace the earlier one.
  EXPECT_EQ(ok.line->actions.size(), 2u);
  EXPECT_EQ(*ok.line->seed, 7u);
  // In turn: an unknown device, a screenshot without a file, a time that is no number, a missing
  // value, an unknown option and a script that cannot be read.
  for (auto bad : std::vector<std::vector<std::string>>{{"--device", "toaster"},
                                                        {"--screenshot", "1500"},
                                                        {"--screenshot", "x:a.png"},
                                                        {"--run-for"},
                                                        {"--what"},
                                                        {"--script", "/nonexistent/script.txt"}})
    EXPECT_FALSE(parse_command_line(bad).line) << bad[0];
}

TEST(CommandLine, ScriptLines) {
  auto r = parse_script(
      "# a comment\n100 tap 10 20\n\n200 drag 1 2 3 4 500\n300 key back\n400 screenshot s.png\n500 dump t.json\n", {});
  ASSERT_TRUE(r.line) << r.error;
  ASSERT_EQ(r.line->actions.size(), 5u);
  EXPECT_EQ(r.line->actions[4].kind, "dump");
  EXPECT_EQ(r.line->actions[4].text, "t.json");
  EXPECT_EQ(r.line->actions[1].kind, "drag");
  // The leading time, 200, is kept out of the numbers, which hold only what follows the verb.
  EXPECT_EQ(r.line->actions[1].numbers, (std::vector<double>{1, 2, 3, 4, 500}));
  EXPECT_EQ(r.line->actions[2].text, "back");
  // A line fails for a missing or negative time, an unknown verb, or too few arguments.
  for (auto bad : {"tap 10 20", "100 tap 10", "100 jump 1 2", "100 drag 1 2 3 4", "100 key", "-5 key back", "100 dump"})
    EXPECT_FALSE(parse_script(bad, {}).line) << bad;
  EXPECT_NE(parse_script("1 tap 1 2\n2 fly\n", {}).error.find("line 2"), std::string::npos);
}

TEST(CommandLine, ADumpWritesTheDisplayTreeAndAnUnwritableOneCounts) {
  pf::test::Harness h;
  auto img = h.rt().display().new_image(h.rt().display().stage().get(), "images/ui/side_menu.png", 10, 20);
  img->name = "menu";
  const std::string file = (h.documents() / "tree.json").string();
  int failures = 0;
  // Both dumps are due at 100 ms, and the second names a folder that does not exist. Its failure
  // is added to the counter and must not keep the first from being written.
  schedule_actions(h.rt(), {{100, "dump", {}, file}, {100, "dump", {}, (h.documents() / "no/such/folder.json").string()}},
                   failures);
  h.advance(50);
  EXPECT_FALSE(std::ifstream(file).good());  // not before its time
  h.advance(100);
  std::ifstream in(file);
  const auto tree = pf::Json::parse(in);
  ASSERT_FALSE(tree["children"].empty());
  // The image was added to the stage last, so it is the last child; names is a list even for one
  // name.
  EXPECT_EQ(tree["children"].back()["names"], pf::Json({"menu"}));
  EXPECT_EQ(failures, 1);
}

}  // namespace
}  // namespace duster
