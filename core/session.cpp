#include "core/session.h"

#include <filesystem>

#include "core/app.h"
#include "core/utils.h"
#include "platform/data/json.h"
#include "platform/runtime/runtime.h"

namespace duster {

void load_session(App& app) {
  Utils& utils = *app.utils;
  auto& storage = app.rt.storage();
  const std::string name = app.tovira_settings.value("session_data_file", "session.dat");
  app.session = nullptr;
  // A file that is there but yields no record is kept aside: the switches,
  // the first start and the bonus streak in it are not overwritten.
  const auto path = storage.path(name);
  std::error_code ec;
  if (path && std::filesystem::symlink_status(*path, ec).type() != std::filesystem::file_type::not_found) {
    std::string why = "it cannot be opened";
    if (auto text = storage.read(name)) {
      if (auto record = pf::parse_json(*text, &why)) {
        if (record->is_object()) app.session = std::move(*record);
        else why = "it holds no record";
      }
    }
    if (app.session.is_null()) storage.move_aside(name, why, "a new session");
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
