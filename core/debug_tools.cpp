/*
 * Draws a scrolling text console, a frame-rate meter and floating labels on the app's display, and
 * turns the display tree into JSON. The meter and the label manager are made on first request and
 * stored in the App. Console lines and labels are display nodes also held in lists here, so a
 * removal must take the node off the display and drop it from its list. A label runs through a
 * chain of timers and tweens, each step starting the next, with handles kept so that the chain can
 * be cut.
 */
#include "core/debug_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <variant>
#include <sys/utsname.h>

#include "core/app.h"
#include "core/lib_object.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/display/texture.h"
#include "platform/render/renderer.h"
#include "platform/native/native.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/tweens.h"

namespace duster {

namespace {
// The bold system font, shipped in the resource folder.
constexpr const char* kBoldSystemFont = "SystemBold.ttf";

// Fewer than three components select the fallback. Alpha is 1 either way; start_label applies a
// fourth component itself.
pf::Color color_of(const std::vector<double>& c, const std::array<double, 3>& fallback) {
  if (c.size() >= 3) return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), 1};
  return {static_cast<float>(fallback[0]), static_cast<float>(fallback[1]), static_cast<float>(fallback[2]), 1};
}
}  // namespace

// ---- Console ----

Console::Console(App& app) : console_height(app.rt.display().actualContentHeight()), app_(app) {}

Console::~Console() { stop(); }

// Absent params leave the earlier values in place, so a restart keeps the last height, colour and
// size. stop runs before the new group is made because it removes and resets whatever group is
// held.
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
  // Lines are stacked in the group's own coordinates, each starting where the last one ends, and
  // are not moved afterwards.
  line->y = lines.empty() ? d.visibleTop() : lines.back()->y + lines.back()->height();
  lines.push_back(line);
  d.stage()->toFront(group.get());
  // Moving the whole group puts the newest line's lower edge on the visible bottom. With a bottom
  // of 480 and a line at y 40 of height 10, the group goes to 430 and the older lines rise with
  // it.
  group->y = d.visibleBottom() - (line->y + line->height());
  // Lines scrolled above the console's top edge leave the screen.
  const double top = d.visibleBottom() - console_height;
  // A line is judged by its upper edge, so one that only partly fits is dropped too. A new line
  // taller than console_height is itself removed.
  std::erase_if(lines, [&](const std::shared_ptr<pf::TextNode>& l) {
    if (group->y + l->y >= top) return false;
    l->removeSelf();
    return true;
  });
}

// Walks the tree with an explicit stack and counts four bytes a pixel, hidden nodes included. The
// set makes a shared texture count once: two images on one 512 x 512 texture give 1 MB.
double texture_memory_mb(const pf::Node& root) {
  std::set<const pf::Texture*> seen;
  double bytes = 0;
  std::vector<const pf::Node*> todo{&root};
  while (!todo.empty()) {
    const pf::Node* n = todo.back();
    todo.pop_back();
    if (auto* img = dynamic_cast<const pf::ImageNode*>(n); img && img->texture && seen.insert(img->texture.get()).second)
      bytes += 4.0 * img->texture->width * img->texture->height;
    if (auto* g = dynamic_cast<const pf::Group*>(n))
      for (const auto& c : g->children()) todo.push_back(c.get());
  }
  return bytes / (1024.0 * 1024.0);
}

