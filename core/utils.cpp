/*
 * Puts the runtime's services behind small calls on one object: analytics, JSON files, safe-area
 * sizes, a rate dialog and the handling of uncaught errors. The free functions turn data into
 * data, and the methods add settings, storage and logging. The init calls come first, since
 * logEvent and logScreen reach a service only once its handle is loaded, though they post to the
 * bus without one. Uncaught errors travel from the runtime's handler through on_error into
 * logEvent and, in debug mode, the console.
 */
#include "core/utils.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "core/analytics_standins.h"
#include "core/app.h"
#include "core/debug_tools.h"
#include "core/text.h"
#include "platform/data/base64.h"
#include "platform/data/json.h"
#include "platform/native/native.h"
#include "platform/runtime/runtime.h"

namespace duster {

using pf::Json;

namespace {

constexpr size_t kKeyBytes = 40;
constexpr size_t kTextBytes = 100;

std::string without_line_breaks(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

bool is_typed(const Json& v) { return v.is_object() && v.contains("value") && v.contains("kind"); }

// Lists read like tables keyed 1, 2, 3...
std::string entry_key(const Json& table, const std::string& key) {
  // Iterating a list yields the keys "0", "1" and so on, so "0" becomes "1" here; the keys of an
  // object pass unchanged.
  return table.is_array() ? std::to_string(std::stoul(key) + 1) : key;
}

void print_r_into(std::vector<std::string>& out, const Json& table, const std::string& prefix) {
  // A nested table puts its opening line, its own entries four spaces deeper and a closing brace
  // into `out`; an empty one leaves just the two brace lines.
  for (const auto& [key, v] : table.items()) {
    std::string head = prefix + "[" + entry_key(table, key) + "] => ";
    if (v.is_structured()) {
      out.push_back(head + "{");
      print_r_into(out, v, prefix + "    ");
      out.push_back(prefix + "}");
    } else {
      out.push_back(head + pf::to_text(v));
    }
  }
}

}  // namespace

ImageSuffix suffix_for_scale(double scale) {
  // Rounding to ten decimals absorbs floating-point noise, so a scale of 1.74999999999999 counts
  // as 1.75 and gets the "-hd" images.
  scale = std::round(scale * 1e10) / 1e10;
  if (scale < 1.75) return {"", 1, scale};
  return {"-hd", 0.5, scale};
}

double safe_offset(const pf::SafeInsets& in, std::string_view orientation) {
  // The larger of two opposite insets counts, and never less than 0: a top of 47 and a bottom of
  // 34 give 47. Any orientation but "portrait" uses left and right.
  if (orientation == "portrait") return std::max({0.0, in.top, in.bottom});
  return std::max({0.0, in.left, in.right});
}

std::vector<std::string> print_r_lines(const Json& value, const std::string& label) {
  const std::string prefix = label.empty() ? "" : label + "    ";
  std::vector<std::string> out;
  if (value.is_structured())
    print_r_into(out, value, prefix);
  else
    out.push_back(prefix + pf::to_text(value));
  return out;
}

Json firebase_params(const Json& params, bool& typed) {
  // One typed entry marks the whole record as typed, which makes logEvent choose the other
  // Firebase call. Numbers and booleans keep their type, and other values become text on one line,
  // cut to size. Names that become equal by cutting share one entry, and the later value wins.
  typed = false;
  Json record = Json::object();
  for (const auto& [key, v] : params.items()) {
    std::string name = cut_utf8(without_line_breaks(entry_key(params, key)), kKeyBytes);
    if (v.is_boolean() || v.is_number()) {
      record[name] = v;
    } else if (is_typed(v)) {
      record[name] = v;
      typed = true;
    } else {
      record[name] = cut_utf8(without_line_breaks(pf::to_text(v)), kTextBytes);
    }
  }
  return record;
}

Utils::Utils(App& app) : app_(app), database_(app), load_save_(app) {}
Utils::~Utils() {
  if (mem_monitor_) app_.rt.remove_frame_listener(mem_monitor_);
  if (mem_panel_listener_) app_.rt.remove_frame_listener(mem_panel_listener_);
  if (mem_panel_) mem_panel_->removeSelf();
  removeSimulateAds();
  if (loading_img) loading_img->removeSelf();
  // The handler captures this object, so it must not outlive it; one that was not installed from
  // here is left alone.
  if (error_handler_installed_) app_.rt.set_error_handler(nullptr);
  if (rate_alert_) app_.rt.native().cancel_alert(rate_alert_);
}

// --- Analytics ---

bool Utils::init_google_analytics() {
  if (!app_.setting("showAds") || !app_.setting("google_analytics")) return false;
  // A missing id reads as null, which the string test refuses along with an empty one.
  const Json id = app_.tovira_settings.value("gaId", Json());
  if (!id.is_string() || id.get<std::string>().empty()) return false;
  google_ = app_.rt.extensions().load(kGoogleAnalytics);
  if (!google_) return false;
  google_->call("init", {app_.tovira_settings.value("appName", ""), id});
  return true;
}

bool Utils::init_firebase_analytics() {
  if (!app_.setting("showAds") || !app_.setting("google_firebase")) return false;
  if (app_.rt.native().device().is_simulator() || !app_.setting("native_plugins_enabled")) return false;
  firebase_ = app_.rt.extensions().load(kFirebaseAnalytics);
  if (!firebase_) return false;
  firebase_->call("init", Json::array());
  firebase_->call("SetDebugMode", {app_.debug()});
  return true;
}

bool Utils::logEvent(const std::string& category, const Json& params, const Json& value) {
  if (!app_.setting("showAds")) return false;
  if (category.empty() || params.is_null()) return false;
  const bool has_value = !value.is_null();
  if (google_) google_->call("logEvent", {category, pf::to_text(params), pf::to_text(value)});
  if (params.is_structured()) print_r(params, "## logEvent: " + category);
  if (firebase_) {
    // Tested first, so that errors go to LogError whatever the shape of their params.
    if (category == "errors") {
      firebase_->call("LogError", {pf::to_text(params) + (has_value ? " " + pf::to_text(value) : "")});
    } else if (params.is_structured()) {
      bool typed = false;
      Json record = firebase_params(params, typed);
      firebase_->call(typed ? "LogEvent_typed" : "LogEvent", {category, record});
    } else {
      // A plain value serves as the parameter's name, with `value` as its text or "not_set" when
      // there is none.
      const std::string name = cut_utf8(pf::to_text(params), kKeyBytes);
      firebase_->call("LogEvent", {category, {{name, has_value ? cut_utf8(pf::to_text(value), kTextBytes) : "not_set"}}});
    }
  }
  // Listeners get the params uncut and also when neither service is loaded, but not `value`.
  app_.rt.bus().dispatch({{"name", "analytics_event"}, {"log_name", category}, {"log_params", params}});
  return true;
}

bool Utils::logScreen(const std::string& screen_name) {
  if (!app_.setting("showAds") || screen_name.empty()) return false;
  if (google_) google_->call("logScreenName", {screen_name});
  if (firebase_) firebase_->call("LogScreen", {screen_name});
  app_.rt.bus().dispatch(
      {{"name", "analytics_event"}, {"log_name", "screen_view"}, {"log_params", {{"screen_name", screen_name}}}});
  return true;
}

// --- Table files ---

bool Utils::fileExists(const std::string& name, pf::Folder folder) const {
  if (name.empty()) throw std::invalid_argument("fileName is missing");
  return app_.rt.storage().exists(name, folder);
}

bool Utils::saveTable(const Json& table, const std::string& name) const {
  // Texts that are not UTF-8 (cut from outside data) are written mended
  // rather than failing the whole save.
  const std::string text = table.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (app_.rt.storage().write(name, text, true)) return true;
  app_.log("UTILS", "saveTable: could not write " + name);
  return false;
}

Json Utils::loadTable(const std::string& name, pf::Folder folder) const {
  // Null stands for a missing file as well as for a broken one; just the broken one is logged, and
  // it stays in place.
  auto text = app_.rt.storage().read(name, folder);
  if (!text) return nullptr;
  auto v = pf::parse_json(*text);
  if (!v) {
    app_.log("UTILS", "loadTable: " + name + " is not valid JSON");
    return nullptr;
  }
  return *v;
}

Json Utils::load_record(const std::string& name, std::string_view starts_from, bool* present) const {
  auto& storage = app_.rt.storage();
  const auto path = storage.path(name);
  std::error_code ec;
  // The link itself is examined, so a dangling link counts as present. The error_code form does
  // not throw, and a status that cannot be read also counts as present, which leads to move_aside
  // and not to a silent null.
  const bool there =
      path && std::filesystem::symlink_status(*path, ec).type() != std::filesystem::file_type::not_found;
  if (present) *present = there;
  if (!there) return nullptr;
  std::string why = "it cannot be opened";
  if (auto text = storage.read(name)) {
    if (auto record = pf::parse_json(*text, &why)) {
      if (record->is_object()) return std::move(*record);
      // Valid JSON that is not an object, such as a list, is turned away like a broken file.
      why = "it holds no record";
    }
  }
  storage.move_aside(name, why, starts_from);
  return nullptr;
}

bool Utils::saveSession() const {
  return saveTable(app_.session, app_.tovira_settings.value("session_data_file", "session.dat"));
}

// --- Screen ---

ImageSuffix Utils::getSuffix() const { return suffix_for_scale(app_.content_scale()); }

double Utils::get_safe_offset(std::string_view orientation) const {
  return safe_offset(app_.rt.native().device().safe_area, orientation);
}

// The offset comes off both sides, which keeps the area centred: a content width of 568 with an
// offset of 44 leaves 480.
double Utils::get_safe_width() const { return app_.content_width() - 2 * get_safe_offset(); }

// --- Rate dialog ---

bool Utils::rateDialog() {
  database_.create();
  if (!showRateDialog || !app_.setting("rateDialog")) return false;
  const RateDialogState state = database_.getRateDialog();
  const Json& s = app_.tovira_settings;
  const double now = static_cast<double>(app_.rt.clock().epoch_seconds());

  // The offer that falls due once, a while after the first start.
  bool first_offer = false;
  const auto after_first_run = pf::to_number(s.value("rate_after_first_run", Json()));
  if (after_first_run && pf::to_number(app_.session.value("first_day_rate", Json())) != 1.0) {
    // Without a recorded first run the elapsed time is 0.
    const double first_run = pf::to_number(app_.session.value("first_run", Json())).value_or(now);
    if (now - first_run > *after_first_run) {
      first_offer = true;
      // Saved at once, before any dialog is shown, so this offer does not fall due again in a
      // later session.
      app_.session["first_day_rate"] = 1;
      saveSession();
    }
  }
  const double days = pf::to_number(s.value("rate_after_days", Json())).value_or(1);
  // Times are in seconds: with `days` at 2, a date of 1000000 is due again from 1172800. A choice
  // of 2, stored after "Rate", ends the offers, while "Remind me later" stores 1 and a new date.
  const bool again_due = state.date && *state.date + 86400 * days <= now;
  if (state.choice != 1.0 || !(again_due || first_offer)) return false;

  rate_alert_ = app_.native_alert(
      s.value("rate_dialog_title", ""), s.value("rate_dialog_message", ""), {"Rate", "Remind me later"},
      [this](const pf::AlertEvent& e) {
        // Zero means no open alert, so the destructor will not cancel one that has closed.
        rate_alert_ = 0;
        if (e.action != "clicked") return;  // closed without a button: offered again next time
        // Read again at the click, as the dialog may have stood open for a long time.
        const double when = static_cast<double>(app_.rt.clock().epoch_seconds());
        if (e.index == 1) {
          app_.rt.native().open_url(app_.tovira_settings.value("ReviewURL", ""));
          database_.setRateDialog(2, when);
        } else if (e.index == 2) {
          database_.setRateDialog(1, when);
        }
      });
  return true;
}

// --- Helpers ---

void Utils::print_r(const Json& value, const std::string& label) const {
  if (!app_.debug()) return;
  for (const auto& line : print_r_lines(value, label)) app_.rt.log().always(line);
}

std::string Utils::base64_encode(std::string_view text) const { return pf::base64_encode(text); }

std::string Utils::base64_decode(std::string_view text) const {
  if (auto bytes = pf::base64_decode(text)) return *bytes;
  app_.log("UTILS", "base64_decode: the text is not Base64");
  return {};
}

std::array<double, 4> Utils::rgb2unit(const std::vector<double>& colour) const {
  std::array<double, 4> unit{1, 1, 1, 1};
  // Missing components stay at 1, so a colour without alpha is opaque; a fifth value is ignored.
  // Values are not clamped: 510 becomes 2.
  for (size_t i = 0; i < colour.size() && i < unit.size(); ++i) unit[i] = colour[i] / 255.0;
  return unit;
}

// --- Errors ---

void Utils::handleErrors(bool stop) {
  // The console is made on the first call, even one that stops the handling, and is kept
  // afterwards.
  if (!app_.console) {
    app_.console = std::make_unique<Console>(app_);
    ConsoleParams params;
    params.font_size = 6;
    app_.console->start(params);
  }
  if (stop) {
    app_.rt.set_error_handler(nullptr);
    error_handler_installed_ = false;
  } else {
    app_.rt.set_error_handler([this](const std::string& m, const std::string& t) { return on_error(m, t); });
    error_handler_installed_ = true;
  }
}

bool Utils::on_error(const std::string& message, const std::string& trace) {
  logEvent("errors", "errorMessage: " + message, "stackTrace: " + trace);
  app_.log("UTILS", "uncaught error: " + message);
  // Outside debug mode the error is logged and the budget stays untouched.
  if (!app_.debug()) return true;
  const std::vector<double> red{1, 0, 0};
  for (const std::string& line :
       {"-- RUNTIME ERROR ( " + std::to_string(error_budget_) + " ) -------------------------------------------", message,
        trace, std::string("---------------------------------------------------------------")})
    if (app_.console) app_.console->print(line, red);
  // A budget of 2 lets three errors return true, at 2, 1 and 0; the fourth finds -1 and returns
  // false, though it is still logged and printed.
  if (error_budget_ < 0) return false;
  --error_budget_;
  return true;
}

}  // namespace duster
