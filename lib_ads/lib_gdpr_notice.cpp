/*
 * Shows a privacy notice strip at the top of the screen until a state file records that it was
 * dealt with. init asks the server when that file is missing; the answer passes through
 * on_notice_response and on_notice_config, which either writes the file, shows nothing or calls
 * new_notice. A strip ends through close, which fades it out, or directly through destroy_strip,
 * which brings the banner back. Answers count only while running_ is set, between init and
 * destroy. Delayed callbacks carry a weak token of alive_, so they do nothing once the module is
 * gone.
 */
#include "lib_ads/lib_gdpr_notice.h"

#include <algorithm>

#include "core/app.h"
#include "core/parental_gate.h"
#include "core/utils.h"
#include "game/menu.h"
#include "lib_ads/ad_settings.h"
#include "lib_ads/lib_ads.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/native/native.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"

namespace duster {

namespace {
constexpr const char* kTag = "LIB_GDPR_NOTICE";
constexpr const char* kDefaultHost = "gdpr.kettlewise.com";
constexpr double kLineHeight = 13;  // lines of 10 points, 3 apart
// A notice is a sentence or two on one to three lines. Each line is a text
// of its own, measured and drawn every frame, so the strip keeps its first
// kMaxLines lines (12 fill the strip to half a landscape screen) and each
// line its first kMaxLineBytes bytes (some 500 characters: about five
// screen widths at the notice's size, shrunk to one).
constexpr size_t kMaxLines = 12;
constexpr size_t kMaxLineBytes = 500;

// `text` cut to at most `bytes` bytes, at the start of a UTF-8 character.
std::string cut_utf8(const std::string& text, size_t bytes) {
  // Past this return text[bytes] is a valid index. The loop steps back over continuation bytes:
  // with a limit of 500 and a two-byte character at 499 and 500, it stops at 499 and drops that
  // character whole.
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

std::string text_setting(const pf::Json& s, const char* key) {
  return s.contains(key) && !s[key].is_null() ? pf::to_text(s[key]) : std::string();
}
}  // namespace

std::vector<std::string> my_split(const std::string& text, const std::string& separator, std::vector<std::string> into) {
  // An empty separator would match at every position without moving on, so the text is kept as one
  // piece.
  if (separator.empty()) {
    into.push_back(text);
    return into;
  }
  size_t from = 0;
  for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
    into.push_back(text.substr(from, at - from));
  // The rest is added even when empty, so n separators give n + 1 pieces: "a,,b" split at ","
  // gives "a", "" and "b".
  into.push_back(text.substr(from));
  return into;
}

LibGdprNotice::LibGdprNotice(App& app) : app_(app) {
  const auto& s = app.tovira_settings;
  std::string name = text_setting(s, "more_games_app_id");
  if (name.empty()) {
    const std::string sku = text_setting(s, "sku");
    // The part after the last dot: "com.maker.game" gives "game", and a sku without dots is used
    // whole.
    name = sku.empty() ? "no_name" : sku.substr(sku.rfind('.') == std::string::npos ? 0 : sku.rfind('.') + 1);
  }
  const std::string store = text_setting(s, "targetPlatform");
  const std::string bundle = app.rt.native().device().bundle_id;
  const std::string full_version = app.setting("showAds") ? "0" : "1";
  const std::string scheme = s.value("network_mode", std::string("https://"));
  const std::string host = s.value("gdpr_notice_host", std::string(kDefaultHost));
  // Every value is escaped: a store, name or bundle id with "&", "#" or a
  // blank would otherwise change the query.
  config_url = scheme + host + "/get_gdpr_config.php?store=" + percent_encode(store) + "&app=" + percent_encode(name) +
               "&bid=" + percent_encode(bundle) + "&fv=" + full_version;
  open_url = config_url + "&action=open";
  close_url = config_url + "&action=close";
  default_privacy_url_ = s.value("privacy_policy_url", std::string(kPrivacyPolicyUrl));
  // Only a layout that is not landscape moves the strip down by the safe offset.
  safe_y_ = s.value("orientation", std::string()) == "landscape" || !app.utils ? 0 : app.utils->get_safe_offset("portrait");
}

LibGdprNotice::~LibGdprNotice() = default;

void LibGdprNotice::init() {
  // Set before the request, because on_notice_response drops an answer that finds it false.
  running_ = true;
  if (!app_.utils || !app_.utils->fileExists(kStateFile)) get_remote_data();
  const std::string scene = app_.rt.scenes().current_name();
  if (scene.empty()) {
    app_.log(kTag, "ERROR NO SCENE");
    return;
  }
  // The scene that is current now (the menu) starting to hide ends the
  // module: a change makes another scene current at once.
  std::weak_ptr<bool> token = alive_;
  frame_listener_ = app_.rt.add_frame_listener([this, token, scene](double) {
    if (token.expired() || !running_) return;
    if (app_.rt.scenes().current_name() != scene) {
      destroy();
      return;
    }
    // Repeated each frame so that nodes added later do not cover the strip.
    if (notice && notice->view && notice->view->parent()) notice->view->parent()->toFront(notice->view.get());
  });
}

void LibGdprNotice::destroy() {
  running_ = false;
  // Zero means that no request is under way. Cancelling comes first so that no answer can build a
  // new strip during the teardown.
  if (pending_) app_.rt.http().cancel(pending_), pending_ = 0;
  destroy_strip();
  if (frame_listener_) app_.rt.remove_frame_listener(frame_listener_), frame_listener_ = 0;
}

void LibGdprNotice::get_remote_data() {
  // A newer request replaces the older one, so at most one answer is awaited.
  if (pending_) app_.rt.http().cancel(pending_);
  std::weak_ptr<bool> token = alive_;
  pending_ = app_.rt.http().get(config_url, [this, token](const pf::HttpResponse& r) {
    if (!token.expired()) on_notice_response(r);
  });
}

void LibGdprNotice::on_notice_response(const pf::HttpResponse& r) {
  pending_ = 0;
  if (!running_) return;
  // No state is written on a failure, so a later init asks again.
  if (r.network_error) {
    app_.log(kTag, "data download error!");
    return;
  }
  const auto answer = pf::parse_json(r.body);
  if (!answer || !answer->is_object()) {
    app_.log(kTag, "answer is not a JSON object: nothing shown");
    return;
  }
  on_notice_config(*answer);
}

void LibGdprNotice::on_notice_config(const pf::Json& a) {
  const std::string t = a.contains("t") && !a["t"].is_null() ? pf::to_text(a["t"]) : std::string();
  if (t == "e") {
    app_.log(kTag, "Not in EU");
    // Writing the state here stops later runs from asking, although no strip was shown.
    write_state();
    return;
  }
  if (t.empty()) {
    // Nothing to say: no strip, and the next run asks again.
    app_.log(kTag, "answer without a notice text: nothing shown");
    return;
  }
  // A missing or unreadable number counts as 0, which means no automatic close, no extra offset
  // and no pings.
  auto num = [&](const char* k) { return a.contains(k) ? pf::to_number(a[k]).value_or(0) : 0.0; };
  NoticeParams p;
  p.text = t;
  p.close_time = num("ttc");
  p.y_offset = num("y");
  p.privacy_url = a.contains("pp") && a["pp"].is_string() && !a["pp"].get<std::string>().empty()
                      ? a["pp"].get<std::string>()
                      : default_privacy_url_;
  p.notify = num("n") > 0;
  // The old strip goes first because its end shows the banner, which new_notice then hides again.
  destroy_strip();
  new_notice(std::move(p));
}

void LibGdprNotice::write_state() {
  if (app_.utils) app_.utils->saveTable({{"seen", true}}, kStateFile);
}

void LibGdprNotice::ping(const std::string& url, std::function<void(bool)> done) {
  std::weak_ptr<bool> token = alive_;
  app_.rt.http().get(url, [token, done](const pf::HttpResponse& r) {
    // Reports only whether the network failed; the content of the answer is not looked at.
    if (!token.expired() && done) done(!r.network_error);
  });
}

void LibGdprNotice::new_notice(NoticeParams params) {
  auto& d = app_.rt.display();
  // The cast gives null when there is no ad library or it is of another type, and the banner is
  // then left alone.
  auto* ads = dynamic_cast<LibAdsV2*>(app_.lib_ads.get());
  if (ads) ads->hide_banner();

  auto s = std::make_shared<Strip>();
  s->params = std::move(params);
  // The separator is two characters, a backslash and an n; a real line break in the text does not
  // split it.
  auto lines = my_split(s->params.text, "\\n");
  if (lines.size() > kMaxLines) {
    app_.log(kTag, "notice of " + std::to_string(lines.size()) + " lines: only the first " +
                       std::to_string(kMaxLines) + " shown");
    lines.resize(kMaxLines);
  }
  bool cut = false;
  for (auto& line : lines)
    if (line.size() > kMaxLineBytes) line = cut_utf8(line, kMaxLineBytes), cut = true;
  if (cut) app_.log(kTag, "notice lines cut to " + std::to_string(kMaxLineBytes) + " bytes");
  const double n = double(lines.size());
  const double W = d.actualContentWidth();
  const double H = n * kLineHeight + 10;
  // Centres a single line: H is 23, so o is 13 and the line's y becomes 13 / 2 - 13 / 2 = 0. From
  // two lines on H is at least 36 and o stays 10.
  const double o = H < 26 ? 10 + (26 - H) : 10;

  s->view = d.new_group();  // on the display's top level, above the scenes
  s->view->x = d.contentWidth() / 2;
  // The view's y is the middle of the strip, so half the height is added to put its top edge at
  // the offsets.
  s->view->y = d.visibleTop() + s->params.y_offset + safe_y_ + H / 2;
  s->view->alpha = 0;
  std::weak_ptr<Strip> weak = s;
  std::weak_ptr<bool> token = alive_;

  auto bg = d.new_rect(s->view.get(), W, H);
  bg->fill = pf::Color{0, 0, 0, 0.6};
  bg->add_touch_listener([this, weak, token](pf::TouchEvent& e) {
    auto strip = weak.lock();
    if (token.expired() || !strip) return true;
    if (e.phase == "ended" && !strip->clicked) {
      const std::string url = strip->params.privacy_url;
      // The gate and the alert can outlast the strip, so their callbacks hold the app and a copy
      // of the address instead of the strip.
      App* app = &app_;
      GateOptions g;
      g.success_callback = [app, url] {
        app->rt.native().show_alert("Confirm", "Would you like to visit our Privacy Policy webpage?", {"No", "Yes"},
                                    [app, url](const pf::AlertEvent& a) {
                                      // Buttons count from 1 here, so 2 is "Yes".
                                      if (a.action == "clicked" && a.index == 2) app->rt.native().open_url(url);
                                    });
      };
      if (app_.parental_gate) app_.parental_gate->show_dialog(g);
      else g.success_callback();
    }
    return true;
  });
  s->bg = bg;

  const double safe_x = app_.utils ? app_.utils->get_safe_offset() : 0;
  auto close_btn = d.new_image(s->view.get(), "images/gdpr_notice/cancel.png", 25, 25);
  // Half of the 25 wide image plus 0.5 of margin makes 13; the safe offset moves the button
  // further in.
  close_btn->x = W / 2 - 13 - safe_x;
  close_btn->y = -H / 2 + 13;
  close_btn->add_touch_listener([this, weak, token](pf::TouchEvent& e) {
    auto strip = weak.lock();
    if (token.expired() || !strip) return true;
    if (e.phase == "began" && !strip->clicked) {
      // Blocks further taps during the fade-out, both on this button and on the background's
      // privacy prompt.
      strip->clicked = true;
      this->close();
    }
    return true;
  });
  s->close_button = close_btn;

  double widest = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    auto t = d.new_text(s->view.get(), lines[i], "SystemBold.ttf", 10);
    t->fill = pf::Color{1, 1, 1, 1};
    t->y = o / 2 + (double(i) - n / 2) * kLineHeight;
    t->name = "text_" + std::to_string(i + 1);
    widest = std::max(widest, t->width());
    s->lines.push_back(t);
  }
  // One factor for all lines keeps their sizes equal. With W 480 and a widest line of 600, it is
  // 450 / 600 = 0.75.
  if (widest > W - 30)
    for (auto& t : s->lines) t->xScale = t->yScale = (W - 30) / widest;

