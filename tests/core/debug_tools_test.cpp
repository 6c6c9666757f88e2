// The debug tools: the on-screen console, the frame-rate meter and the
// floating labels, on the virtual clock.
#include "core/debug_tools.h"
#include "core/lib_object.h"
#include "core/ui.h"
#include "platform/input/input.h"
#include "core_fixture.h"
#include "platform/display/display.h"

namespace duster {
namespace {

// Drives the console, the display tree dump, the frame meter, the floating labels and the widgets
// through a booted app, then reads the resulting display nodes. Time moves only when a test steps
// frames or advances the clock, so positions and fades can be checked at chosen moments. Most
// tests begin with start(), which also installs the error handler, before they reach for the app's
// tools. Touches are fed straight to the runtime's input, and node positions are compared with a
// small tolerance where they come from measured text.
class DebugToolsTest : public CoreTest {
 protected:
  void start(bool debug) {
    AppOptions o;
    o.debug = debug;
    boot(o);
    app->utils->handleErrors();
  }
};

TEST_F(DebugToolsTest, ConsoleScrollsAndDropsLinesAboveItsTop) {
  start(false);
  Console& c = *app->console;
  pf::Display& d = rt->display();
  c.stop();
  c.print("ignored while stopped");
  EXPECT_TRUE(c.lines.empty());
  ConsoleParams p;
  // Low enough that 30 lines cannot fit, so the oldest have to leave while the loop runs.
  p.height = 40;
  c.start(p);
  for (int i = 0; i < 30; ++i) {
    c.print("line " + std::to_string(i));
    const auto& last = c.lines.back();
    // A line's y is relative to the group, so both are added to get its screen position. The
    // newest line must end exactly at the bottom of the visible area, and the next check keeps the
    // older ones within 40 units above it.
    EXPECT_NEAR(c.group->y + last->y + last->height(), d.visibleBottom(), 1e-6);
    for (const auto& l : c.lines) EXPECT_GE(c.group->y + l->y, d.visibleBottom() - 40 - 1e-6);
  }
  EXPECT_LT(c.lines.size(), 30u);
  EXPECT_EQ(c.lines.back()->text(), "> line 29");
  // Lines that leave the list must leave the display group as well, or they would stay on the
  // screen.
  EXPECT_EQ(c.group->numChildren(), c.lines.size());

  // Measured now, because the restart below empties the list. It is the yardstick for the wrapped
  // line.
  const double one_row = c.lines.back()->height();
  c.start();  // empty again, same height: a line taller than the console leaves at once
  c.print(std::string(400, 'w'));
  EXPECT_TRUE(c.lines.empty());
  p.height = d.actualContentHeight();
  c.start(p);
  c.print(std::string(400, 'w'));  // longer than the screen is wide: wraps, one line
  ASSERT_EQ(c.lines.size(), 1u);
  // More than one and a half rows means at least two, so the text did wrap, and the list still
  // counts it as one line.
  EXPECT_GT(c.lines.back()->height(), one_row * 1.5);
  EXPECT_LE(c.lines.back()->width(), d.actualContentWidth() + 1e-6);
  c.start(p);
  c.info();
  ASSERT_GE(c.lines.size(), 3u);
  EXPECT_EQ(c.lines.front()->text(), "> -- SYS INFO ---------------------------------------------");
  EXPECT_EQ(c.lines.back()->text(), "> ---------------------------------------------------------");
  std::string all;
  for (const auto& l : c.lines) all += l->text() + "\n";
  for (const char* prop : {"appName", "androidAppPackageName", "appVersionString", "build", "architectureInfo", "model",
                           "name", "deviceID", "advertisingTrackingEnabled", "platform", "platformVersion",
                           "androidDisplayDensity", "pixelWidth", "maxTextureSize", "textureMemoryUsed",
                           "targetPlatform", "environment"})
    EXPECT_NE(all.find(std::string("> ") + prop + ": "), std::string::npos) << prop;
  // The console writes in the bold font of the resource folder.
  EXPECT_EQ(c.lines.back()->font, "SystemBold.ttf");
  EXPECT_FALSE(h.logged("font not found"));
  c.stop();
  EXPECT_FALSE(c.group);
}

// The entry of the first node under `tree` that goes by `name`, or null.
const pf::Json* find_named(const pf::Json& tree, const std::string& name) {
  if (tree.contains("names"))
    for (const auto& n : tree["names"])
      if (n == name) return &tree;
  if (tree.contains("children"))
    for (const auto& c : tree["children"])
      if (auto* f = find_named(c, name)) return f;
  return nullptr;
}

TEST_F(DebugToolsTest, TheDisplayTreeNamesWhatObjectsKeepAndPlacesItOnTheScreen) {
  start(false);
  auto o = new_object(*app);
  rt->display().stage()->insert(o);
  o->x = 100, o->y = 50;
  o->data["id"] = 3;
  auto front = o->add_layer("front");
  auto box = o->add_group("box", front.get());
  // The scale doubles both the offset and the size of what is inside, which the "at" and "bounds"
  // values below depend on.
  box->xScale = box->yScale = 2;
  auto img = o->add_item(key("picture"), rt->display().new_image(box.get(), "images/ui/side_menu.png", 10, 20), box.get());
  img->x = 5;
  img->isVisible = false;
  // The image now goes by two names, its own and the key it is kept under, and the tree must list
  // both.
  img->name = "menu";
  auto hidden_key = rt->display().new_image(box.get(), "images/ui/side_menu.png", 10, 20);
  o->items[Key{static_cast<const pf::Node*>(hidden_key.get())}] = hidden_key;

  const pf::Json tree = display_tree(*rt->display().stage());
  const pf::Json* entry = find_named(tree, "picture");
  ASSERT_TRUE(entry);
  EXPECT_EQ((*entry)["names"], pf::Json({"menu", "picture"}));
  EXPECT_EQ((*entry)["kind"], "image");
  EXPECT_EQ((*entry)["image"], "images/ui/side_menu.png");
  EXPECT_EQ((*entry)["x"], 5);
  // The object stands at 100, 50 and the image at 5 inside a group scaled by 2, so x is 100 + 5 *
  // 2 = 110. The 10 by 20 image becomes 20 by 40 around that point, which gives 100 to 120 across
  // and 30 to 70 down.
  EXPECT_EQ((*entry)["at"], pf::Json({110, 50}));  // through the group's scale of 2
  EXPECT_EQ((*entry)["bounds"], pf::Json({100, 30, 120, 70}));
  EXPECT_EQ((*entry)["visible"], false);
  EXPECT_FALSE(entry->contains("alpha"));  // defaults are left out
  EXPECT_FALSE(entry->contains("xScale"));
  const pf::Json* group = find_named(tree, "box");
  ASSERT_TRUE(group);
  EXPECT_EQ((*group)["xScale"], 2);
  ASSERT_EQ((*group)["children"].size(), 2u);
  EXPECT_FALSE((*group)["children"][1].contains("names"));  // kept under a node, not a name
  const pf::Json* layer = find_named(tree, "front");
  ASSERT_TRUE(layer);
  const pf::Json* object = nullptr;
  // The object itself has no name to search for, so it is picked out by the id in its data. The
  // default values let children without data or id pass through the test unharmed.
  for (const auto& c : tree["children"])
    if (c.value("data", pf::Json::object()).value("id", 0) == 3) object = &c;
  ASSERT_TRUE(object);
  EXPECT_EQ((*object)["at"], pf::Json({100, 50}));
}

TEST_F(DebugToolsTest, FrameMeterSkipsFramesWithoutTime) {
  FrameRates r;
  // The argument is a time stamp in milliseconds, not a duration: 20 ms since the start gives 1000
  // / 20 = 50 frames per second.
  EXPECT_TRUE(r.add(20));
  EXPECT_EQ(r.rate(), 50);
  EXPECT_FALSE(r.add(20));  // same time stamp: no rate, no division by zero
  EXPECT_FALSE(r.add(10));
  EXPECT_EQ(r.rate(), 50);
  // Measured from 20, the last stamp accepted: 100 ms gives 10. Had the refused 10 been stored,
  // the gap would be 110 ms and the rate lower.
  EXPECT_TRUE(r.add(120));
  EXPECT_EQ(r.rate(), 10);
  EXPECT_EQ(r.minimum(), 10);
  // Thirty frames of 20 ms fill the ring completely, so the single slow frame of 10 is pushed out
  // and the minimum rises again.
  for (int i = 1; i <= 30; ++i) r.add(120 + 20 * i);
  EXPECT_EQ(r.minimum(), 50);  // the slow frame left the ring of 30

  start(false);
  PerformanceOutput& meter = PerformanceOutput::get(*app);
  EXPECT_EQ(&PerformanceOutput::get(*app), &meter);
  EXPECT_EQ(meter.framerate->text(), "0");
  frames(3);
  const std::string shown = meter.framerate->text();
  EXPECT_EQ(shown.rfind("FPS: ", 0), 0u) << shown;
  rt->step(0);  // a frame that shares its time stamp
  EXPECT_EQ(meter.framerate->text(), shown);
}

TEST_F(DebugToolsTest, LabelsStartOneAfterAnotherAndDestroyCancelsTheRest) {
  start(false);
  Osd& osd = Osd::get(*app);
  EXPECT_EQ(&Osd::get(*app), &osd);
  OsdParams p;
  p.text = "bubble (3)";
  // Three labels, 200 ms apart: the first starts with the next frame, the second after another 200
  // ms, and the third would follow in the same way.
  p.cnt = 3;
  p.cnt_delay = 200;
  osd.show(p);
  h.frames(1);
  EXPECT_EQ(osd.live_count(), 1u);
  h.advance(200);
  EXPECT_EQ(osd.live_count(), 2u);
  osd.destroy();
  EXPECT_EQ(osd.live_count(), 0u);
  // Well past the time at which the third label was due, so a timer left running would show up in
  // the count.
  h.advance(1000);
  EXPECT_EQ(osd.live_count(), 0u);  // the third never started
}

TEST_F(DebugToolsTest, ALabelPopsRisesFadesAndGoes) {
  start(false);
  pf::Display& d = rt->display();
  auto parent = d.new_group();
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed);
    OsdParams p;
    p.x = 100;
    p.y = 200;
    p.fixed = fixed;
    p.group = parent;
    Osd::get(*app).show(p);
    h.frames(1);
    ASSERT_EQ(parent->numChildren(), 1u);
    // Kept so that the label can still be asked whether it was removed once it has left its
    // parent.
    pf::NodePtr label = parent->child(0);
    EXPECT_FALSE(label->isVisible);
    EXPECT_DOUBLE_EQ(label->xScale, 0.01);
    h.advance(300);  // popped, holding
    EXPECT_TRUE(label->isVisible);
    EXPECT_DOUBLE_EQ(label->xScale, 1);
    EXPECT_DOUBLE_EQ(label->alpha, 1);
    // A free label has risen about 25 units halfway through its 600 ms, while a fixed one stays at
    // 200. The tolerance allows for the frame steps.
    EXPECT_NEAR(label->y, fixed ? 200 : 175, 2.5);
    h.advance(450);  // faded out after 600 ms in all
    EXPECT_EQ(parent->numChildren(), 0u);
    EXPECT_TRUE(label->removed());
    EXPECT_EQ(Osd::get(*app).live_count(), 0u);
  }
  // A label whose group went before it started is not shown.
  OsdParams p;
  auto gone = d.new_group();
  p.group = gone;
  Osd::get(*app).show(p);
  gone->removeSelf();
  gone.reset();
  h.frames(2);
  EXPECT_EQ(Osd::get(*app).live_count(), 0u);
}

