#pragma once
// `lib_gdpr_notice`: the privacy notice of the menu. Once per install a thin
// translucent strip across the top of the screen carries a short notice
// whose text, timing and privacy-page address come from the privacy-notice
// server ("/get_gdpr_config.php"). A tap on the strip leads, through the
// parental gate, to an alert that opens the privacy page; its close button
// dismisses it. While the strip is up the ad library keeps its banner
// hidden. "gdpr_notice.json" marks the notice as seen: while it exists the
// server is never asked again.
//
// The menu loads the module when it is about to appear (unless the setting
// `hide_gdpr_notice` is on); `init` runs once per run, so only the first
// menu visit of a run can show the strip. When that menu starts to hide,
// `destroy` removes the strip and drops any late answer.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ids.h"
#include "platform/data/json.h"
#include "platform/display/node.h"
#include "platform/net/http.h"
#include "platform/time/timers.h"
#include "platform/tween/tweens.h"

namespace duster {

class App;

// Splits `text` at every `separator`: the pieces before each one and the
// piece after the last (empty pieces included), appended to `into`.
std::vector<std::string> my_split(const std::string& text, const std::string& separator,
                                  std::vector<std::string> into = {});

struct NoticeParams {
  std::string text;
  double close_time = 0;
  double y_offset = 0;
  std::string privacy_url;
  bool notify = false;
};

class LibGdprNotice : public std::enable_shared_from_this<LibGdprNotice> {
 public:
  static constexpr const char* kStateFile = "gdpr_notice.json";
  explicit LibGdprNotice(App& app);
  // Touches no facility: handles are safe after their facility is gone.
  ~LibGdprNotice();
  LibGdprNotice(const LibGdprNotice&) = delete;
  LibGdprNotice& operator=(const LibGdprNotice&) = delete;

  void init();
  void destroy();
  bool running() const { return running_; }

  // Built once at load: the configuration request and its two pings.
  std::string config_url, open_url, close_url;

  // The strip on screen (items `bg`, `close_button`, `text_1` ...), or null.
  struct Strip {
    pf::GroupPtr view;
    pf::NodePtr bg, close_button;
    std::vector<std::shared_ptr<pf::TextNode>> lines;
    NoticeParams params;
    bool clicked = false;
    pf::TweenHandle fade;
    pf::TimerHandle close_timer;
  };
  std::shared_ptr<Strip> notice;

  // The request's completion: decodes the answer for on_notice_config.
  void on_notice_response(const pf::HttpResponse& r);
  void on_notice_config(const pf::Json& answer);

 private:
  void get_remote_data();
  void new_notice(NoticeParams params);
  void close();
  void destroy_strip();
  void write_state();
  void ping(const std::string& url, std::function<void(bool ok)> done = nullptr);

  App& app_;
  bool running_ = false;
  pf::HttpRequestId pending_ = 0;
  pf::ListenerId frame_listener_ = 0;
  std::string default_privacy_url_;
  double safe_y_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace duster