namespace {

// Names of the nodes kept by `o` under text keys.
void collect_names(const Object& o, std::map<const pf::Node*, std::vector<std::string>>& names) {
  for (const auto& [k, node] : o.items)
    if (node && !std::holds_alternative<const pf::Node*>(k)) names[node.get()].push_back(key_text(k));
  for (const auto& [name, g] : o.groups)
    if (g) names[g.get()].push_back(name);
  for (const auto& [name, l] : o.layers)
    if (l) names[l.get()].push_back(name);
}

// Works depth first. An object adds the names of the nodes it keeps to the shared map before its
// children are visited, so that each child finds its names there.
pf::Json tree_of(const pf::Node& n, std::map<const pf::Node*, std::vector<std::string>>& names) {
  pf::Json j = pf::Json::object();
  j["kind"] = n.kind();
  std::vector<std::string> own;
  if (!n.name.empty()) own.push_back(n.name);
  if (auto it = names.find(&n); it != names.end())
    for (const auto& name : it->second)
      if (std::find(own.begin(), own.end(), name) == own.end()) own.push_back(name);
  if (!own.empty()) j["names"] = own;
  if (auto* img = dynamic_cast<const pf::ImageNode*>(&n)) j["image"] = img->path;
  if (auto* text = dynamic_cast<const pf::TextNode*>(&n)) j["text"] = text->text();
  j["x"] = n.x, j["y"] = n.y;
  const auto at = n.parent() ? n.parent()->localToContent(n.x, n.y) : pf::Point{n.x, n.y};
  j["at"] = {at.x, at.y};
  const auto b = n.contentBounds();
  j["bounds"] = {b.xMin, b.yMin, b.xMax, b.yMax};
  if (n.xScale != 1) j["xScale"] = n.xScale;
  if (n.yScale != 1) j["yScale"] = n.yScale;
  if (n.rotation != 0) j["rotation"] = n.rotation;
  if (n.alpha != 1) j["alpha"] = n.alpha;
  if (!n.isVisible) j["visible"] = false;
  const auto& f = n.fill;
  if (f.r != 1 || f.g != 1 || f.b != 1 || f.a != 1) j["fill"] = {f.r, f.g, f.b, f.a};
  if (auto* o = dynamic_cast<const Object*>(&n)) {
    if (!o->data.empty()) j["data"] = o->data;
    collect_names(*o, names);
  }
  if (auto* g = dynamic_cast<const pf::Group*>(&n); g && g->numChildren() > 0) {
    pf::Json children = pf::Json::array();
    for (const auto& c : g->children()) children.push_back(tree_of(*c, names));
    j["children"] = std::move(children);
  }
  return j;
}

}  // namespace

pf::Json display_tree(const pf::Node& root) {
  std::map<const pf::Node*, std::vector<std::string>> names;
  return tree_of(root, names);
}

