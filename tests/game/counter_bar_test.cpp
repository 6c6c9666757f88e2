// The coin counter (clamps, saving, layout of the town toolbar) and the
// bottom progress bar (its states and the fill's ticks).
#include "platform/display/node.h"
#include "shell_fixture.h"

namespace duster {
namespace {

class CounterTest : public ShellTest {
 public:
  CounterTest() { boot(); }
};

TEST_F(CounterTest, CoinsAreHeldBetweenZeroAnd999999AndSavedEveryTime) {
  open();
  auto& counter = *iface->coin_counter;
  counter.add_coins();
  EXPECT_EQ(record().coins, 11);
  counter.take_coins(20);
  EXPECT_EQ(record().coins, 0);
  counter.take_coins();
  EXPECT_EQ(record().coins, 0);
  counter.add_coins(kMaxCoins);
  counter.add_coins(1);
  EXPECT_EQ(record().coins, kMaxCoins);
  auto text = std::static_pointer_cast<pf::TextNode>(item(counter, "coins"));
  EXPECT_EQ(text->text(), "999999");
  boot();
  EXPECT_EQ(record().coins, kMaxCoins);
}

TEST_F(CounterTest, ALongerNumberMovesTheAlbumAndPromotionButtonsLeft) {
  open();
  iface->town_ui();
  auto& counter = *iface->coin_counter;
  auto album = item(*iface, "button_album");
  auto promo = item(*iface, "button_crosspromo");
  auto left = item(counter, "left");
  auto right = item(counter, "right");
  auto text = item(counter, "coins");
  std::vector<double> album_x;
  for (int add : {90, 900, 9000, 90000}) {  // 100, 1000, 10000, 100000
    const double w = text->width();
    counter.add_coins(add);
    EXPECT_GT(text->width(), w);
    EXPECT_EQ(right->x, -1) << "the right end stays";
    EXPECT_DOUBLE_EQ(left->x, -(text->width() + 25));
    EXPECT_DOUBLE_EQ(album->x, counter.x + left->x - 32);
    EXPECT_DOUBLE_EQ(promo->x, album->x - 40);
    album_x.push_back(album->x);
  }
  EXPECT_TRUE(std::is_sorted(album_x.rbegin(), album_x.rend()));
  EXPECT_LT(album_x.back(), album_x.front() - 30);
  // Inside the visible screen, below the safe inset: the counter's right edge.
  const auto e = screen_edges(*app);
  EXPECT_DOUBLE_EQ(counter.x, e.right - 5 - e.safe);
}

class BarTest : public CounterTest {
 public:
  BarTest() {
    open();
    bar = iface->bottom_progress_bar.get();
  }
  bool timer_runs() {
    auto it = bar->timers.find(key("progress"));
    return it != bar->timers.end() && it->second.alive();
  }
  // Frames until the fill stops changing; each change is one tick.
  int ticks_to_settle() {
    int ticks = 0;
    for (int quiet = 0; quiet < 10;) {
      const double before = bar->fill_scale();
      h.frames(1);
      if (bar->fill_scale() != before) ++ticks, quiet = 0;
      else ++quiet;
    }
    return ticks;
  }
  BottomProgressBar* bar = nullptr;
};

TEST_F(BarTest, SetProgressStateTable) {
  const auto e = screen_edges(*app);
  struct Row {
    double value;
    bool shown, timer;
    double fill;  // checked right after the call; < 0: not checked
  } rows[] = {
      {0, false, false, 0.0001},    // a hidden bar stays hidden
      {0.5, true, true, -1},        // shown, animating
      {0.5, true, true, -1},        // the same value keeps it so
      {0.3, false, false, 0.3},     // lower: hidden, the fill jumps
      {0.6, true, true, 0.3},       // higher again: animates from there
      {-2, false, false, 0.0001},   // negative acts as 0
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    bar->set_progress(r.value);
    EXPECT_EQ(bar->progress, r.value);
    EXPECT_EQ(bar->shown, r.shown);
    EXPECT_EQ(timer_runs(), r.timer);
    if (r.fill >= 0) {
      EXPECT_DOUBLE_EQ(bar->fill_scale(), r.fill);
    }
    h.advance(450);
    EXPECT_EQ(bar->alpha, r.shown ? 1 : 0);
    EXPECT_EQ(bar->y, r.shown ? e.bottom : e.bottom + 6);
  }
}

TEST_F(BarTest, AnEmptyFillReachesOneIn40TicksAndAHalfIn27) {
  bar->set_progress(1);
  EXPECT_EQ(ticks_to_settle(), 40);
  EXPECT_EQ(bar->fill_scale(), 1);
  EXPECT_TRUE(timer_runs()) << "the timer goes on after the target";
  bar->set_progress(0);
  bar->set_progress(0.5);
  EXPECT_EQ(ticks_to_settle(), 27);
  EXPECT_EQ(bar->fill_scale(), 0.5);
}

TEST_F(BarTest, TheDoneSoundPlaysOnceBetweenTwoHides) {
  bar->set_progress(1);
  h.advance(1200);
  EXPECT_TRUE(bar->done);
  EXPECT_TRUE(playing("progress_done"));
  h.advance(3000);
  ASSERT_FALSE(playing("progress_done"));
  for (int i = 0; i < 20; ++i) {
    bar->set_progress(1);
    h.frames(3);
    EXPECT_FALSE(playing("progress_done"));
  }
  bar->set_progress(0);
  EXPECT_FALSE(bar->done);
  bar->set_progress(1.5);  // beyond full: the fill grows past the edge
  h.advance(1500);
  EXPECT_TRUE(playing("progress_done"));
  EXPECT_GT(bar->fill_scale(), 1);
}

}  // namespace
}  // namespace duster
