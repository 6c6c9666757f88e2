// The letterbox follows the window: a new size clamps the origin again and
// lays the overlay's bars out again, keeping their place among the stage's
// overlays.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/app.h"
#include "core/overlay.h"
#include "platform/display/display.h"
#include "tests/support/harness.h"

namespace duster {
namespace {

// The stage's black rectangles, in stage order.
std::vector<pf::NodePtr> bars_on(const pf::Display& d) {
  std::vector<pf::NodePtr> out;
  for (const auto& c : d.stage()->children())
    if (auto* r = dynamic_cast<pf::RectNode*>(c.get()); r && r->fill.r == 0 && r->fill.g == 0 && r->fill.b == 0)
      out.push_back(c);
  return out;
}

TEST(Overlay, AWindowResizeLaysTheLetterboxOutAgain) {
  pf::test::Harness h({.width = 1600, .height = 640});  // 2.5 : 1
  App app(h.rt());
  auto& d = h.rt().display();
  const auto installed = install_overlay(app);
  ASSERT_EQ(installed.size(), 2u);
  auto above = d.new_rect(nullptr, 10, 10);  // an overlay added later
  above->fill = pf::Color{1, 1, 1, 1};
  auto index = [&](const pf::NodePtr& n) {
    const auto& c = d.stage()->children();
    return std::find(c.begin(), c.end(), n) - c.begin();
  };

  d.set_window_size(600, 480);  // 5 : 4: bars above and below
  EXPECT_NEAR(d.screenOriginX(), 0, 1e-9);
  EXPECT_NEAR(d.screenOriginY(), -20, 1e-9);
  auto bars = bars_on(d);
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0], installed[0]);  // the same bars, moved
  EXPECT_NEAR(bars[0]->contentBounds().yMin, 340, 1e-9);
  EXPECT_NEAR(bars[1]->contentBounds().yMax, -20, 1e-9);
  EXPECT_NEAR(bars[0]->contentBounds().height(), 12, 1e-9);
  EXPECT_LT(index(bars[1]), index(above));

  d.set_window_size(1136, 640);  // 16 : 9 fits the design area
  EXPECT_TRUE(bars_on(d).empty());
  EXPECT_NEAR(d.screenOriginX(), -(568.0 - 480) / 2, 1e-9);

  d.set_window_size(1600, 640);
  bars = bars_on(d);
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_NEAR(d.screenOriginX(), -112, 1e-9);
  EXPECT_NEAR(bars[0]->contentBounds().xMax, -112, 1e-9);
  EXPECT_NEAR(bars[1]->contentBounds().xMin, 592, 1e-9);
}

}  // namespace
}  // namespace duster
