// The object model: registries, the fixed destroy order, pause, layers and
// groups, and that a destroyed screen leaves nothing running.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lib_object.h"
#include "core/sounds.h"
#include "core/ui_effects.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/display/look.h"
#include "platform/display/texture.h"
#include "tests/core/core_fixture.h"

namespace duster {
namespace {

class ObjectTest : public CoreTest {
 protected:
  void SetUp() override { boot(); }
};

// Records its hook calls into a shared log.
class Probe : public Object {
 public:
  Probe(App& a, std::vector<std::string>& log, std::string name) : Object(a, false, 0, 0), log_(log), name_(name) {}
  void on_destroy() override { log_.push_back(name_ + ".on_destroy"); }
  void on_pause(bool f) override { log_.push_back(name_ + (f ? ".pause" : ".resume")); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

TEST_F(ObjectTest, ContainerOnlyWithBothSizes) {
  EXPECT_FALSE(new_object(*app, {true, 100, std::nullopt})->clips);
  EXPECT_FALSE(new_object(*app, {false, 100, 50})->clips);
  auto c = new_object(*app, {true, 100, 50});
  EXPECT_TRUE(c->clips);
  EXPECT_EQ(c->width(), 100);
}

TEST_F(ObjectTest, DestroyRunsParentHookThenChildTeardownThenGroupsAndLayers) {
  std::vector<std::string> log;
  auto parent = std::make_shared<Probe>(*app, log, "parent");
  rt->display().stage()->insert(parent);
  auto layer = parent->add_layer("front");
  auto group = parent->add_group("g", std::string("front"));
  auto child = std::make_shared<Probe>(*app, log, "child");
  parent->add_item("child", child, group.get());
  auto img = parent->add_item(int64_t(1), rt->display().new_image(nullptr, "images/none.png", 10, 10), layer.get());

  parent->destroy();
  EXPECT_EQ(log, (std::vector<std::string>{"parent.on_destroy", "child.on_destroy"}));
  // The child was torn down while its group still stood, then the group went.
  EXPECT_TRUE(child->destroyed());
  EXPECT_TRUE(img->removed());
  EXPECT_TRUE(group->removed());
  EXPECT_TRUE(layer->removed());
  EXPECT_TRUE(parent->removed());
  EXPECT_TRUE(parent->items.empty() && parent->layers.empty() && parent->groups.empty());

  // A second destroy runs the hook again and releases nothing more.
  parent->destroy();
  EXPECT_EQ(log.back(), "parent.on_destroy");
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(ObjectTest, RegistriesTakeTextNumberAndNodeKeys) {
  auto obj = new_object(*app);
  auto img = rt->display().new_image(obj.get(), "images/none.png", 5, 5);
  int fired = 0;
  obj->start_timer(key("t"), 100, [&] { fired++; });
  obj->start_timer(int64_t(7), 100, [&] { fired++; });
  obj->start_timer(img.get(), 100, [&] { fired++; });
  obj->start_transition(img.get(), img, {{"x", 50}}, {.time = 100});
  EXPECT_EQ(obj->timers.size(), 3u);
  obj->cancel_timer(int64_t(7));
  obj->cancel_timer(key("nothing"));     // nothing kept: nothing happens
  obj->cancel_transition(key("nothing"));
  obj->cancel_timer();                   // no main timer either
  obj->cancel_transition();
  frames(10);
  EXPECT_EQ(fired, 2);
  EXPECT_DOUBLE_EQ(img->x, 50);
  // Starting under a used key cancels what it held.
  obj->start_timer(key("t"), 100, [&] { fired += 10; });
  obj->start_timer(key("t"), 100, [&] { fired += 100; });
  frames(10);
  EXPECT_EQ(fired, 102);
}

TEST_F(ObjectTest, DestroyedScreenLeavesNoTimerTweenOrSound) {
  const size_t timers_before = rt->timers().live_count();
  const size_t tweens_before = rt->tweens().live_count();
  auto root = new_object(*app);
  rt->display().stage()->insert(root);
  auto nested = new_object(*app);
  root->add_item("nested", nested);
  auto img = root->add_item("img", rt->display().new_image(nullptr, "images/none.png", 5, 5));
  fields(*img).transition = rt->tweens().to(img, {{"alpha", 0}}, {.time = 5000});
  fields(*img).timer = rt->timers().after(5000, [] {});
  nested->f().timer = rt->timers().after(5000, [] {});
  nested->start_transition(key("spin"), nested, {{"rotation", 90}}, {.time = 5000});
  root->start_timer(key("t"), 5000, [] {});
  auto g = root->add_group("g");
  fields(*g).transition = rt->tweens().to(g, {{"x", 5}}, {.time = 5000});
  EXPECT_GT(rt->timers().live_count(), timers_before);

  root->destroy();
  EXPECT_EQ(rt->timers().live_count(), timers_before);
  EXPECT_EQ(rt->tweens().live_count(), tweens_before);
  EXPECT_TRUE(nested->destroyed());
}

TEST_F(ObjectTest, PauseTwiceAndIgnorePause) {
  std::vector<std::string> log;
  auto obj = std::make_shared<Probe>(*app, log, "o");
  rt->display().stage()->insert(obj);
  auto runner = new_object(*app);
  fields(*runner).ignore_pause = true;
  obj->add_item("runner", runner);
  int own = 0, nested = 0;
  obj->start_timer(key("own"), 100, [&] { own++; });
  runner->start_timer(key("n"), 100, [&] { nested++; });

  obj->pause(true);
  obj->pause(true);  // already paused: no second hook
  EXPECT_EQ(log, (std::vector<std::string>{"o.pause"}));
  frames(12);
  EXPECT_EQ(own, 0);
  EXPECT_EQ(nested, 1);  // an ignored nested object runs on
  obj->pause(false);
  obj->pause(false);
  EXPECT_EQ(log.size(), 2u);
  frames(12);
  EXPECT_EQ(own, 1);
}

TEST_F(ObjectTest, LayerAndGroupEdgeCases) {
  auto obj = new_object(*app);
  auto a = obj->add_layer("a");
  auto child = rt->display().new_rect(a.get(), 1, 1);
  EXPECT_EQ(obj->add_layer("a"), nullptr);  // second of the name: none, first untouched
  EXPECT_EQ(obj->layers["a"], a);
  EXPECT_EQ(a->numChildren(), 1u);
  EXPECT_EQ(obj->add_layer(""), nullptr);
  EXPECT_EQ(obj->add_group(""), nullptr);

  // A missing layer is made on top of the object for a new group.
  auto g = obj->add_group("g", std::string("made"));
  ASSERT_TRUE(obj->layers.count("made"));
  EXPECT_EQ(g->parent(), obj->layers["made"].get());
  EXPECT_EQ(obj->index_of(obj->layers["made"].get()), int(obj->numChildren()) - 1);
  // An existing group: no layer is made and nothing moves for a missing layer.
  EXPECT_EQ(obj->add_group("g", std::string("ghost")), g);
  EXPECT_FALSE(obj->layers.count("ghost"));
  EXPECT_EQ(g->parent(), obj->layers["made"].get());
  // ...and it moves into an existing layer or a given group.
  EXPECT_EQ(obj->add_group("g", std::string("a")), g);
  EXPECT_EQ(g->parent(), a.get());
  auto other = rt->display().new_group(obj.get());
  obj->add_group("g", other.get());
  EXPECT_EQ(g->parent(), other.get());
  EXPECT_TRUE(rt->log().contains("WARNING - group already exists: g"));
}

TEST_F(ObjectTest, DestroyItemStopsBounceAndHandles) {
  // Whatever bounce the item had (none, a tween under the default field, the
  // effect itself), its scale is back at 1 as the bounce's stop leaves it.
  enum Bounce { None, Field, Effect };
  for (Bounce b : {None, Field, Effect}) {
    SCOPED_TRACE(b);
    auto obj = new_object(*app);
    auto img = obj->add_item("img", rt->display().new_image(nullptr, "images/none.png", 5, 5));
    img->xScale = img->yScale = 1.3;
    if (b == Field) tween_field(*img, "bounce") = rt->tweens().to(img, {{"xScale", 2}}, {.time = 1000});
    if (b == Effect) bounce(*app, img, {.times = {100, 100}, .scales = {2, 0.5}, .loop = true});
    int fired = 0;
    fields(*img).timer = rt->timers().after(50, [&] { fired++; });
    obj->destroy_item(key("img"));
    obj->destroy_item(key("img"));  // not recorded any more: nothing
    frames(10);
    EXPECT_EQ(fired, 0);
    EXPECT_DOUBLE_EQ(img->xScale, 1);
    EXPECT_DOUBLE_EQ(img->yScale, 1);
    EXPECT_TRUE(img->removed());
    EXPECT_FALSE(obj->items.count(key("img")));
  }
}

TEST_F(ObjectTest, DestroyRemovesTheMasksOfItemsAndGroups) {
  auto obj = new_object(*app);
  auto tex = pf::Texture::blank(8, 8);
  auto mask = pf::Mask::from_texture(*tex);
  ASSERT_TRUE(mask);
  auto img = obj->add_item("img", rt->display().new_image(nullptr, "images/none.png", 5, 5));
  auto g = obj->add_group("g");
  pf::set_mask(*img, mask);
  pf::set_mask(*g, mask);
  pf::set_mask(*obj, mask);
  obj->destroy();
  for (const pf::Node* n : {static_cast<pf::Node*>(img.get()), static_cast<pf::Node*>(g.get()), static_cast<pf::Node*>(obj.get())})
    EXPECT_FALSE(pf::look_if(*n) && pf::look_if(*n)->mask) << n->kind();
}

TEST_F(ObjectTest, PlaySoundReadsTheSwitchAsATruthValue) {
  app->session = {{"sound", true}};
  app->sounds = std::make_shared<Sounds>(*app);
  struct Case {
    const char* name;
    pf::Json sound;
    bool plays;
  };
  for (const auto& c : {Case{"absent", nullptr, false}, Case{"false", false, false}, Case{"true", true, true},
                        Case{"a text", "yes", true}, Case{"a number", 0, true}}) {
    SCOPED_TRACE(c.name);
    app->session = pf::Json::object();
    if (!c.sound.is_null()) app->session["sound"] = c.sound;
    auto obj = new_object(*app);
    EXPECT_EQ(obj->play_sound("bubble_pop").has_value(), c.plays);
    EXPECT_EQ(obj->f().sound_channel != 0, c.plays);
    obj->destroy();
  }
}

// A stopped play's end arrives a frame later; by then the object may play
// again (on the same channel, as the lowest free one). That end must not
// make the object forget the newer loop, so destroy still stops it.
TEST_F(ObjectTest, ALateEndKeepsTheNewerSound) {
  app->session = {{"sound", true}};
  app->sounds = std::make_shared<Sounds>(*app);
  for (bool fading : {false, true}) {
    SCOPED_TRACE(fading ? "stopped while fading" : "stopped");
    auto obj = new_object(*app);
    ASSERT_TRUE(obj->play_sound("bathroom_wash_loop", {.loops = -1}));
    if (fading) obj->fade_sound(500);
    obj->cancel_sound();
    auto loop = obj->play_sound("bathroom_wash_loop", {.loops = -1});
    ASSERT_TRUE(loop);
    frames(2);  // the first play's end
    EXPECT_EQ(obj->f().sound_channel, *loop);
    EXPECT_TRUE(rt->audio().is_playing(*loop));
    obj->destroy();
    EXPECT_FALSE(rt->audio().is_playing(*loop));
  }
}

}  // namespace
}  // namespace duster
