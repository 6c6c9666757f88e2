#pragma once
// The debug test panels of the provider modules: a column of buttons that
// drive one module's own operations with test parameters, so one network's
// ads can be tried by hand without the waterfall. Nothing in the app opens a
// panel; a debug build calls `test(x, y)` of the module it wants.
//
// - The test parameters `lib_ads_settings_test` are not part of the app: a
//   debug build that uses the panels supplies "lib_ads_settings_test.json"
//   (documents folder first, then resources), a record keyed by store, then
//   by provider key. Without it no panel is made; with it but no entry for
//   the provider, the panel passes an empty record.
// - PanelBuilder lays the buttons out: all centred on x 75, 30 high, 150
//   wide (or as given), font size 12, the first at y 15 (or the start
//   given); the next button of a group 25 lower, the first of a new group
//   50 lower, or an explicit step. A button acts on its release.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/display/node.h"
#include "platform/runtime/event_bus.h"

#include "platform/widget/button.h"

namespace duster {

class App;

inline constexpr const char* kTestSettingsFile = "lib_ads_settings_test.json";

// The entry of `provider` for this store: an empty record when there is none,
// nothing when the build supplies no test parameters.
std::optional<pf::Json> test_params(App& app, const std::string& provider);

class PanelBuilder {
 public:
  static constexpr double kWide = 250;  // the long banner-size labels

  PanelBuilder(App& app, double x, double y, double first_y = 15);

  using Action = std::function<void(pf::ImageButton& button)>;
  // The next button, below the last one.
  std::shared_ptr<pf::ImageButton> button(const std::string& label, Action on_release, double width = 150);
  // The next button starts a new group (50 lower).
  PanelBuilder& new_group();
  // The next button stands `points` lower than the last.
  PanelBuilder& step(double points);
  // Adds `points` to the space before the next button.
  PanelBuilder& skip(double points);
  // Moves a node made elsewhere into the panel at the next place (x 75,
  // centred on it), as if it were the next button.
  void place(const pf::NodePtr& node);
  // Where the next button's centre will stand.
  double next_y() const;
  // The panel's display group, at (x, y).
  const pf::GroupPtr& panel() const { return group_; }
  App& app() const { return app_; }

  // A panel button's options (size, font, images), placed nowhere yet.
  static pf::ButtonOptions look(const std::string& label, double width = 150);
  // Changes a button's label.
  static void relabel(pf::ImageButton& button, const std::string& text);
  // The label a panel button carries.
  static std::string label_of(const pf::ImageButton& button);

 private:
  App& app_;
  pf::GroupPtr group_;
  double first_y_;
  std::optional<double> last_y_;
  double step_ = 25;
  double extra_ = 0;
};

}  // namespace duster
