#pragma once
// The in-house creative: a full-screen ad built on the device from a layout
// template of the ad server and the images of the creative record.
//
// - The layout cuts the screen into bands (horizontal for "portrait",
//   vertical for "landscape") and lists items: images of the creative's
//   assets, coloured rectangles, a rating widget, and "controls" (objects of
//   the view itself, such as a layer). Items are built in ascending z (ties
//   by their key), into the layer and group they name, and placed at a
//   fixed point or relative to a band.
// - Effects and display properties named by the template pass through an
//   explicit list: the platform's effect catalogue and `kCustomProperties`;
//   anything else is a debug line and ignored.
// - Touch areas: "close" closes the view, "action" opens the parental gate
//   and, once it is answered, the creative's address; "block" swallows.
// - Keys: every key is swallowed for the first second; after it the back
//   key ("q" in the simulator) closes the view.
// - What a layout can make cost is bounded, each with a debug line: at
//   most 64 items are built (the first in drawing order), at most 8 fills
//   blurred, no blur is larger than the catalogue lets content ask
//   (pf::kMaxContentBlur), and nothing is drawn larger than twice the
//   screen's longer side (it is scaled down to that).
//
// Every position is relative to the view's centre; the provider puts the
// view on the centre of the content area.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/lib_object.h"
#include "platform/data/json.h"
#include "platform/input/input.h"

namespace duster {
class App;
}

namespace duster::tovira {

// W and H: the visible width and height of the screen in content points
// (the content size less twice the screen origin); outside landscape, H is
// the height of the safe area.
struct Measures {
  double W = 0, H = 0;
};
Measures screen_measures(App& app);

// One band of the layout, in view coordinates.
struct Band {
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};
// The bands of a layout on a W x H screen (one covering the whole screen
// when the blocks give none; none for a type other than the two).
std::vector<Band> layout_bands(const pf::Json& layout, double W, double H);

// The display properties a template may set through `custom_params`
// ("color" sets the fill colour and is handled apart).
inline constexpr std::array<const char*, 11> kCustomProperties = {
    "x", "y", "xScale", "yScale", "rotation", "alpha", "width", "height", "anchorX", "anchorY", "isVisible"};

// The rating widget's user count: shortest decimal form with a blank
// between groups of three digits of the whole part (12000 -> "12 000").
std::string grouped_count(double value);
// The sheet frame (1 empty .. 11 full) of each of the five stars.
std::array<int, 5> star_frames(double rating);

struct CreativeViewArgs {
  pf::Json assets_data;    // the creative record (template, assets, url, ...)
  pf::Json template_data;  // the template file: {version, layout}
  std::string suffix;      // the image suffix of the cached files
};

class CreativeView : public Object {
 public:
  CreativeView(App& app, Measures m);

  // The creative's url and url_view.
  std::string action_url, view_url;
  // True once the first second is over: the back key closes the view.
  bool back_button_enabled = false;
  // Called by close() before the view is destroyed; clicked is true only
  // after the action was taken.
  std::function<void(bool clicked)> on_close;

  const Measures measures;
  const std::vector<Band>& bands() const { return bands_; }

  // Builds the view from its arguments (new_creative_view calls it).
  void create(const CreativeViewArgs& args);
  // The touch listener of every object with a touch_id.
  bool touch(pf::TouchEvent& e, const pf::NodePtr& object, const std::string& touch_id);
  void close(bool clicked);
  bool key(const pf::KeyEvent& e);
  // Off: drops the key listener and the back-key timer; on: registers both
  // afresh (the back key waits another second).
  void start(bool on);
  void on_destroy() override;
  // The action button's endless swell and back, by its four corners.
  void animate_action_button(const pf::NodePtr& object);

 private:
  // Builds one item; a stored object takes the next rank.
  void build_item(const std::string& key, const pf::Json& item, int64_t& rank, const pf::Json& assets,
                  const pf::Json& items);
  pf::GroupPtr parent_for(const pf::Json& item);
  pf::NodePtr control_target(const pf::Json& item);
  void place_relative(pf::Node& n, const pf::Json& item, bool holds_objects);
  void place_fixed(pf::Node& n, const pf::Json& item);
  void fix_coords(pf::Node& n);
  void apply_fill_effect(pf::Node& n, const pf::Json& item);
  void apply_custom_params(pf::Node& n, const pf::Json& params);
  // Scales down whatever of `group` (`to_view`: its transform into the
  // view) is drawn larger than kMaxDrawnScreens screens.
  void bound_drawn_sizes(const pf::Group& group, const pf::Affine& to_view);
  void wobble(std::weak_ptr<pf::Node> node, double dx, double dy, bool out);
  std::weak_ptr<CreativeView> weak_self();

  std::vector<Band> bands_;
  int blurred_fills_ = 0;
  pf::Json assets_data_;
  std::string suffix_;
  pf::ListenerId key_listener_ = 0;
  const pf::Node* pressed_ = nullptr;  // the object that took the touch
  bool closed_ = false;
};
using CreativeViewPtr = std::shared_ptr<CreativeView>;

// The built view, on the stage; nothing when the template has no layout or
// the creative record no assets object.
CreativeViewPtr new_creative_view(App& app, const CreativeViewArgs& args);

class RatingWidget : public Object {
 public:
  explicit RatingWidget(App& app) : Object(app, false, 0, 0) {}
  pf::Json params;
};
// The stars and the user count of `params` (an item's measures plus the
// creative's rating_value, users_value, rating_show and users_show), in
// `parent`.
std::shared_ptr<RatingWidget> new_rating_widget(App& app, const pf::Json& params, pf::Group* parent);

}  // namespace duster::tovira
