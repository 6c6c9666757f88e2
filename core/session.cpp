#include "core/session.h"

#include "core/app.h"
#include "core/utils.h"
#include "platform/runtime/runtime.h"

namespace duster {

void load_session(App& app) {
  Utils& utils = *app.utils;
  const std::string name = app.tovira_settings.value("session_data_file", "session.dat");
  app.session = nullptr;
  if (utils.fileExists(name)) {
    app.session = utils.loadTable(name);
    if (!app.session.is_null() && !app.session.is_object()) {
      app.log("MAIN", name + " holds no record; starting a new session");
      app.session = nullptr;
    }
  }
  if (app.session.is_null()) {
    app.session = {{"music", true}, {"sound", true}, {"notifications", app.setting("push_notifications")}};
    utils.saveSession();
  }
  if (!app.session.contains("first_run")) {
    app.session["first_run"] = app.rt.clock().epoch_seconds();
    utils.saveSession();
  }
}

}  // namespace duster
