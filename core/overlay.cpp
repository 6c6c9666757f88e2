#include "core/overlay.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/app.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"

namespace duster {

DesignArea design_area(const App& app) {
  const auto& s = app.tovira_settings;
  const double short_side = s.value("design_game_width", 360.0);
  const double long_side = s.value("design_game_height", 570.0);
  auto& d = app.rt.display();
  const bool landscape = d.contentWidth() > d.contentHeight();
  DesignArea a;
  a.width = landscape ? long_side : short_side;
  a.height = landscape ? short_side : long_side;
  a.left = -(a.width - d.contentWidth()) / 2;
  a.top = -(a.height - d.contentHeight()) / 2;
  a.right = a.width + a.left;
  a.bottom = a.height + a.top;
  return a;
}

namespace {

// The bars' rectangles (centre x, centre y, width, height) for the display's
// size: none where the screen fits the design area.
std::vector<std::array<double, 4>> bar_rects(const pf::Display& d, const DesignArea& a) {
  std::vector<std::array<double, 4>> out;
  const double cx = d.contentWidth() / 2, cy = d.contentHeight() / 2;
  const double w = (d.actualContentWidth() - a.width) / 2;
  if (w > 0) {
    out.push_back({a.left - w / 2, cy, w, d.actualContentHeight()});
    out.push_back({a.right + w / 2, cy, w, d.actualContentHeight()});
  }
  const double h = (d.actualContentHeight() - a.height) / 2;
  if (h > 0) {
    out.push_back({cx, a.bottom + h / 2, d.actualContentWidth(), h});
    out.push_back({cx, a.top - h / 2, d.actualContentWidth(), h});
  }
  return out;
}

// Clamps the origin and lays the bars out for the display's size, reusing
// the bars there are (a new one goes just above the last of them, so the
// bars keep their place among the stage's overlays); returns the bars.
std::vector<pf::NodePtr> apply_letterbox(pf::Display& d, const DesignArea& a, std::vector<std::weak_ptr<pf::Node>>& kept) {
  d.set_screen_origin(std::max(d.screenOriginX(), a.left), std::max(d.screenOriginY(), a.top));
  std::vector<pf::NodePtr> bars;
  for (auto& w : kept)
    if (auto b = w.lock(); b && b->parent() == d.stage().get()) bars.push_back(b);
  const auto rects = bar_rects(d, a);
  while (bars.size() > rects.size()) {
    bars.back()->removeSelf();
    bars.pop_back();
  }
  for (size_t i = 0; i < rects.size(); ++i) {
    if (i == bars.size()) {
      auto r = std::make_shared<pf::RectNode>(0, 0);
      r->fill = pf::Color{0, 0, 0, 1};
      const auto& order = d.stage()->children();
      size_t at = order.size();  // on the stage, above the scenes' layer
      if (!bars.empty())
        at = static_cast<size_t>(std::find(order.begin(), order.end(), bars.back()) - order.begin()) + 1;
      d.stage()->insert(at, r);
      bars.push_back(r);
    }
    auto& bar = static_cast<pf::RectNode&>(*bars[i]);
    bar.x = rects[i][0];
    bar.y = rects[i][1];
    bar.set_size(rects[i][2], rects[i][3]);
  }
  kept.assign(bars.begin(), bars.end());
  return bars;
}

}  // namespace

std::vector<pf::NodePtr> install_overlay(App& app) {
  auto& d = app.rt.display();
  const DesignArea a = design_area(app);
  auto kept = std::make_shared<std::vector<std::weak_ptr<pf::Node>>>();
  auto bars = apply_letterbox(d, a, *kept);
  // A new window size resets the origin and the visible area: clamp and lay
  // the bars out again (the listener lives with the display).
  d.add_size_listener([&d, a, kept] { apply_letterbox(d, a, *kept); });
  return bars;
}

}  // namespace duster