TEST_F(DebugToolsTest, UiButtonReleasesInsideOnceAndLabelsKeepTheirAlignment) {
  start(false);
  for (bool multi : {false, true}) {
    SCOPED_TRACE(multi ? "multiClick" : "single");
    int presses = 0, releases = 0;
    auto b = newButton(*app, {.defaultSrc = "images/none.png", .defaultX = 80, .defaultY = 40,
                              .overSrc = "images/none.png", .overX = 80, .overY = 40, .text = "Go",
                              .onPress = [&] { presses++; }, .onRelease = [&] { releases++; },
                              .multiClick = multi, .x = 200, .y = 100});
    EXPECT_EQ(b->label.size(), 10u);  // eight outline copies, the shadow, the text
    auto& in = rt->input();
    // A press that slides off the button hides the pressed image and ends without a release. The
    // two quick clicks that follow end slightly off the starting point but still inside.
    in.touch("began", 200, 100);
    EXPECT_TRUE(b->over->isVisible);
    in.touch("moved", 300, 200);
    EXPECT_FALSE(b->over->isVisible);
    in.touch("ended", 300, 200);  // released outside: nothing
    EXPECT_EQ(releases, 0);
    for (int i = 0; i < 2; ++i) {
      in.touch("began", 200, 100);
      in.touch("ended", 205, 102);
    }
    // Three presses begin in all. With multiClick they all count and the last two release. Without
    // it, the first completed click uses the button up, so the third press is ignored. The
    // abandoned press does not use it up.
    EXPECT_EQ(releases, multi ? 2 : 1);
    EXPECT_EQ(presses, multi ? 3 : 2);
    // The next round puts its button at the same place, where this one could otherwise still
    // receive the touches.
    b->removeSelf();
  }
  auto label = newLabel(*app, {.left = 10, .top = 20, .width = 100, .height = 30, .text = "x", .align = "right"});
  label->setText("a longer text");
  // The right edge is left + width = 10 + 100 = 110. It has to hold after the text grows, so the
  // label must be aligned again on setText.
  EXPECT_NEAR(label->text->contentBounds().xMax, 110, 1e-6);
  EXPECT_NEAR(label->text->contentBounds().yMin, 20, 1e-6);
  label->setFillColor({255, 0, 0});
  EXPECT_FLOAT_EQ(label->text->fill.g, 0);
}

}  // namespace
}  // namespace duster
