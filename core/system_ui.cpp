/*
 * Re-applies the immersive mode through one bus event, so that resumes and answered alerts share a
 * single path to apply(). The constructor decides once whether to install anything; when it
 * declines, active_ stays false and both listener ids stay 0. The bus listener is the only part
 * that uses the object itself, while the other callbacks hold just the runtime and dispatch the
 * event.
 */
#include "core/system_ui.h"

#include "core/app.h"
#include "platform/native/native.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {
constexpr const char* kTag = "LIB_SYSTEM_UI";
constexpr const char* kEvent = "setAndroidSystemUiVisibility";
}  // namespace

SystemUi::SystemUi(App& app) : app_(app) {
  const auto facts = app.device_facts();
  const int min_api = app.tovira_settings.value("lib_system_ui_min_api", 29);
  app.log(kTag, "min_android_api: " + std::to_string(min_api));
  if (facts.platform != "Android") {
    app.log(kTag, "init: not setting setAndroidSystemUiVisibility listeners - not android platform: " + facts.platform);
    return;
  }
  api_ = facts.api_level;
  // The minimum itself qualifies: with the default of 29, level 28 returns here and level 29 goes
  // on.
  if (api_ < min_api) {
    app.log(kTag, "init: not setting setAndroidSystemUiVisibility listeners - android api: " + std::to_string(api_));
    return;
  }
  active_ = true;
  auto& rt = app.rt;
  bus_listener_ = rt.bus().add(kEvent, [this](const pf::Json&) {
    apply();
    return false;
  });
  system_listener_ = rt.add_system_listener([&rt](const std::string& type) {
    if (type == "applicationResume") rt.bus().dispatch({{"name", kEvent}});
  });
  // Every native alert of the app re-hides the bars when it is answered.
  auto platform_alert = app.native_alert;
  // The wrapper keeps its own copy of the earlier alert function and must not capture this object,
  // because it stays in app.native_alert after the destructor has run. Its event then no longer
  // reaches apply().
  app.native_alert = [platform_alert, &rt](std::string title, std::string message, std::vector<std::string> buttons,
                                          pf::AlertListener listener) {
    return platform_alert(std::move(title), std::move(message), std::move(buttons),
                          [listener, &rt](const pf::AlertEvent& e) {
                            // The caller's listener is optional and runs first, so the bars are
                            // hidden again after whatever it did.
                            if (listener) listener(e);
                            rt.bus().dispatch({{"name", kEvent}});
                          });
  };
  // No event has been sent yet at this point, so the first hiding is a direct call.
  apply();
  app.log(kTag, "init: setting setAndroidSystemUiVisibility listeners - android api: " + std::to_string(api_));
}

SystemUi::~SystemUi() {
  if (bus_listener_) app_.rt.bus().remove(bus_listener_);
  if (system_listener_) app_.rt.remove_system_listener(system_listener_);
}

void SystemUi::apply() {
  app_.rt.native().set_system_ui_visibility("immersiveSticky");
  app_.log(kTag, "setAndroidSystemUiVisibility: immersiveSticky (API " + std::to_string(api_) + ")");
}

}  // namespace duster
