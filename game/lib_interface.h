#pragma once
// `interface`: the overlay that a scene lays over its own content. Layers,
// bottom to top: "interface" (the toolbar), "progress" (the bottom progress
// bar), "popups_bg" (the dark background, transparent until a popup shows),
// "popups" (every popup; the last child is the top one), "over_popups" (the
// coin counter) and "disable_touch" (the touch blocker).
//
// Image buttons of the interface and its popups act on release, under three
// guards tested at the release and again when the action runs: the touch
// blocker, the owner popup's `disabled` and the interface's
// `win_in_progress`. An accepted release sends "button_touched" (scene name,
// button name), blocks touch and, for a real touch, plays "button_sound" and
// bounces before acting; a release from the back key acts at once.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/lib_object.h"

namespace pf {
class ImageButton;
class RectNode;
class TextNode;
class ImageNode;
}

namespace duster {

class Interface;
class Stats;

struct InterfaceParams {
  // The room's layer "scenes": first child the white backdrop, last child
  // the mini-game shown last.
  pf::GroupPtr scenes;
  // The room's step after a finished mini-game was closed.
  std::function<void(int id)> minigame_close_callback;
  // The coin counter shows only while a popup does.
  bool hide_coin_counter = false;
};

// The screen measures the interface lays out by (content points).
struct ScreenEdges {
  double left, right, top, bottom, cx, cy, width, height, safe;
};
ScreenEdges screen_edges(App& app);

// A dialog of the interface, always a child of its layer "popups".
class Popup : public Object {
 public:
  explicit Popup(App& app) : Object(app, false, 0, 0) {}
  const char* kind() const override { return "popup"; }
  // Set when its dismissal starts; its buttons then ignore releases.
  bool disabled = false;
  // Run after its close button has dismissed it.
  std::function<void()> on_close;
  // Run by its `button_arrow`.
  std::function<void()> on_arrow;
  // Run when its bounce-in has ended.
  std::function<void()> on_show;
  // The popup's own back-key handler, when it has one.
  std::function<void()> on_back;
  // The back key leaves the popup's OK (`items.button`) alone.
  bool back_button_disabled = false;
};
using PopupPtr = std::shared_ptr<Popup>;

// Shows `stats.data.coins` at the top right; the only place coins change.
class CoinCounter : public Object {
 public:
  CoinCounter(App& app, std::weak_ptr<Interface> owner);
  // Coins + n, held at 999999; saved; shown.
  void add_coins(int n = 1);
  // Coins - n, held at 0; saved; shown.
  void take_coins(int n = 1);
  // Shows the coins and places the town toolbar's album and promotion
  // buttons from the counter's new left end.
  void update();

 private:
  std::weak_ptr<Interface> owner_;
  std::shared_ptr<pf::ImageNode> left_, middle_, right_, coin_;
  std::shared_ptr<pf::TextNode> text_;
};

// The thin strip along the bottom edge showing a tool's progress.
class BottomProgressBar : public Object {
 public:
  explicit BottomProgressBar(App& app);
  // Shows the fraction p (normally 0..1): a value not below the last one and
  // above 0 shows the bar and grows the fill towards it every 30 ms; a lower
  // value, or 0, hides the bar and sets the fill at once.
  void set_progress(double p);
  void show();
  void hide();

  double progress = 0;  // the last value set
  bool shown = false;   // shown or being shown
  bool done = false;    // "progress_done" played since the bar was last hidden
  std::shared_ptr<pf::RectNode> fill;
  // The fill's scale: the fraction shown.
  double fill_scale() const;

 private:
  void tick();
  ScreenEdges edges_;
};

class Interface : public Object {
 public:
  Interface(App& app, InterfaceParams params);
  const char* kind() const override { return "interface"; }

