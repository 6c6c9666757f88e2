#pragma once
// `lib_cmp`: the wrapper of the consent platform's native extension
// "plugin.tovira.sfbx". It answers whether ads may start, whether GDPR
// applies and whether every consent was accepted; it can start the
// platform, show its consent form and place a small button that reopens the
// consent settings. The extension is loaded only when the setting `show_cmp`
// is on (native plugins on, not in the simulator); without it every question
// gets the default answer (ads may start, no GDPR, no consent).
#include <functional>
#include <optional>
#include <string>

#include "platform/display/node.h"
#include "platform/extensions/extensions.h"

namespace duster {

class App;

struct CmpButtonDef {
  std::string icon = "gdpr/gdpr_icon.png";
  double width = 40, height = 38;
  std::optional<double> offset, offset_x, offset_y;  // from the left and bottom edges
  std::optional<double> x, y;                        // an explicit centre
  pf::Group* group = nullptr;                        // receives the button
  std::function<bool()> check_enabled;               // false: touches ignored
  std::function<void(const pf::TouchEvent&)> on_began, on_ended;
};

struct CmpOptions {
  bool fullscreen = false;
  bool settings_button = false;
  CmpButtonDef button_def;
  bool display_consent = false;
  std::function<void(const pf::Json& answer)> callback;
};

class LibCmp {
 public:
  explicit LibCmp(App& app);
  ~LibCmp();

  // Whether the platform's extension was loaded (the questions below then
  // ask it rather than answer their defaults).
  bool plugin_loaded() const { return ext_ != nullptr; }
  bool is_subject_to_gdpr() const;
  bool is_consent_given() const;
  bool is_consent_accepted() const;
  pf::Json get_all_consentables() const;
  pf::Json get_all_extra_vendors() const;
  // Ads may start: always, unless `lib_ads_wait_consent` is set, the
  // extension is there and GDPR applies without consent.
  bool can_display_ads() const;
  void init(const CmpOptions& options = {});
  void show_gdpr_settings() const;
  // Removes the settings button.
  void destroy();

  // Places the settings button (replacing an earlier one).
  pf::NodePtr create_default_settings_button(const CmpButtonDef& def);
  const pf::NodePtr& gdpr_settings_button() const { return button_; }

 private:
  bool query(const char* op) const;
  App& app_;
  std::shared_ptr<pf::Extension> ext_;
  pf::NodePtr button_;
};

}  // namespace duster