void Console::info() {
  auto& rt = app_.rt;
  const pf::DeviceInfo& dev = rt.native().device();
  const pf::Display& d = rt.display();
  const auto& s = app_.tovira_settings;
  struct utsname un {};
  const std::string arch = uname(&un) == 0 ? un.machine : "unknown";
  const bool tracking = !(app_.session.is_object() && pf::truthy(app_.session, "adid_removed"));
  print("-- SYS INFO ---------------------------------------------");
  const std::vector<std::pair<std::string, std::string>> props = {
      {"appName", s.value("appName", "")},
      {"appVersionString", s.value("app_version", "")},
      {"appVersion", dev.app_version},
      {"androidAppPackageName", dev.bundle_id},
      {"build", dev.build},
      {"architectureInfo", arch},
      {"model", dev.model},
      {"name", dev.profile},
      {"deviceID", dev.bundle_id + "/" + dev.profile},
      {"advertisingTrackingEnabled", tracking ? "true" : "false"},
      {"platform", dev.platform},
      {"platformVersion", std::to_string(dev.api_level)},
      {"androidDisplayDensity", pf::number_text(d.contentScale())},
      {"pixelWidth", std::to_string(d.window_width())},
      {"pixelHeight", std::to_string(d.window_height())},
      {"contentWidth", pf::number_text(d.actualContentWidth())},
      {"contentHeight", pf::number_text(d.actualContentHeight())},
      {"renderer", rt.renderer().name()},
      {"maxTextureSize", "unknown"},  // the renderer does not report its limit
      {"textureMemoryUsed", pf::number_text(texture_memory_mb(*d.stage()))},
      {"targetPlatform", s.value("targetPlatform", "")},
      {"environment", dev.environment},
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
  // Until the ring is full only its first count_ slots hold rates; the zeros behind them would
  // otherwise win as the minimum.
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
  // The listener captures this, so the destructor has to remove it.
  listener_ = app.rt.add_frame_listener([this](double now_ms) {
    if (rates_.add(now_ms))
      framerate->set_text("FPS: " + std::to_string(rates_.rate()) + " (min: " + std::to_string(rates_.minimum()) + ")");
  });
}

PerformanceOutput::~PerformanceOutput() {
  app_.rt.remove_frame_listener(listener_);
  group->removeSelf();
}

// ---- Floating labels ----

namespace {
// True when the weak pointer was never given a group (as opposed to one that
// has gone since).
bool never_set(const std::weak_ptr<pf::Group>& w) {
  const std::weak_ptr<pf::Group> empty;
  return !w.owner_before(empty) && !empty.owner_before(w);
}
}  // namespace

Osd& Osd::get(App& app) {
  if (!app.osd) app.osd = std::make_unique<Osd>(app);
  return *app.osd;
}

// Each start is a timer with its own copy of the params. With cnt 3 and cnt_delay 200 the labels
// start at 0, 200 and 400 ms; a cnt of 0 or less shows none.
void Osd::show(const OsdParams& params) {
  for (int k = 0; k < params.cnt; ++k)
    pending_.push_back(app_.rt.timers().after(k * params.cnt_delay, [this, params] { start_label(params); }));
}

void Osd::start_label(const OsdParams& p) {
  std::erase_if(pending_, [](const pf::TimerHandle& t) { return !t.alive(); });
  auto parent = p.group.lock();
  if (!parent && !never_set(p.group)) return;  // its group is gone
  pf::Display& d = app_.rt.display();
  auto label = std::make_shared<Label>();
  if (!p.image.empty()) {
    label->node = d.new_image(parent.get(), p.image, p.width, p.height);
  } else {
    label->node = d.new_text(parent.get(), p.text, p.font.empty() ? kBoldSystemFont : p.font, p.size);
    label->node->fill = color_of(p.color, {1, 1, 1});
    if (p.color.size() >= 4) label->node->fill.a = static_cast<float>(p.color[3]);
  }
  pf::Node& n = *label->node;
  n.x = p.x;
  n.y = p.y;
  n.xScale = n.yScale = 0.01;
  n.isVisible = false;
  live_.push_back(label);

  // live_ owns the label and the callbacks hold it weakly, so a callback that comes after finish
  // has dropped the label finds nothing and returns.
  std::weak_ptr<Label> weak = label;
  pf::Timers& timers = app_.rt.timers();
  pf::Tweens& tweens = app_.rt.tweens();
  label->timer = timers.after(p.delay, [this, weak, p, &timers, &tweens] {
    auto l = weak.lock();
    if (!l) return;
    l->node->isVisible = true;
    if (!p.fixed) {
      pf::TweenParams rise;
      // The rise spans pop, pause and fade, so it ends with the fade: by default 250 + 100 + 250 =
      // 600 ms for 50 points.
      rise.time = p.scalein_time + p.fadeout_delay + p.fadeout_time;
      l->transition1 = tweens.to(l->node, {{"y", p.y - p.distance}}, rise);
    }
    pf::TweenParams pop;
    pop.time = p.scalein_time;
    // The timer and transition handles are reused for the pause and the fade, so finish can cancel
    // whichever step is running.
    pop.onComplete = [this, weak, p, &timers, &tweens] {
      auto l = weak.lock();
      if (!l) return;
      l->timer = timers.after(p.fadeout_delay, [this, weak, p, &tweens] {
        auto l = weak.lock();
        if (!l) return;
        pf::TweenParams fade;
        fade.time = p.fadeout_time;
        fade.onComplete = [this, weak] {
          if (auto l = weak.lock()) finish(l);
        };
        l->transition = tweens.to(l->node, {{"alpha", 0}}, fade);
      });
    };
    l->transition = tweens.to(l->node, {{"xScale", 1}, {"yScale", 1}}, pop);
  });
}

// Cancelling comes before the node's removal so that no step goes on working on it. The caller
// must pass a pointer of its own, not an element of live_, because the erase moves elements while
// comparing them with it.
void Osd::finish(const std::shared_ptr<Label>& label) {
  label->timer.cancel();
  label->transition1.cancel();
  label->transition.cancel();
  label->node->removeSelf();
  std::erase(live_, label);
}

// The destructor relies on this, since the timers and tweens hold callbacks that capture this. The
// live list is copied because finish erases from the original.
void Osd::destroy() {
  for (auto& t : pending_) t.cancel();
  pending_.clear();
  for (auto label : std::vector<std::shared_ptr<Label>>(live_)) finish(label);
}

}  // namespace duster
