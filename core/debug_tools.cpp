#include "core/debug_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/app.h"
#include "platform/display/display.h"
#include "platform/native/native.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {
constexpr const char* kBoldSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

pf::Color color_of(const std::vector<double>& c, const std::array<double, 3>& fallback) {
  if (c.size() >= 3) return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), 1};
  return {static_cast<float>(fallback[0]), static_cast<float>(fallback[1]), static_cast<float>(fallback[2]), 1};
}
}  // namespace

// ---- Console ----

Console::Console(App& app) : console_height(app.rt.display().actualContentHeight()), app_(app) {}

Console::~Console() { stop(); }

void Console::start(const ConsoleParams& p) {
  if (p.height) console_height = *p.height;
  if (p.font_color) font_color = *p.font_color;
  if (p.font_size) font_size = *p.font_size;
  if (p.terminal) terminal = *p.terminal;
  stop();
  group = app_.rt.display().new_group();
  enabled = true;
}

void Console::stop() {
  enabled = false;
  for (auto& line : lines) line->removeSelf();
  lines.clear();
  if (group) group->removeSelf();
  group.reset();
}

void Console::print(const std::string& text, const std::vector<double>& color) {
  if (!enabled) return;
  if (terminal) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f", app_.rt.clock().now_seconds());
    app_.rt.log().always(std::string("> (") + stamp + "): " + text);
  }
  pf::Display& d = app_.rt.display();
  auto line = d.new_text(group.get(), "", kBoldSystemFont, font_size);
  line->anchorX = 0;
  line->anchorY = 0;
  line->align = pf::TextAlign::Left;
  line->wrap_width = d.actualContentWidth();
  line->fill = color_of(color, font_color);
  line->set_text("> " + text);
  line->x = d.visibleLeft();
  line->y = lines.empty() ? d.visibleTop() : lines.back()->y + lines.back()->height();
  lines.push_back(line);
  d.stage()->toFront(group.get());
  group->y = d.visibleBottom() - (line->y + line->height());
  // Lines scrolled above the console's top edge leave the screen.
  const double top = d.visibleBottom() - console_height;
  std::erase_if(lines, [&](const std::shared_ptr<pf::TextNode>& l) {
    if (group->y + l->y >= top) return false;
    l->removeSelf();
    return true;
  });
}

void Console::info() {
  const pf::DeviceInfo& dev = app_.rt.native().device();
  const pf::Display& d = app_.rt.display();
  const auto& s = app_.tovira_settings;
  print("-- SYS INFO ---------------------------------------------");
  const std::vector<std::pair<std::string, std::string>> props = {
      {"appName", s.value("appName", "")},
      {"appVersionString", s.value("app_version", "")},
      {"androidAppPackageName", s.value("sku", "")},
      {"build", dev.build},
      {"model", dev.model},
      {"platform", dev.platform},
      {"platformVersion", std::to_string(dev.api_level)},
      {"environment", dev.environment},
      {"contentScale", std::to_string(d.contentScale())},
      {"windowSize", std::to_string(d.window_width()) + "x" + std::to_string(d.window_height())},
      {"targetPlatform", s.value("targetPlatform", "")},
  };
  for (const auto& [name, value] : props) print(name + ": " + value);
  print("---------------------------------------------------------");
}

// ---- Frame-rate meter ----

bool FrameRates::add(double now_ms) {
  const double delta = now_ms - prev_ms_;
  if (delta <= 0) return false;
  prev_ms_ = now_ms;
  rate_ = static_cast<int>(std::floor(1000.0 / delta));
  ring_[next_] = rate_;
  next_ = (next_ + 1) % kSize;
  count_ = std::min(count_ + 1, kSize);
  return true;
}

int FrameRates::minimum() const {
  if (count_ == 0) return 0;
  return *std::min_element(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(count_));
}


PerformanceOutput& PerformanceOutput::get(App& app) {
  if (!app.performance_output) app.performance_output = std::make_unique<PerformanceOutput>(app);
  return *app.performance_output;
}

PerformanceOutput::PerformanceOutput(App& app) : app_(app) {
  pf::Display& d = app.rt.display();
  group = d.new_group();
  framerate = d.new_text(group.get(), "0", kBoldSystemFont, 8);
  framerate->x = 30;
  framerate->y = 0;
  framerate->fill = {1, 1, 0, 1};
  listener_ = app.rt.add_frame_listener([this](double now_ms) {
    if (rates_.add(now_ms))
      framerate->set_text("FPS: " + std::to_string(rates_.rate()) + " (min: " + std::to_string(rates_.minimum()) + ")");
  });
}

PerformanceOutput::~PerformanceOutput() {
  app_.rt.remove_frame_listener(listener_);
  group->removeSelf();
}

}  // namespace duster
