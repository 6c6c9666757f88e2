#pragma once
// Small helpers the network tables share.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "lib_ads/lib_ads_utils.h"
#include "lib_ads/providers/adapter.h"
#include "lib_ads/providers/test_panel.h"
#include "platform/runtime/runtime.h"
#include "platform/widget/button.h"

namespace duster::tables {

using J = pf::Json;

// The field of a parameter record, or null.
inline J F(const J& params, const char* key) { return NetworkAdapter::field(params, key); }

// A setting that is set and not false.
inline bool on(const NetworkAdapter& a, const char* key) {
  const J v = a.setting(key);
  return !v.is_null() && !(v.is_boolean() && !v.get<bool>());
}

// A number from a number or a numeric text (as hooks give sizes); nothing
// otherwise.
inline std::optional<double> number(const J& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (!s.empty() && end && *end == '\0') return d;
  }
  return std::nullopt;
}

inline J or_default(const J& v, J fallback) { return v.is_null() ? fallback : v; }

// The arguments of a call that takes one field of the hook, or none when the
// hook has no such field.
inline J one_or_none(const J& params, const char* key) {
  const J v = F(params, key);
  return v.is_null() ? J::array() : J::array({v});
}

// One mapping row; `cache` for the rows that write the rewarded cache.
inline MappingRow row(std::string type, std::string status, std::string event, std::string action,
                      std::optional<bool> success, bool info, std::string log,
                      std::optional<bool> cache = std::nullopt) {
  return {std::move(type), std::move(status), std::move(event), std::move(action), success, info, std::move(log),
          cache, nullptr};
}

// The banner rows most networks share: "loaded" and "noads" answer the
// banner waterfall's show, "clicked" is only logged.
inline std::vector<MappingRow> banner_rows() {
  return {
      row("banner", "loaded", "banner_event", "show", true, false, "banner_loaded"),
      row("banner", "noads", "banner_event", "show", false, false, "banner_noads"),
      row("banner", "clicked", "", "", {}, false, "banner_clicked"),
  };
}

inline void append(std::vector<MappingRow>& rows, std::vector<MappingRow> more) {
  for (auto& r : more) rows.push_back(std::move(r));
}

// The interstitial rows of the common shape: "loaded" and "noads" (with the
// report's `info` when `noads_info`) answer the preload, "closed" ends the
// ad, `displayed_status` ("opened" or "displayed") tells its display, and
// "clicked" is only logged.
inline std::vector<MappingRow> interstitial_rows(const std::string& displayed_status, bool noads_info = true) {
  const std::string I = "interstitial_event";
  return {
      row("interstitial", "loaded", I, "preload", true, false, "interstitial_loaded"),
      row("interstitial", "noads", I, "preload", false, noads_info, "interstitial_noads"),
      row("interstitial", "closed", I, "closed", {}, false, "interstitial_closed"),
      row("interstitial", displayed_status, I, "displayed", {}, false, "interstitial_displayed"),
      row("interstitial", "clicked", "", "", {}, false, "interstitial_clicked"),
  };
}

// The rewarded rows: "loaded" and "noads" always (writing the rewarded cache
// when `cache`), then those of `statuses` the network reports, each with the
// one meaning it has in every network.
inline std::vector<MappingRow> rewarded_rows(bool cache, const std::vector<std::string>& statuses) {
  const std::string V = "video_event";
  auto c = [cache](bool v) { return cache ? std::optional<bool>(v) : std::nullopt; };
  std::vector<MappingRow> rows = {
      row("rewardedVideo", "loaded", V, "preload", true, false, "rewarded_loaded", c(true)),
      row("rewardedVideo", "noads", V, "preload", false, false, "rewarded_noads", c(false)),
  };
  for (const auto& s : statuses) {
    if (s == "show_video_finished") rows.push_back(row("rewardedVideo", s, V, "playback_ended", true, false, "rewarded_finished"));
    else if (s == "show_video_error") rows.push_back(row("rewardedVideo", s, V, "playback_ended", false, false, "rewarded_error"));
    else if (s == "show_video_aborted") rows.push_back(row("rewardedVideo", s, V, "playback_ended", false, false, "rewarded_aborted"));
    else if (s == "show_video_cancelled") rows.push_back(row("rewardedVideo", s, V, "playback_ended", false, false, "rewarded_cancelled"));
    else if (s == "show_video_started") rows.push_back(row("rewardedVideo", s, V, "displayed", {}, false, "rewarded_displayed"));
    else if (s == "clicked") rows.push_back(row("rewardedVideo", s, "", "", {}, false, "rewarded_clicked"));
  }
  return rows;
}

