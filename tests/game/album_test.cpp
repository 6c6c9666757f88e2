// The sticker purchase popup and the album: buying, the sticker numbers,
// flipping the pages.
#include "game/game_album.h"
#include "platform/display/node.h"
#include "shell_fixture.h"

namespace duster {
namespace {

using pf::Json;

// Each test begins on a bare "start" scene with the real game scenes registered, so entering the
// album is a true scene change.
class AlbumTest : public ShellTest {
 public:
  AlbumTest() {
    boot();
    register_scenes(*app);
    rt->scenes().add<BareScene>("start");
    rt->scenes().go_to("start");
  }
  // The album belongs to its scene, so the returned reference is good only while that visit lasts.
  // The fixture's iface is pointed at the album's own interface, which offer() and the counter
  // checks read.
  GameAlbum& enter() {
    rt->scenes().go_to("game_album");
    auto* scene = dynamic_cast<GameAlbumScene*>(rt->scenes().current());
    iface = scene->album()->interface;
    return *scene->album();
  }
  // Slots 1 to 4 are puzzle pieces and 5 to 7 are stickers, so slot 6 looks up "sticker_2". The
  // page must already be built, as a missing one gives a null pointer here.
  pf::NodePtr piece(GameAlbum& a, int page, int slot) {
    auto p = std::dynamic_pointer_cast<Object>(item(a, "page_" + std::to_string(page)));
    return item(*p, slot <= 4 ? "puzzle_" + std::to_string(slot) : "sticker_" + std::to_string(slot - 4));
  }
  // An item not yet bought is drawn black at a tenth of full alpha; a bought one has fill alpha 1.
  bool dark(const pf::NodePtr& n) { return n->fill.r == 0 && n->fill.a == 0.1f; }
  // Opens the purchase popup for (page, slot) and waits for its bounce-in.
  PopupPtr offer(GameAlbum& a, int page, int slot) {
    // The result is null when the tap opens nothing, as for an item already owned.
    tap(*piece(a, page, slot));
    h.advance(700);
    return iface->top_popup();
  }
  void tap_price(const PopupPtr& p) {
    tap(*item(*p, "touch"));
    h.advance(800);
  }
  int buys() {
    int n = 0;
    // The operation is tested first, so the arguments are read only for LogEvent calls.
    for (const auto& c : rt->extensions().load(kFirebaseAnalytics)->calls())
      if (c.operation == "LogEvent" && c.args[0] == "buy_sticker") ++n;
    return n;
  }
};

TEST_F(AlbumTest, StickerNumbersTradeFourteenWithFifteenAndSeventeenWithEighteen) {
  // Rows are pages and columns are slots 5, 6 and 7. Plain counting would give page 5, slot 6 the
  // number (5 - 1) * 3 + 2 = 14, but the table wants 15, and slot 7 takes 14.
  const int table[7][3] = {{1, 2, 3},    {4, 5, 6},    {7, 8, 9},   {10, 11, 12},
                           {13, 15, 14}, {16, 18, 17}, {19, 20, 21}};
  for (int p = 1; p <= 7; ++p)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sticker_number(p, i + 5), table[p - 1][i]) << p;
  EXPECT_EQ(item_picture(5, 6).image, "images/album/stickers/sticker_15.png");
  // For a puzzle piece the slot becomes a letter and the page a number: slot 3 of page 2 is "c_2".
  EXPECT_EQ(item_picture(2, 3).image, "images/album/puzzle/puzzle_c_2.png");
  EXPECT_EQ(item_picture(2, 3).width, 85);
}

TEST_F(AlbumTest, FirstVisitShowsPageOneDarkAndTenCoins) {
  auto& a = enter();
  EXPECT_EQ(a.current_page, 1);
  for (int s = 1; s <= 7; ++s) EXPECT_TRUE(dark(piece(a, 1, s))) << s;
  auto text = std::static_pointer_cast<pf::TextNode>(item(*iface->coin_counter, "coins"));
  EXPECT_EQ(text->text(), "10");
  EXPECT_EQ(iface->coin_counter->alpha, 1);
}

TEST_F(AlbumTest, CoinsEqualToThePriceBuyTheItemOnce) {
  // The piece costs exactly 7, so this is the lowest balance that can buy it, and it must end at 0
  // rather than be refused.
  record().coins = 7;
  auto& a = enter();
  auto popup = offer(a, 1, 2);
  ASSERT_TRUE(popup);
  tap(*item(*popup, "touch"));
  tap(*item(*popup, "touch"));  // during the bounce: ignored
  h.advance(500);
  EXPECT_EQ(record().coins, 0);
  // A price of 0 is how the record marks an item as owned.
  EXPECT_EQ(record().price(1, 2), 0);
  EXPECT_TRUE(playing("album_receive_sticker"));
  EXPECT_EQ(buys(), 1);
  // The piece is already coloured 500 ms after the tap, before the popup is required to be gone at
  // 800 ms.
  EXPECT_EQ(piece(a, 1, 2)->fill.a, 1);
  EXPECT_FALSE(dark(piece(a, 1, 2)));
  h.advance(300);
  EXPECT_TRUE(popup->destroyed());
  // A later tap on the owned item opens nothing.
  tap(*piece(a, 1, 2));
  h.advance(700);
  EXPECT_FALSE(iface->top_popup());
  // A new app over the same documents folder can know the purchase only from what was saved.
  boot();
  EXPECT_EQ(record().price(1, 2), 0);
  EXPECT_EQ(record().coins, 0);
}

TEST_F(AlbumTest, OneCoinShortShowsCollectMoreAndTheRowTakesNoMoreTaps) {
  record().coins = 6;
  auto& a = enter();
  auto popup = offer(a, 1, 1);
  EXPECT_TRUE(item(*popup, "title"));
  // The price row sits at 10 under a title and at -10 without one, as the test with hidden titles
  // checks.
  EXPECT_EQ(popup->groups["price"]->y, 10);
  tap_price(popup);
  EXPECT_EQ(popup->layers["popup"]->alpha, 0);
  EXPECT_EQ(popup->layers["collect_more"]->alpha, 1);
  EXPECT_EQ(popup->layers["collect_more"]->xScale, 1);
  // The row is tapped again after the layers have swapped. Neither the coins nor the price may
  // move.
  tap_price(popup);
  EXPECT_EQ(record().coins, 6);
  EXPECT_EQ(record().price(1, 1), 7);
  // Closing is what is left: the back key releases the close button.
  a.app.rt.scenes().current();
  dynamic_cast<GameScene*>(rt->scenes().current())->onBackButtonPressed();
  h.advance(400);
  EXPECT_TRUE(popup->destroyed());
  // The back key closed only the popup; the album scene itself stays.
  EXPECT_EQ(rt->scenes().current_name(), "game_album");
  EXPECT_EQ(buys(), 0);
}

TEST_F(AlbumTest, WithoutTitlesAShortTapBouncesTheCounterAndTheRowStaysOpen) {
  app->tovira_settings["hide_popup_titles"] = true;
  record().coins = 4;
  auto& a = enter();
  auto popup = offer(a, 1, 5);
  EXPECT_FALSE(item(*popup, "title"));
  EXPECT_FALSE(item(*popup, "collect_more"));
  EXPECT_EQ(popup->groups["price"]->y, -10);
  tap(*item(*popup, "touch"));
  // This moment falls inside the counter's bounce, and 400 ms later the scale must be back at
  // exactly 1.
  h.advance(420);
  EXPECT_NE(iface->coin_counter->xScale, 1) << "the counter bounces";
  h.advance(400);
  EXPECT_EQ(iface->coin_counter->xScale, 1);
  EXPECT_EQ(popup->layers["popup"]->alpha, 1);
  // Stickers cost 5, so the 4 coins become just enough and the second tap buys down to 0.
  iface->coin_counter->add_coins(1);
  tap_price(popup);
  EXPECT_EQ(record().coins, 0) << "the row could be tapped again";
  EXPECT_EQ(record().price(1, 5), 0);
}

TEST_F(AlbumTest, BuyingTheSecondStickerOfPageFiveShowsFifteen) {
  record().coins = 20;
  auto& a = enter();
  for (int i = 0; i < 4; ++i) {
    // The wait lets each flip finish, since an arrow that is still busy ignores the next one. Four
    // flips lead from page 1 to page 5.
    a.flip(a.arrows[1]);
    h.advance(450);
  }
  ASSERT_EQ(a.current_page, 5);
  auto sticker = std::static_pointer_cast<pf::ImageNode>(piece(a, 5, 6));
  EXPECT_EQ(sticker->path, "images/album/stickers/sticker_15.png");
  auto popup = offer(a, 5, 6);
  tap_price(popup);
  EXPECT_EQ(record().coins, 15);
  ASSERT_EQ(buys(), 1);
  for (const auto& c : rt->extensions().load(kFirebaseAnalytics)->calls())
    if (c.operation == "LogEvent" && c.args[0] == "buy_sticker") {
      // Analytics gets the page and the slot, 6, not the sticker number 15 seen in the picture.
      EXPECT_EQ(c.args[1], (Json{{"page_5", "6"}}));
    }
  // This is the node fetched before the purchase, so the sticker must be recoloured in place, not
  // replaced.
  EXPECT_FALSE(dark(sticker));
}

TEST_F(AlbumTest, FlipsStopAtTheEndsAndARightThenLeftComesBack) {
  auto& a = enter();
  auto& left = a.arrows[0];
  auto& right = a.arrows[1];
  h.advance(2000);
  tap(*left.node);
  EXPECT_FALSE(playing("album_flip"));
  EXPECT_EQ(a.current_page, 1);
  EXPECT_FALSE(item(a, "page_0"));

  tap(*right.node);
  EXPECT_TRUE(playing("album_flip"));
  EXPECT_EQ(a.current_page, 2);
  EXPECT_TRUE(right.busy);
  tap(*right.node);  // busy: nothing
  EXPECT_EQ(a.current_page, 2);
  h.advance(100);
  tap(*left.node);
  EXPECT_EQ(a.current_page, 1);
  EXPECT_FALSE(right.busy) << "its fade-out was cancelled by the later flip";
  h.advance(500);
  EXPECT_EQ(item(a, "page_1")->alpha, 1);
  EXPECT_EQ(item(a, "page_2")->alpha, 0);
  EXPECT_FALSE(left.busy);

  // Six flips reach page 7 from page 1; the last two must change nothing.
  for (int i = 0; i < 8; ++i) {
    tap(*right.node);
    h.advance(450);
  }
  EXPECT_EQ(a.current_page, 7);
  // The sound of the last real flip has to run out first, or the check for silence below would
  // hear it.
  h.advance(3000);
  tap(*right.node);
  EXPECT_FALSE(playing("album_flip"));
  EXPECT_EQ(a.current_page, 7);
  EXPECT_EQ(item(a, "page_7")->alpha, 1);
}

TEST_F(AlbumTest, EveryVisitStartsOnPageOneWithTheBoughtItemsInColour) {
  record().coins = 7;
  // The item is marked as owned directly in the record, without a purchase, so its colour must
  // come from the record when page 3 is built.
  record().price(3, 5) = 0;
  auto& a = enter();
  for (int i = 0; i < 3; ++i) {
    a.flip(a.arrows[1]);
    h.advance(450);
  }
  EXPECT_FALSE(dark(piece(a, 3, 5))) << "bought before the page was built";
  EXPECT_TRUE(dark(piece(a, 3, 6)));
  dynamic_cast<GameScene*>(rt->scenes().current())->onBackButtonPressed();
  h.advance(500);
  EXPECT_EQ(rt->scenes().current_name(), "game_town");
  auto& again = enter();
  EXPECT_EQ(again.current_page, 1);
  // Page 4 was built during the first visit, so its absence shows that this is a new album and not
  // the old one.
  EXPECT_FALSE(item(again, "page_4"));
  EXPECT_TRUE(h.logged("Destroy game album"));
}

}  // namespace
}  // namespace duster
