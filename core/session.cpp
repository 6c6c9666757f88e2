#include "core/session.h"

#include "core/app.h"
#include "core/utils.h"
#include "platform/runtime/runtime.h"

namespace duster {

void load_session(App& app) {
  Utils& utils = *app.utils;
  // A file that is there but yields no record is kept aside: the switches,
  // the first start and the bonus streak in it are not overwritten.
  app.session = utils.load_record(app.tovira_settings.value("session_data_file", "session.dat"), "a new session");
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
