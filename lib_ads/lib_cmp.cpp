/*
 * Passes consent questions and commands to a native extension and draws the button that reopens
 * its settings. The constructor is the one place that loads the extension, so the methods that use
 * it test ext_ first. init starts the platform, and its answer decides what follows: on success
 * under GDPR come the button and the consent form, if the options ask for them, and then the
 * caller's callback. The button's touches lead to show_gdpr_settings, and destroy takes the button
 * away.
 */
#include "lib_ads/lib_cmp.h"

#include "core/app.h"
#include "core/sounds.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {
constexpr const char* kTag = "LIB_CMP";
constexpr const char* kExtension = "plugin.tovira.sfbx";

bool inside(const pf::Node& n, double x, double y) {
  const auto b = n.contentBounds();
  return x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax;
}
}  // namespace

LibCmp::LibCmp(App& app) : app_(app) {
  if (app.setting("show_cmp") && app.setting("native_plugins_enabled") && !app.device_facts().simulator) {
    ext_ = app.rt.extensions().load(kExtension);
    if (ext_) ext_->call("set_debug_mode", pf::Json::array({app.debug()}));
  }
}

// The button's touch listener holds this object's address, so the button must go before the object
// does.
LibCmp::~LibCmp() { destroy(); }

bool LibCmp::query(const char* op) const {
  if (!ext_) {
    app_.log(kTag, "WARNING: CMP plugin not available");
    return false;
  }
  // An operation that the loaded extension does not offer reads as false, without a log line, just
  // as a missing extension does.
  if (!ext_->offers(op)) return false;
  return pf::truthy(ext_->call(op));
}

bool LibCmp::is_subject_to_gdpr() const { return query("is_subject_to_gdpr"); }
bool LibCmp::is_consent_given() const { return query("consent_given"); }
bool LibCmp::is_consent_accepted() const { return query("all_consents_accepted"); }

pf::Json LibCmp::get_all_consentables() const {
  if (!ext_) return app_.log(kTag, "plugin not ready"), pf::Json::array();
  if (!ext_->offers("get_all_consentables")) return app_.log(kTag, "not implemented: get_all_consentables"), pf::Json::array();
  auto r = ext_->call("get_all_consentables");
  // An answer of another type becomes an empty array, so callers can loop over the result without
  // checking it.
  return r.is_array() ? r : pf::Json::array();
}

pf::Json LibCmp::get_all_extra_vendors() const {
  if (!ext_) return app_.log(kTag, "plugin not ready"), pf::Json::array();
  if (!ext_->offers("get_all_extra_vendors")) return app_.log(kTag, "not implemented: get_all_extra_vendors"), pf::Json::array();
  auto r = ext_->call("get_all_extra_vendors");
  return r.is_array() ? r : pf::Json::array();
}

bool LibCmp::can_display_ads() const {
  if (!app_.setting("lib_ads_wait_consent")) return true;
  if (!ext_) return true;
  // Consent given is enough here; is_consent_accepted is not asked. If the extension cannot say
  // whether GDPR applies, query yields false and ads may start.
  return is_subject_to_gdpr() ? is_consent_given() : true;
}

