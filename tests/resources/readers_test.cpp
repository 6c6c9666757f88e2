// The engine's own readers take the generated data without a complaint:
// every skeleton with all its animations, skins and events, every sheet
// with all its frames and sequences.
#include <gtest/gtest.h>

#include "core/room_geometry.h"
#include "platform/anim/animation_state.h"
#include "platform/anim/skeleton.h"
#include "platform/core/log.h"
#include "platform/display/sprite.h"
#include "tests/resources/index.h"

namespace {

using nlohmann::json;

// Each caller makes a fresh log, so lines from one species or sheet cannot fail the check of the
// next.
pf::Log capturing_log() {
  pf::Log log;
  log.set_enabled(true);
  log.set_capture(true);
  return log;
}

// Starts every line on a new, indented row, so the list reads well behind a path or species in a
// failure message. No lines give an empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (auto& l : lines) out += "\n  " + l;
  return out;
}

TEST(Readers, EverySkeletonReadsWhole) {
  for (const char* species : {"cow", "dog", "elephant", "fox", "panda"}) {
    auto path = restest::res_dir() / "images/characters" / species / (std::string(species) + ".json");
    // With false as its third argument, parse returns a discarded value on bad JSON instead of
    // throwing, and is_object then fails with the path.
    auto raw = json::parse(restest::read_file(path), nullptr, false);
    ASSERT_TRUE(raw.is_object()) << path;
    auto log = capturing_log();
    auto data = pf::SkeletonData::read_file(path.string(), 0.25, log);
    ASSERT_TRUE(data) << species << joined(log.lines());
    EXPECT_TRUE(log.lines().empty()) << species << joined(log.lines());
    // The raw JSON is the yardstick: a reader that dropped an entry without logging it would still
    // show up as a lower count.
    EXPECT_EQ(data->animations.size(), raw["animations"].size()) << species;
    EXPECT_EQ(data->skins.size(), raw["skins"].size()) << species;
    // Summed over the whole species, since a single animation may have no events.
    size_t keyed = 0;
    for (auto& [name, a] : data->animations) {
      EXPECT_GT(a->duration, 0) << species << "/" << name;
      keyed += a->events.size();
    }
    EXPECT_GT(keyed, 0u) << species;
  }
}

TEST(Readers, EveryCharacterTakesTheWalk2ToIdleMix) {
  for (const char* species : {"cow", "dog", "elephant", "fox", "panda"}) {
    auto log = capturing_log();
    auto path = restest::res_dir() / "images/characters" / species / (std::string(species) + ".json");
    auto data = pf::SkeletonData::read_file(path.string(), 0.25, log);
    ASSERT_TRUE(data) << species;
    pf::AnimationStateData mixes(data);
    EXPECT_TRUE(mixes.set_mix("walk2", "idle", 0.5, log)) << species << joined(log.lines());
  }
}

TEST(Readers, EverySheetReadsWhole) {
  // An index without any sheet would pass the loop unchecked; the count makes that a failure.
  int sheets = 0;
  for (auto& e : restest::index()) {
    if (e["recipe"] != "sheet") continue;
    ++sheets;
    auto path = e["path"].get<std::string>();
    // Swaps the last four characters for the new extension, so "a/b.png" gives "a/b.json". The
    // path must therefore end in a dot and three characters.
    auto file = restest::res_dir() / (path.substr(0, path.size() - 4) + ".json");
    auto raw = json::parse(restest::read_file(file), nullptr, false);
    auto log = capturing_log();
    auto data = pf::SheetData::load(file.string(), log);
    ASSERT_TRUE(data) << path << joined(log.lines());
    EXPECT_TRUE(log.lines().empty()) << path << joined(log.lines());
    EXPECT_EQ(data->frames.size(), raw["sheet"]["frames"].size()) << path;
    EXPECT_EQ(data->sequences.size(), raw["sequenceData"].size()) << path;
    EXPECT_EQ(data->width, e["size"][0].get<double>()) << path;
  }
  EXPECT_GT(sheets, 0);
}

TEST(Readers, EveryRoomGeometryReadsWhole) {
  for (auto& e : restest::index()) {
    if (e["recipe"] != "geometry") continue;
    auto path = e["path"].get<std::string>();
    auto log = capturing_log();
    // This reader takes the file's text, so the path is passed separately.
    auto geo = duster::parse_room_geometry(restest::read_file(restest::res_dir() / path), log, path);
    EXPECT_FALSE(geo.empty()) << path;
    EXPECT_TRUE(log.lines().empty()) << path << joined(log.lines());
  }
}

}  // namespace
