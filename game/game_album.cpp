/*
 * Shows the sticker album one page at a time and lets the player unlock its pictures. The scene
 * makes a GameAlbum, inserts it and then runs its create, which builds the first page and the
 * interface. Other pages are built on their first visit and kept in items under page_key, so a
 * later flip only cross-fades them. A tap on a locked picture goes through the interface's unlock
 * popup, whose callback gives the picture its colours back.
 */
#include "game/game_album.h"

#include "core/app.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "game/lib_interface.h"
#include "game/lib_stats.h"
#include "platform/anim/particles.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"
#include "platform/tween/easing.h"

namespace duster {

namespace {
constexpr const char* kTag = "GAME ALBUM";
constexpr const char* kDir = "images/album/";

std::string page_key(int p) { return "page_" + std::to_string(p); }

// Where each puzzle piece sits in its group.
constexpr pf::Point kPieceLayout[] = {{-28, -30}, {28, -34.5}, {-18.5, 40}, {37, 32}};
}  // namespace

void GameAlbum::create() {
  app.log(kTag, "new_game_album()");
  for (const char* name : {"back", "middle", "front", "interface"}) add_layer(name);
  auto& d = app.rt.display();
  const auto e = screen_edges(app);
  auto bg = d.new_image(layers["back"].get(), std::string(kDir) + "album_bg.png", 704, 360);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;
  struct ArrowDef {
    const char* name;
    const char* file;
    double dx, dy;
    int direction;
  };
  const ArrowDef defs[] = {{"button_left", "arrow_l.png", -218, 12, -1}, {"button_right", "arrow_r.png", 220, 21, 1}};
  std::weak_ptr<GameAlbum> weak = std::static_pointer_cast<GameAlbum>(shared_from_this());
  for (size_t i = 0; i < 2; ++i) {
    auto img = d.new_image(layers["back"].get(), std::string(kDir) + defs[i].file, 36, 28);
    img->x = e.cx + defs[i].dx, img->y = e.cy + defs[i].dy;
    items[key(defs[i].name)] = img;
    arrows[i] = {img, defs[i].direction, false};
    img->add_touch_listener([weak, i](pf::TouchEvent& ev) {
      auto album = weak.lock();
      if (album && ev.phase == "began") album->flip(album->arrows[i]);
      return true;
    });
  }
  new_page(current_page);
  interface = new_interface(app);
  interface->album_ui();
  add_item(key("interface"), interface, layers["interface"].get());
}

void GameAlbum::on_destroy() { app.log(kTag, "Destroy game album"); }

ObjectPtr GameAlbum::new_page(int p) {
  auto page = new_object(app);
  const auto e = screen_edges(app);
  page->x = e.cx + 1, page->y = e.cy - 10;
  auto& d = app.rt.display();
  page->items[key("frame")] =
      d.new_image(page.get(), std::string(kDir) + "frames/frame_" + std::to_string(p) + ".png", 360, 228);
  auto puzzles = page->add_group("puzzles");
  puzzles->anchorChildren = true;
  puzzles->x = -89, puzzles->y = -8;
  auto stickers = page->add_group("stickers");
  stickers->anchorChildren = true;
  stickers->x = 91, stickers->y = -7;
  const ProgressRecord* record = app.stats && app.stats->data ? &*app.stats->data : nullptr;
  std::weak_ptr<GameAlbum> weak = std::static_pointer_cast<GameAlbum>(shared_from_this());
  for (int slot = 1; slot <= kPageSlots; ++slot) {
    const auto pic = item_picture(p, slot);
    // Slots 1 to 4 are puzzle pieces with fixed places; later slots are stickers stacked 64 apart,
    // so slot 5, named sticker_1, sits at -64 and slot 6 at 0.
    const bool piece = slot <= 4;
    auto img = d.new_image(piece ? puzzles.get() : stickers.get(), pic.image, pic.width, pic.height);
    if (piece) img->x = kPieceLayout[slot - 1].x, img->y = kPieceLayout[slot - 1].y;
    else img->y = 64.0 * (slot - 6);
    // A price above 0 marks an item still to be unlocked, drawn as a faint black shape; with no
    // progress record every item looks that way.
    if (!record || record->price(p, slot) > 0) img->fill = {0, 0, 0, 0.1f};
    page->items[Key{piece ? "puzzle_" + std::to_string(slot) : "sticker_" + std::to_string(slot - 4)}] = img;
    std::weak_ptr<pf::Node> weak_img = img;
    img->add_touch_listener([weak, weak_img, p, slot](pf::TouchEvent& ev) {
      auto album = weak.lock();
      auto node = weak_img.lock();
      if (album && node && ev.phase == "began") album->tap_item(p, slot, node);
      return true;
    });
  }
  add_item(Key{page_key(p)}, page, layers["middle"].get());
  return page;
}

// Only an item with a price above 0 opens the popup, so an unlocked one ignores taps; so does
// every item while there is no record.
void GameAlbum::tap_item(int page, int slot, const pf::NodePtr& item) {
  if (!app.stats || !app.stats->data || app.stats->data->price(page, slot) <= 0 || !interface) return;
  std::weak_ptr<pf::Node> weak = item;
  App& a = app;
  // The callback holds the picture weakly and copies page and slot, so if the picture has gone it
  // skips only the recolouring and still plays the sound and logs.
  interface->new_unlock_sticker_popup(page, slot, [&a, weak, page, slot] {
    if (auto node = weak.lock()) {
      node->fill = {1, 1, 1, 1};
      node->alpha = 1;
    }
    if (a.sounds) a.sounds->play_sound("album_receive_sticker");
    if (a.utils) a.utils->logEvent("buy_sticker", "page_" + std::to_string(page), slot);
  });
}

void GameAlbum::flip(Arrow& arrow) {
  if (arrow.busy) return;
  const int q = current_page + arrow.direction;
  // The album does not wrap round: on page 1 the left arrow gives 0 and the press is dropped
  // before anything is marked busy.
  if (q < 1 || q > kAlbumPages) return;
  auto target = items.count(Key{page_key(q)}) ? items[Key{page_key(q)}] : nullptr;
  if (!target) {
    target = new_page(q);
    target->alpha = 0;
  }
  arrow.busy = true;
  const int dir = arrow.direction;
  // The other arrow may still be fading these pages. Going right from page 1 and left again within
  // 250 ms cancels page 1's fade-out, whose onCancel frees the right arrow; without that hook it
  // would stay busy.
  cancel_transition(Key{page_key(current_page)});
  cancel_transition(Key{page_key(q)});
  std::weak_ptr<GameAlbum> weak = std::static_pointer_cast<GameAlbum>(shared_from_this());
  auto free_arrow = [weak, dir] {
    if (auto album = weak.lock())
      for (auto& a : album->arrows)
        if (a.direction == dir) a.busy = false;
  };
  pf::TweenParams out;
  out.time = 250;
  out.easing = pf::easing::outSine;
  out.onComplete = free_arrow;
  out.onCancel = free_arrow;
  start_transition(Key{page_key(current_page)}, items[Key{page_key(current_page)}], {{"alpha", 0}}, out);
  pf::TweenParams in;
  in.time = 250;
  // The new page starts 150 ms in, so the two fades overlap for 100 ms and the flip takes 400. The
  // arrow is free again at 250, before the new page is fully in.
  in.delay = 150;
  in.easing = pf::easing::outSine;
  start_transition(Key{page_key(q)}, target, {{"alpha", 1}}, in);
  current_page = q;
  if (app.sounds) app.sounds->play_sound("album_flip");
}

void GameAlbumScene::create() {
  if (app_.Particles) app_.Particles->start_auto_update(app_.rt);
  if (album_) album_->destroy();
  album_ = std::make_shared<GameAlbum>(app_);
  view()->insert(album_);
  // Must come after make_shared has given the album an owner, since create calls shared_from_this.
  album_->create();
  if (app_.utils) app_.utils->logScreen("game_album");
}

void GameAlbumScene::show(const std::string& phase) {
  if (phase == "did" && app_.utils && app_.utils->rateDialog()) app_.notifications_init_blocked = true;
}

// The album is destroyed as the scene starts to leave, and the scene itself is removed once it has
// left; in between, the back button finds no album and only logs.
void GameAlbumScene::hide(const std::string& phase) {
  if (phase == "will") {
    if (app_.Particles) app_.Particles->clear_earlier_scenes();
    if (album_) album_->destroy();
    album_.reset();
  } else if (phase == "did") {
    app_.rt.scenes().remove("game_album");
  }
}

void GameAlbumScene::onBackButtonPressed() {
  app_.log(kTag, "back button pressed game_album");
  if (album_ && album_->interface) album_->interface->onBackButtonPressed();
}

}  // namespace duster