  pf::TweenParams fade;
  fade.time = 50;
  fade.easing = pf::easing::inSine;
  fade.onComplete = [this, weak, token] {
    auto strip = weak.lock();
    if (token.expired() || !strip) return;
    // With notify set, the notice counts as seen only if the open ping gets through; otherwise the
    // file stays missing and a later init asks again.
    if (strip->params.notify)
      ping(open_url, [this](bool ok) {
        if (ok) write_state();
      });
    else
      write_state();
  };
  s->fade = app_.rt.tweens().to(s->view, {{"alpha", 1}}, fade);
  // Without a positive time the strip stays until it is closed by hand or torn down with its
  // scene.
  if (s->params.close_time > 0)
    s->close_timer = app_.rt.timers().after(s->params.close_time, [this, weak, token] {
      if (!token.expired() && weak.lock()) this->close();
    });
  notice = s;
  app_.log(kTag, "notice shown: " + std::to_string(lines.size()) + " line(s)");
}

void LibGdprNotice::close() {
  auto s = notice;
  if (!s) return;
  // Stops a fade-in that is still running, which would otherwise work on the same alpha as the
  // fade-out.
  s->fade.cancel();
  pf::TweenParams fade;
  fade.time = 50;
  fade.easing = pf::easing::outSine;
  std::weak_ptr<Strip> weak = s;
  std::weak_ptr<bool> token = alive_;
  fade.onComplete = [this, weak, token] {
    // Acts only if this strip is still the current one, so a late fade cannot remove its
    // replacement.
    if (!token.expired() && weak.lock() && weak.lock() == notice) destroy_strip();
  };
  s->fade = app_.rt.tweens().to(s->view, {{"alpha", 0}}, fade);
}

// The strip's end, however it comes: the banner may show again and the
// close ping goes out.
void LibGdprNotice::destroy_strip() {
  // Emptying notice first makes a repeated call return early, so a strip sends its close ping once
  // at most.
  auto s = std::move(notice);
  notice.reset();
  if (!s) return;
  s->fade.cancel();
  s->close_timer.cancel();
  if (s->view) s->view->removeSelf();
  if (auto* ads = dynamic_cast<LibAdsV2*>(app_.lib_ads.get())) {
    // Lifted before show_banner so that the flag no longer holds the banner back.
    ads->keep_banner_hidden = false;
    ads->show_banner();
  }
  if (s->params.notify) ping(close_url);
}

}  // namespace duster
