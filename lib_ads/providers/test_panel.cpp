#include "lib_ads/providers/test_panel.h"

#include "core/app.h"
#include "game/debug_button.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/storage/storage.h"
#include "platform/widget/button.h"

namespace duster {

std::optional<pf::Json> test_params(App& app, const std::string& provider) {
  std::optional<std::string> text = app.rt.storage().read(kTestSettingsFile);
  if (!text) text = app.rt.storage().read(kTestSettingsFile, pf::Folder::resources);
  if (!text) return std::nullopt;
  std::string why = "not a record";
  const pf::Json all = pf::parse_json(*text, &why).value_or(pf::Json());
  if (!all.is_object()) {
    app.log("LIB_ADS_UTILS", std::string(kTestSettingsFile) + " refused: " + why);
    return std::nullopt;
  }
  const std::string store = app.tovira_settings.value("targetPlatform", std::string());
  if (all.contains(store) && all[store].is_object() && all[store].contains(provider) &&
      all[store][provider].is_object())
    return all[store][provider];
  return pf::Json::object();
}

PanelBuilder::PanelBuilder(App& app, double x, double y, double first_y)
    : app_(app), group_(app.rt.display().new_group()), first_y_(first_y) {
  group_->x = x, group_->y = y;
}

PanelBuilder& PanelBuilder::new_group() {
  step_ = 50;
  return *this;
}

PanelBuilder& PanelBuilder::step(double points) {
  step_ = points;
  return *this;
}

PanelBuilder& PanelBuilder::skip(double points) {
  extra_ += points;
  return *this;
}

double PanelBuilder::next_y() const { return (last_y_ ? *last_y_ + step_ : first_y_) + extra_; }

void PanelBuilder::place(const pf::NodePtr& node) {
  if (!node) return;
  node->removeSelf();
  group_->insert(node);
  node->x = 75;
  node->y = next_y();
  last_y_ = node->y;
  step_ = 25;
  extra_ = 0;
}

pf::ButtonOptions PanelBuilder::look(const std::string& label, double width) { return debug_button_look(label, width); }

std::shared_ptr<pf::ImageButton> PanelBuilder::button(const std::string& label, Action on_release, double width) {
  pf::ButtonOptions o = look(label, width);
  o.x = 75;
  o.y = next_y();
  o.onEvent = [action = std::move(on_release)](pf::ButtonEvent& e) {
    if (e.phase == "ended" && e.target && action) action(*e.target);
  };
  last_y_ = o.y;
  step_ = 25;
  extra_ = 0;
  return pf::new_image_button(app_.rt, group_.get(), o);
}

void PanelBuilder::relabel(pf::ImageButton& button, const std::string& text) { relabel_debug_button(button, text); }

std::string PanelBuilder::label_of(const pf::ImageButton& button) {
  for (const auto& c : button.children())
    if (auto t = std::dynamic_pointer_cast<pf::TextNode>(c)) return t->text();
  return {};
}

}  // namespace duster