// The store's test-device list as the plugins take it.
inline J test_device_list(const LibAdsUtils& utils) {
  J list = J::array();
  if (const auto* d = utils.get_test_devices())
    for (const auto& id : *d) list.push_back(id);
  return list;
}

inline std::string flag_text(bool b) { return b ? "true" : "false"; }

// ---- panel rows that try banners by hand --------------------------------------

// "Banner pos: top": flips the position the show buttons use between "top"
// and "bottom" and relabels itself. Returns that position.
inline std::shared_ptr<std::string> add_banner_position_button(PanelBuilder& panel, NetworkAdapter& a) {
  auto position = std::make_shared<std::string>("top");
  panel.button("Banner pos: top", [&a, position](pf::ImageButton& b) {
    *position = *position == "top" ? "bottom" : "top";
    PanelBuilder::relabel(b, "Banner pos: " + *position);
    a.debug("set banner pos: " + *position);
  });
  return position;
}

// "Show banner" and its sizes LARGE, RECT, SMART and CUSTOM (of the given
// width and height): each destroys the banner and, 100 ms later, loads one
// of the `pid` and `sid` of `banner` at the position. `first_step`: the
// space above the first of them.
inline void add_banner_show_buttons(PanelBuilder& panel, NetworkAdapter& a, const J& banner,
                                    const std::shared_ptr<std::string>& position, double custom_width,
                                    double custom_height, double first_step = 25) {
  auto show = [&](const std::string& label, J extra, double step) {
    panel.step(step);
    panel.button(label, [&a, banner, extra, position](auto&) {
      a.run("destroy_banner");
      J p = {{"pid", F(banner, "pid")}, {"sid", F(banner, "sid")}, {"yAlign", *position}};
      for (const auto& [k, val] : extra.items()) p[k] = val;
      a.app().rt.timers().after(100, [&a, p] { a.run("load_banner", p); });
    });
  };
  show("Show banner", J::object(), first_step);
  show("Show banner LARGE", {{"banner_size", "LARGE"}}, 25);
  show("Show banner RECT", {{"banner_size", "RECTANGLE"}}, 25);
  show("Show banner SMART", {{"banner_size", "SMART"}}, 25);
  show("Show banner CUSTOM", {{"banner_size", "CUSTOM"}, {"banner_width", custom_width}, {"banner_height", custom_height}},
       25);
}

// The labels of a panel's three rewarded buttons and its readiness line.
struct RewardedButtons {
  std::string load = "Load Rewarded", show = "Show Rewarded", ready = "Rewarded Ready", line = "video ready: ";
  bool show_with_params = true;  // the show gets the parameters too
};

// Load, show and readiness of a rewarded video with `params`.
inline void add_rewarded_buttons(PanelBuilder& panel, NetworkAdapter& a, const J& params,
                                 const RewardedButtons& b = {}) {
  panel.button(b.load, [&a, params](auto&) { a.run("load_rewarded_video", params); });
  panel.button(b.show, [&a, params, with = b.show_with_params](auto&) {
    a.run("show_rewarded_video", with ? params : J());
  });
  panel.button(b.ready, [&a, params, line = b.line](auto&) { a.debug(line + flag_text(a.rewarded_ready(params))); });
}

// "Hide banner", "Unhide banner", "Destroy banner".
inline void add_banner_visibility_buttons(PanelBuilder& panel, NetworkAdapter& a) {
  panel.button("Hide banner", [&a](auto&) { a.run("hide_banner"); });
  panel.button("Unhide banner", [&a](auto&) { a.run("show_banner"); });
  panel.button("Destroy banner", [&a](auto&) { a.run("destroy_banner"); });
}

}  // namespace duster::tables
