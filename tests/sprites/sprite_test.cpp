/*
 * Steps sheet sprites through their sequences on a clock that moves only when a test advances it,
 * and checks the frame shown, the picture area read and the order of listener events. The fixture
 * builds each sprite from one small sheet and records its events, and its tests then advance time
 * and update together. A separate test leaves the updating to the runtime's own frames, and the
 * last one checks how sheet data is read from JSON.
 */
#include "platform/display/sprite.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/display/display.h"
#include "platform/display/on_frames.h"
#include "platform/time/clock.h"
#include "tests/support/harness.h"

namespace pf {
namespace {

// Four frames of 20 x 10 points in one column, on a plain (not "-hd") picture.
SheetData column_sheet() {
  SheetData d;
  d.frames = SheetData::uniform(20, 10, 4, 20);
  d.width = 20, d.height = 40;
  // Each entry gives the name, the sheet frames, the milliseconds for one run and the loop count,
  // where 0 means endless. All three come to 100 ms a frame: 400 / 4, 200 / 2 and 300 / 3. Since
  // boom runs backwards, its place in the sequence and its sheet frame differ at every step.
  d.sequences = {{"boom", {4, 3, 2, 1}, 400, 1}, {"twice", {1, 2}, 200, 2}, {"spin", {1, 2, 3}, 300, 0}};
  return d;
}

struct SpriteTest : ::testing::Test {
  Clock clock;
  Log log;
  std::vector<std::string> events;
  // The default picture has the sheet's own 20 x 40 size, so one pixel is one point.
  std::shared_ptr<Sprite> make(std::shared_ptr<Texture> tex = Texture::blank(20, 40)) {
    SheetData d = column_sheet();
    auto s = std::make_shared<Sprite>(std::make_shared<ImageSheet>(tex, "sheet.png", d), d.sequences, clock, log);
    // Events carry the sheet frame, not the place in the sequence, so boom begins with "began:4".
    s->add_sprite_listener([this](Sprite& sp, const std::string& phase) {
      events.push_back(phase + ":" + std::to_string(sp.sheet_frame()));
    });
    return s;
  }
  // Runs n frames of 1000/60 ms, updating like the runtime's frame
  // listener does (6 frames are 100 ms).
  void frames(Sprite& s, int n) {
    for (int i = 0; i < n; ++i) {
      // The clock has to move first: update takes no time argument and goes by this clock, so the
      // reverse order would lag one step behind.
      clock.advance(Clock::kFrameMs);
      s.update();
    }
  }
};

TEST_F(SpriteTest, PlaysOnceThroughItsFramesAndStopsOnTheLast) {
  log.set_capture(true);
  auto s = make();
  s->setSequence("boom");
  s->play();
  EXPECT_EQ(s->sheet_frame(), 4);
  frames(*s, 5);
  EXPECT_EQ(s->sheet_frame(), 4);
  frames(*s, 1);  // 100 ms have passed
  EXPECT_EQ(s->sheet_frame(), 3);
  // With the six steps before, this makes 24 steps or 400 ms, exactly one run of boom.
  frames(*s, 18);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->frame(), 4);
  EXPECT_EQ(s->sheet_frame(), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"began:4", "next:3", "next:2", "next:1", "ended:1"}));
  // The frame sets the picture's source rectangle and the node's size.
  EXPECT_EQ(s->src_y, 0);
  EXPECT_EQ(s->src_h, 10);
  EXPECT_DOUBLE_EQ(s->width(), 20);
}

TEST_F(SpriteTest, LoopCountsRunsAndForeverNeverEnds) {
  auto s = make();
  s->setSequence("twice");
  s->play();
  // 25 steps are about 417 ms, just past two runs of 200 ms. The second run opens with "loop:1" in
  // place of a "next:1".
  frames(*s, 25);
  EXPECT_EQ(events, (std::vector<std::string>{"began:1", "next:2", "loop:1", "next:2", "ended:2"}));
  events.clear();
  s->setSequence("spin");
  s->play();
  frames(*s, 18 * 20 + 9);  // twenty runs and half of the next
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->frame(), 2);
  EXPECT_EQ(std::count(events.begin(), events.end(), "loop:1"), 20);
}

TEST_F(SpriteTest, PauseKeepsTheFrameAndPlayGoesOnFromIt) {
  auto s = make();
  s->setSequence("spin");
  s->play();
  frames(*s, 9);
  s->pause();
  frames(*s, 60);
  EXPECT_EQ(s->frame(), 2);
  s->play();
  // Pausing came 50 ms into frame 2, yet that frame lasts another full six steps: play starts the
  // current frame's 100 ms afresh instead of using up the remainder.
  frames(*s, 5);
  EXPECT_EQ(s->frame(), 2);
  frames(*s, 1);
  EXPECT_EQ(s->frame(), 3);
}

TEST_F(SpriteTest, AnEndedSequencePlaysAgainFromItsStart) {
  auto s = make();
  s->setSequence("boom");
  s->play();
  frames(*s, 30);
  events.clear();
  s->play();
  EXPECT_EQ(s->sheet_frame(), 4);
  EXPECT_EQ(events, (std::vector<std::string>{"began:4"}));
}

