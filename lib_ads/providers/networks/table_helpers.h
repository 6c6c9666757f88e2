#pragma once
// Small helpers the network tables share.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "lib_ads/providers/adapter.h"
#include "lib_ads/providers/test_panel.h"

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

// The arguments of the loads that take the hook's `pid` and `sid`, in that
// order.
inline J pid_and_sid(NetworkAdapter&, const J& p) { return J::array({F(p, "pid"), F(p, "sid")}); }

// `show_rewarded_video` of the networks that show only a ready video: its
// log, then, with a plugin, the readiness; when ready the cache is cleared
// and the plugin's `show_video` called.
inline OperationRow ready_rewarded_show() {
  return {.name = "show_rewarded_video",
          .log = "rewarded_show",
          .call = "show_video",
          .ask_rewarded_ready = true,
          .clear_cache = true};
}

// One mapping row; `cache` for the rows that write the rewarded cache.
inline MappingRow row(std::string type, std::string status, std::string event, std::string action,
                      std::optional<bool> success, bool info, std::string log,
                      std::optional<bool> cache = std::nullopt) {
  return {std::move(type), std::move(status), std::move(event), std::move(action), success, info, std::move(log),
          cache, nullptr};
}

// The reports most networks map alike, by ad kind: an interstitial's
// "opened" is its display; a banner's load answer is the banner's "show";
// a rewarded video reports "show_video_started" and ends in one of
// "show_video_finished" (reward earned), "show_video_error" or
// "show_video_aborted". `cache`: its "loaded" and "noads" write the rewarded
// cache.
inline std::vector<MappingRow> interstitial_rows() {
  const std::string I = "interstitial_event";
  return {
      row("interstitial", "loaded", I, "preload", true, false, "interstitial_loaded"),
      row("interstitial", "noads", I, "preload", false, true, "interstitial_noads"),
      row("interstitial", "closed", I, "closed", {}, false, "interstitial_closed"),
      row("interstitial", "opened", I, "displayed", {}, false, "interstitial_displayed"),
      row("interstitial", "clicked", "", "", {}, false, "interstitial_clicked"),
  };
}

inline std::vector<MappingRow> banner_rows() {
  const std::string B = "banner_event";
  return {
      row("banner", "loaded", B, "show", true, false, "banner_loaded"),
      row("banner", "noads", B, "show", false, false, "banner_noads"),
      row("banner", "clicked", "", "", {}, false, "banner_clicked"),
  };
}

inline std::vector<MappingRow> rewarded_rows(bool cache) {
  const std::string V = "video_event";
  auto cached = [cache](bool v) { return cache ? std::optional<bool>(v) : std::nullopt; };
  return {
      row("rewardedVideo", "loaded", V, "preload", true, false, "rewarded_loaded", cached(true)),
      row("rewardedVideo", "noads", V, "preload", false, false, "rewarded_noads", cached(false)),
      row("rewardedVideo", "show_video_finished", V, "playback_ended", true, false, "rewarded_finished"),
      row("rewardedVideo", "show_video_error", V, "playback_ended", false, false, "rewarded_error"),
      row("rewardedVideo", "show_video_aborted", V, "playback_ended", false, false, "rewarded_aborted"),
      row("rewardedVideo", "show_video_started", V, "displayed", {}, false, "rewarded_displayed"),
      row("rewardedVideo", "clicked", "", "", {}, false, "rewarded_clicked"),
  };
}

// The rows of several kinds, in the order given.
inline std::vector<MappingRow> rows_of(std::initializer_list<std::vector<MappingRow>> kinds) {
  std::vector<MappingRow> out;
  for (const auto& k : kinds) out.insert(out.end(), k.begin(), k.end());
  return out;
}

// The panel of the networks whose buttons only drive their own operations,
// one group per ad kind, top to bottom:
//   "Init" (`init` with `init`);
//   "Show banner" (`load_banner` with `banner`), "Hide banner";
//   "Load interstitial" (`load_interstitial` with `interstitial`),
//   "Show interstitial" (no hook), and with `interstitial_ready` "Interstitial
//   ready" (the plugin's `is_interstitial_loaded`, false without one);
//   with `video`: "Load video" (`load_video` with it), "Show video";
//   with `rewarded`: "Load Rewarded" (`load_rewarded_video` with it), "Show
//   Rewarded" (`show_rewarded_video` with it), "Rewarded Ready" (the
//   readiness for it).
// A null record calls the operation without a hook.
struct PlainPanel {
  J init, banner, interstitial;
  bool interstitial_ready = false;
  std::optional<J> video, rewarded;
};

inline void plain_panel(PanelBuilder& panel, NetworkAdapter& a, const PlainPanel& p) {
  auto text = [](const J& v) { return std::string(v.is_boolean() && v.get<bool>() ? "true" : "false"); };
  panel.button("Init", [&a, init = p.init](auto&) { a.do_init(init); });
  panel.new_group();
  panel.button("Show banner", [&a, banner = p.banner](auto&) { a.run("load_banner", banner); });
  panel.button("Hide banner", [&a](auto&) { a.run("hide_banner"); });
  panel.new_group();
  panel.button("Load interstitial", [&a, interstitial = p.interstitial](auto&) { a.run("load_interstitial", interstitial); });
  panel.button("Show interstitial", [&a](auto&) { a.run("show_interstitial"); });
  if (p.interstitial_ready)
    panel.button("Interstitial ready", [&a, text](auto&) {
      a.debug("interstitial ready: " + text(a.plugin() ? a.call("is_interstitial_loaded") : J(false)));
    });
  if (p.video) {
    panel.new_group();
    panel.button("Load video", [&a, video = *p.video](auto&) { a.run("load_video", video); });
    panel.button("Show video", [&a](auto&) { a.run("show_video"); });
  }
  if (p.rewarded) {
    panel.new_group();
    panel.button("Load Rewarded", [&a, rewarded = *p.rewarded](auto&) { a.run("load_rewarded_video", rewarded); });
    panel.button("Show Rewarded", [&a, rewarded = *p.rewarded](auto&) { a.run("show_rewarded_video", rewarded); });
    panel.button("Rewarded Ready", [&a, rewarded = *p.rewarded, text](auto&) {
      a.debug("video ready: " + text(a.rewarded_ready(rewarded)));
    });
  }
}

}  // namespace duster::tables
