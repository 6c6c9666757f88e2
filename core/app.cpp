/*
 * Builds the context the game's modules share and answers their questions about settings, device
 * and display. Construction turns the options and the device facts into the settings table, which
 * then decides whether debug lines print. The device, locale and scale queries read the runtime
 * again at each call, whereas the table keeps the facts as they were at construction.
 */
#include "core/app.h"

#include <algorithm>

#include "core/analytics_standins.h"
#include "core/debug_tools.h"
#include "core/languages.h"
#include "core/parental_gate.h"
#include "core/system_ui.h"
#include "core/utils.h"
#include "platform/anim/particles.h"
#include "platform/data/json.h"
#include "platform/input/input.h"
#include "platform/display/display.h"
#include "platform/native/native.h"
#include "platform/runtime/runtime.h"

namespace duster {

App::App(pf::Runtime& rt_, const AppOptions& options)
    : rt(rt_) {
  // Must come before the next line, where debug() reads this table. device_facts() needs only rt,
  // which is already bound.
  tovira_settings = build_settings({options.targetPlatform, options.debug, device_facts()});
  rt.log().set_enabled(debug());
  register_analytics_standins(rt, {.bounded = !options.keep_all_analytics});
  native_alert = [this](std::string title, std::string message, std::vector<std::string> buttons,
                        pf::AlertListener listener) {
    return rt.native().show_alert(std::move(title), std::move(message), std::move(buttons), std::move(listener));
  };
}

// Defined here because the header only forward-declares types that its unique_ptr members must
// delete.
App::~App() = default;

bool App::debug() const { return setting("debug"); }

bool App::setting(const char* key) const { return pf::truthy(tovira_settings, key); }

void App::log(const char* tag, const std::string& text) const { rt.log().debug(tag, text); }

Utils& App::make_utils() {
  // Repeat calls keep the first object, so references to it stay valid.
  if (!utils) utils = std::make_unique<Utils>(*this);
  return *utils;
}

bool App::is_back_key(const pf::KeyEvent& e) const {
  const auto facts = device_facts();
  return (facts.platform == "Android" && e.keyName == "back") || (facts.simulator && e.keyName == "q");
}

DeviceFacts App::device_facts() const {
  const pf::DeviceInfo& info = rt.native().device();
  DeviceFacts d;
  d.platform = info.platform;
  d.api_level = info.api_level;
  d.simulator = info.is_simulator();
  d.content_width = content_width();
  // Negative insets count as zero: a width of 480 with insets 40 and -5 gives 440.
  d.safe_width = d.content_width - std::max(0.0, info.safe_area.left) - std::max(0.0, info.safe_area.right);
  return d;
}

DeviceLocale App::device_locale() const {
  const pf::DeviceInfo& info = rt.native().device();
  return {info.ui_language, info.language, info.locale, info.country};
}

double App::content_scale() const { return rt.display().contentScale(); }

double App::content_width() const { return rt.display().actualContentWidth(); }

}  // namespace duster
