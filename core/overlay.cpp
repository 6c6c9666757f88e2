#include "core/overlay.h"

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

std::vector<pf::NodePtr> install_overlay(App& app) {
  auto& d = app.rt.display();
  const DesignArea a = design_area(app);
  d.set_screen_origin(std::max(d.screenOriginX(), a.left), std::max(d.screenOriginY(), a.top));
  std::vector<pf::NodePtr> bars;
  auto bar = [&](double x, double y, double w, double h) {
    auto r = d.new_rect(nullptr, w, h);  // on the stage, above the scenes' layer
    r->fill = pf::Color{0, 0, 0, 1};
    r->x = x;
    r->y = y;
    bars.push_back(r);
  };
  const double cx = d.contentWidth() / 2, cy = d.contentHeight() / 2;
  const double w = (d.actualContentWidth() - a.width) / 2;
  if (w > 0) {
    bar(a.left - w / 2, cy, w, d.actualContentHeight());
    bar(a.right + w / 2, cy, w, d.actualContentHeight());
  }
  const double h = (d.actualContentHeight() - a.height) / 2;
  if (h > 0) {
    bar(cx, a.bottom + h / 2, d.actualContentWidth(), h);
    bar(cx, a.top - h / 2, d.actualContentWidth(), h);
  }
  return bars;
}

}  // namespace duster