TEST_F(SpriteTest, BadNamesAndFramesGiveTheNearestSoundChoice) {
  log.set_capture(true);
  auto s = make();
  s->setSequence("nope");
  // An unknown name leaves the current sequence in place, which for a new sprite is the first in
  // the list.
  EXPECT_EQ(s->sequence(), "boom");
  EXPECT_TRUE(log.contains("no sequence \"nope\""));
  s->setFrame(9);
  EXPECT_EQ(s->frame(), 4);
  s->setFrame(-2);
  EXPECT_EQ(s->frame(), 1);
  EXPECT_TRUE(log.contains("frame 9 out of range"));
}

TEST_F(SpriteTest, MissingPictureDrawsPlaceholdersOfTheFrameSize) {
  auto s = make(nullptr);
  EXPECT_TRUE(s->placeholder());
  EXPECT_DOUBLE_EQ(s->height(), 10);
  s->play();
  frames(*s, 15);  // 250 ms
  // No sequence was chosen, so boom plays; 250 ms falls in its third frame, from 200 to 300 ms.
  EXPECT_EQ(s->frame(), 3);
}

TEST_F(SpriteTest, HdPictureReadsTwiceThePixels) {
  // Twice the sheet's 20 x 40 points each way, so source rectangles double while node sizes do
  // not.
  auto s = make(Texture::blank(40, 80));
  s->setSequence("boom");  // sheet frame 4: y 30 points
  EXPECT_EQ(s->src_y, 60);
  EXPECT_EQ(s->src_h, 20);
  EXPECT_DOUBLE_EQ(s->height(), 10);  // points stay points
}

TEST_F(SpriteTest, RemovedSpriteStopsAndTellsNothing) {
  auto s = make();
  s->play();
  s->removeSelf();
  // Cleared after the removal, so only what later updates send would fail the test.
  events.clear();
  frames(*s, 30);
  EXPECT_TRUE(events.empty());
}

TEST(SpriteOnRuntimeTest, RuntimeFramesMoveItUntilItIsRemoved) {
  test::Harness h;
  SheetData d = column_sheet();
  auto s = new_sprite(h.rt().display(), nullptr, "images/no_such_sheet.png", d, h.rt().clock());
  EXPECT_TRUE(h.logged("no_such_sheet"));  // the display's line for a missing picture
  EXPECT_EQ(s->parent(), h.rt().display().stage().get());
  update_on_frames(h.rt(), s);
  s->setSequence("spin");
  s->play();
  h.advance(250);
  EXPECT_EQ(s->frame(), 3);
  s->removeSelf();
  // Still playing, it would have reached 350 ms and wrapped round to frame 1.
  h.advance(100);  // the frame listener goes quietly
  EXPECT_EQ(s->frame(), 3);
  EXPECT_TRUE(h.errors().empty());
}

TEST(SheetDataTest, ReadsFrameListsRangesAndUniformLayouts) {
  Log log;
  log.set_capture(true);
  auto d = SheetData::parse(nlohmann::json::parse(R"({
    "sheet": {"frames": [{"x": 2, "y": 2, "width": 30, "height": 30}, {"x": 36, "y": 2, "width": 26, "height": 30}],
              "sheetContentWidth": 62, "sheetContentHeight": 100},
    "sequenceData": [{"name": "rotation", "frames": [1, 2, 7], "time": 500, "loopCount": 0},
                     {"name": "range", "start": 1, "count": 2, "time": 100}]})"),
                            log);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->frames.size(), 2u);
  EXPECT_DOUBLE_EQ(d->frames[1].x, 36);
  EXPECT_DOUBLE_EQ(d->width, 62);
  ASSERT_EQ(d->sequences.size(), 2u);
  EXPECT_EQ(d->sequences[0].frames, (std::vector<int>{1, 2, 2}));  // 7 is beyond the sheet
  EXPECT_TRUE(log.contains("names frame 7"));
  EXPECT_EQ(d->sequences[1].frames, (std::vector<int>{1, 2}));
  // A sequence without a loopCount repeats endlessly.
  EXPECT_EQ(d->sequences[1].loopCount, 0);

  // Here sequenceData is a single object instead of a list, and the frames are laid out from their
  // size: two columns of 10 fit the width of 20, which puts the fourth frame in column two, row
  // two, at (10, 5).
  auto u = SheetData::parse(nlohmann::json::parse(
                                R"({"sheet": {"width": 10, "height": 5, "numFrames": 5, "sheetContentWidth": 20},
                                    "sequenceData": {"name": "all", "start": 1, "count": 5}})"),
                            log);
  ASSERT_TRUE(u);
  ASSERT_EQ(u->frames.size(), 5u);
  EXPECT_DOUBLE_EQ(u->frames[3].x, 10);
  EXPECT_DOUBLE_EQ(u->frames[3].y, 5);
  EXPECT_EQ(u->sequences.size(), 1u);

  EXPECT_FALSE(SheetData::parse(nlohmann::json::parse(R"({"sheet": {}})"), log));
  EXPECT_FALSE(SheetData::load("/nonexistent/sheet.json", log));
  EXPECT_TRUE(log.contains("sheet data missing or unreadable"));
}

}  // namespace
}  // namespace pf