// The callback runs only once the extension has answered; the early returns below leave it
// uncalled.
void LibCmp::init(const CmpOptions& options) {
  if (!app_.setting("show_cmp")) return;
  if (!app_.setting("showAds") && !app_.setting("force_show_rewarded")) return;
  const auto& s = app_.tovira_settings;
  if (!s.contains("cmp_sfbx_appkey") || pf::to_text(s["cmp_sfbx_appkey"]).empty() || s["cmp_sfbx_appkey"].is_null()) {
    app_.log(kTag, "ERROR: cmp_sfbx_appkey missing");
    return;
  }
  if (!ext_) {
    app_.log(kTag, "WARNING: CMP plugin not available");
    // The constructor loads no extension in the simulator, so the button is placed here without
    // asking whether GDPR applies.
    if (app_.device_facts().simulator && options.settings_button) create_default_settings_button(options.button_def);
    return;
  }
  const pf::Json args = pf::Json::array({{{"app_key", pf::to_text(s["cmp_sfbx_appkey"])}, {"fullscreen", options.fullscreen}}});
  // The options are captured by value because the answer may come after the caller's reference has
  // ended.
  ext_->call("init", args, [this, options](const pf::Json& answer) {
    pf::Json a = answer;
    if (a.is_object() && a.value("result", "") == "success") {
      const bool gdpr = is_subject_to_gdpr();
      // Added to a successful answer only; another answer reaches the callback unchanged.
      a["is_gdpr"] = gdpr;
      if (gdpr) {
        if (options.settings_button) create_default_settings_button(options.button_def);
        if (options.display_consent) ext_->call("display_consent");
      }
    }
    if (options.callback) options.callback(a);
  });
}

void LibCmp::show_gdpr_settings() const {
  if (!ext_) {
    app_.log(kTag, "WARNING: CMP plugin not available");
    return;
  }
  ext_->call("display_consent", pf::Json::array({true}));
}

void LibCmp::destroy() {
  if (!button_) return;
  // Focus is released while the node still exists; a button removed in mid-touch would otherwise
  // leave the focus on it.
  app_.rt.input().release_focus(button_.get());
  button_->removeSelf();
  button_.reset();
}

pf::NodePtr LibCmp::create_default_settings_button(const CmpButtonDef& def) {
  destroy();
  auto& d = app_.rt.display();
  auto button = d.new_image(def.group, def.icon, def.width, def.height);
  // The offset for one axis wins over the common one, and 10 is the last resort. With the default
  // 40 by 38 size and no offsets, the centre lies 30 from the left edge and 29 above the bottom,
  // leaving a margin of 10. An explicit x or y ignores the offsets.
  const double ox = def.offset_x.value_or(def.offset.value_or(10));
  const double oy = def.offset_y.value_or(def.offset.value_or(10));
  button->x = def.x.value_or(d.screenOriginX() + def.width / 2 + ox);
  button->y = def.y.value_or(d.screenOriginY() + d.actualContentHeight() - def.height / 2 - oy);
  // Shared by the calls of the listener: later phases count only after an accepted "began". The
  // weak pointer keeps the button's own listener from holding the button alive.
  auto focused = std::make_shared<bool>(false);
  std::weak_ptr<pf::Node> weak = button;
  button->add_touch_listener([this, weak, focused, def](pf::TouchEvent& e) {
    auto b = weak.lock();
    if (!b) return true;
    if (e.phase == "began") {
      // Refused before focus is set, so the rest of this touch does nothing either.
      if (def.check_enabled && !def.check_enabled()) {
        app_.log(kTag, "WARNING: button disabled");
        return true;
      }
      app_.rt.input().set_focus(b);
      *focused = true;
      b->xScale = b->yScale = 0.9;
      if (app_.sounds) app_.sounds->play_sound("button_sound");
      if (def.on_began) def.on_began(e);
    } else if (*focused && e.phase == "moved") {
      b->xScale = b->yScale = inside(*b, e.x, e.y) ? 0.9 : 1;
    } else if (*focused && (e.phase == "ended" || e.phase == "cancelled")) {
      app_.rt.input().release_focus(b.get());
      *focused = false;
      b->xScale = b->yScale = 1;
      // A cancelled touch (the app was suspended, a gesture took it) is not
      // a press, wherever it was.
      if (e.phase == "ended" && inside(*b, e.x, e.y)) show_gdpr_settings();
      // Runs after a cancelled touch and after a release outside the button too, so it pairs with
      // on_began and does not mean a press.
      if (def.on_ended) def.on_ended(e);
    }
    return true;
  });
  button_ = button;
  return button;
}

}  // namespace duster
