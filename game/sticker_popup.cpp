// The sticker purchase popup: the album item, "=" and its price; a tap on
// that row buys the item when the coins reach.
#include "core/app.h"
#include "core/sounds.h"
#include "core/ui_effects.h"
#include "game/lib_interface.h"
#include "game/lib_stats.h"
#include "platform/display/display.h"
#include "platform/display/look.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"

namespace duster {

int sticker_number(int page, int slot) {
  const int n = slot - 4 + 3 * (page - 1);
  switch (n) {
    case 14: return 15;
    case 15: return 14;
    case 17: return 18;
    case 18: return 17;
    default: return n;
  }
}

ItemPicture item_picture(int page, int slot) {
  if (slot >= 5) return {"images/album/stickers/sticker_" + std::to_string(sticker_number(page, slot)) + ".png", 106, 72};
  static constexpr struct {
    char letter;
    double w, h;
  } kPieces[] = {{'a', 69, 97}, {'b', 81, 89}, {'c', 85, 83}, {'d', 62, 94}};
  const auto& p = kPieces[std::clamp(slot, 1, 4) - 1];
  return {std::string("images/album/puzzle/puzzle_") + p.letter + "_" + std::to_string(page) + ".png", p.w, p.h};
}

namespace {
class StickerPopup : public Popup {
 public:
  using Popup::Popup;
  // Set by the first tap on the price row.
  bool clicked = false;
};

void light_bounce(App& app, const pf::NodePtr& node, std::function<void()> done) {
  auto b = light_press(node->yScale);
  b.callback = std::move(done);
  bounce(app, node, b);
}
}  // namespace

PopupPtr Interface::new_unlock_sticker_popup(int page, int slot, std::function<void()> bought) {
  if (destroyed()) return nullptr;
  if (page < 1 || page > kAlbumPages || slot < 1 || slot > kPageSlots) {
    app.log("LIB_INTERFACE", "no album item on page " + std::to_string(page) + ", slot " + std::to_string(slot));
    return nullptr;
  }
  auto popup = std::make_shared<StickerPopup>(app);
  build_popup_frame(popup);
  const bool titles = app.tovira_settings.value("hide_popup_titles", pf::Json()) != pf::Json(true);
  auto& d = app.rt.display();
  auto layer = popup->add_layer("popup");
  auto more = popup->add_layer("collect_more");
  more->alpha = 0;
  if (titles) {
    auto title = d.new_image(layer.get(), "images/ui/store/unlock_this_sticker.png", 477, 45);
    title->y = -80;
    popup->items[key("title")] = title;
  }
  auto price = popup->add_group("price", std::string("popup"));
  price->anchorChildren = true;
  price->y = titles ? 10 : -10;
  const auto pic = item_picture(page, slot);
  auto image_at = [&](double w, double h, double x, double y) {
    auto img = d.new_image(price.get(), pic.image, w, h);
    img->x = x, img->y = y;
    return img;
  };
  if (slot <= 4) {
    // A one-point white outline: white copies drawn under the piece.
    for (auto [w, h, x, y] : {std::array<double, 4>{pic.width + 2, pic.height + 3, -64, 0},
                              {pic.width + 2, pic.height + 3, -62, 0},
                              {pic.width + 3, pic.height + 2, -63, -1},
                              {pic.width + 3, pic.height + 2, -63, 1}}) {
      auto copy = image_at(w, h, x, y);
      copy->fill = {0, 0, 0, 1};
      pf::set_filter(*copy, pf::ColorFilter::Invert);
    }
    image_at(pic.width, pic.height, -63, 0);
  } else {
    image_at(pic.width, pic.height, -67, 0);
  }
  d.new_text(price.get(), "=", "Chalkboard", 40);
  auto tag = new_price_tag(app.stats && app.stats->data ? app.stats->data->price(page, slot) : 0);
  tag->x = 20, tag->y = 5;
  popup->add_item(key("price_tag"), tag, price.get());

  auto touch = d.new_rect(layer.get(), 200, 100);
  touch->x = -20, touch->y = 10;
  touch->isVisible = false;
  touch->isHitTestable = true;
  popup->items[key("touch")] = touch;
  if (titles) {
    auto collect = d.new_image(more.get(), "images/ui/store/collect_more_coins_sticker.png", 479, 96);
    collect->y = -15;
    popup->items[key("collect_more")] = collect;
  }

  std::weak_ptr<StickerPopup> weak = popup;
  auto self = std::static_pointer_cast<Interface>(shared_from_this());
  std::weak_ptr<Interface> weak_self = self;
  auto purchase = [weak, weak_self, page, slot, titles, bought] {
    auto p = weak.lock();
    auto i = weak_self.lock();
    if (!p || !i || p->destroyed() || p->disabled || i->destroyed() || !i->app.stats || !i->app.stats->data) return;
    auto& app = i->app;
    auto& record = *app.stats->data;
    const int cost = record.price(page, slot);
    if (cost > record.coins) {
      if (!titles) {
        p->clicked = false;
        light_bounce(app, i->coin_counter, {});
        return;
      }
      pf::TweenParams out;
      out.time = 250;
      out.easing = pf::easing::outSine;
      p->start_transition(key("popup"), p->layers["popup"], {{"alpha", 0}}, out);
      auto more = p->layers["collect_more"];
      more->xScale = more->yScale = 1.1;
      pf::TweenParams in;
      in.time = 250;
      in.delay = 100;
      in.easing = pf::easing::inSine;
      p->start_transition(key("collect_more"), more, {{"alpha", 1}, {"xScale", 1}, {"yScale", 1}}, in);
      return;
    }
    // Coins and item in one save: a kill never takes one without the other.
    app.stats->buy(page, slot);
    if (i->coin_counter) i->coin_counter->update();
    i->dismiss_popup(p);
    if (bought) bought();
  };
  touch->add_touch_listener([weak, purchase](pf::TouchEvent& e) {
    auto p = weak.lock();
    if (!p || e.phase != "began" || p->clicked || p->disabled) return true;
    p->clicked = true;
    if (p->app.sounds) p->app.sounds->play_sound("button_sound");
    light_bounce(p->app, p->groups["price"], purchase);
    return true;
  });
  return popup;
}

}  // namespace duster