  InterfaceParams params;
  std::shared_ptr<CoinCounter> coin_counter;
  std::shared_ptr<BottomProgressBar> bottom_progress_bar;
  // True while the room's win step waits for the win popup.
  bool win_in_progress = false;
  int earned_coins = 0;
  // The toolbar's back arrow action (album_ui, game_ui).
  std::function<void()> on_arrow;

  // Builds layers, background, blocker, counter, bar and emitters.
  void create();

  // The touch blocker: a plain switch, not a count. Nothing once destroyed.
  void disable_touch();
  void enable_touch();
  bool touch_blocked() const;

  // Toolbars (a scene builds at most one, once).
  void town_ui();
  void album_ui();
  void game_ui();
  // Restores the arrow image of `button_arrow`.
  void correct_arrow_fill();

  // The popup on top of layer "popups", or null.
  PopupPtr top_popup() const;
  // The back key: the top popup's own handler, else a tap on its visible OK
  // (unless `back_button_disabled`), else a release of its visible
  // `button_close`, else of its `button_arrow`; with no popup a release of
  // the toolbar's `button_arrow`.
  void onBackButtonPressed();
  // Releases the button `name` of `owner` (the interface or a popup) as the
  // back key does: the guards and "button_touched", then the action at once.
  // False when the owner has no such visible button.
  bool release_button(Object& owner, const std::string& name);

  // The sticker purchase popup for album page 1..7, slot 1..7; `bought`
  // runs once the coins are taken, the slot owned and the store saved.
  PopupPtr new_unlock_sticker_popup(int page, int slot, std::function<void()> bought);

  // --- Frame operations for the popups of the game shell ---
  // Sound, blocker, dark background, registration on top of "popups",
  // counter shown, bounce-in (then unblock and on_show).
  void present_popup(const PopupPtr& popup);
  // present_popup, placed below the centre, the two frame images and the
  // close button.
  void build_popup_frame(const PopupPtr& popup);
  // Sound, `disabled`, blocker; shrink and fade in 250 ms, then destroyed,
  // its entry gone from `items`, touch unblocked, the dark background faded
  // out after the last popup. At most once per popup.
  void dismiss_popup(const PopupPtr& popup);
  // An image button "images/ui/buttons_counter/<name>.png" with its shadow,
  // stored in the owner's items (the promotion icon for
  // `button_crosspromo`, nothing when the settings switch it off).
  struct ButtonOptions {
    std::string name;
    double x = 0, y = 0;
    double scale = 1;
    std::optional<double> xScale = std::nullopt, yScale = std::nullopt;
    Object* owner = nullptr;    // default: the interface
    pf::Group* group = nullptr;  // default: the owner
  };
  pf::NodePtr new_button(const ButtonOptions& options);
  // A coin price tag, scaled 0.7.
  ObjectPtr new_price_tag(int amount);
  // The particle emitters, each made only when missing.
  void init_confetti_emitter();
  void init_coin_emitter();

 private:
  // The release of an image button (with_touch: a real touch, else the back
  // key).
  void on_release(const std::weak_ptr<Object>& owner, const std::shared_ptr<pf::ImageButton>& button,
                  bool with_touch);
  void act(Object& owner, const std::string& name);
  bool guards_pass(Object& owner) const;
  void room_arrow();
  void fade_layer(const char* tween, const pf::GroupPtr& layer, double alpha, bool sine_in);
  void fade_counter(double alpha, bool sine_in);
  std::weak_ptr<Interface> weak_self();
  pf::NodePtr blocker_;
};
using InterfacePtr = std::shared_ptr<Interface>;

// new_interface: builds the interface and runs its create.
InterfacePtr new_interface(App& app, InterfaceParams params = {});

// The album's sticker number shown for page p, slot 5..7 (14 and 15 trade
// places, so do 17 and 18).
int sticker_number(int page, int slot);
// The picture of album item (page, slot): a puzzle piece for slots 1..4, a
// sticker for 5..7; its size in points.
struct ItemPicture {
  std::string image;
  double width, height;
};
ItemPicture item_picture(int page, int slot);

}  // namespace duster
