#pragma once
// A fresh app on the harness's headless runtime with what the game shell
// stands on: utils, the session, the sounds, analytics and the progress
// store. boot() may be called again: a new app over the same documents
// folder, as at the next launch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/analytics_standins.h"
#include "core/app.h"
#include "core/scene.h"
#include "core/session.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "game/lib_interface.h"
#include "game/lib_stats.h"
#include "game/shell.h"
#include "platform/audio/audio.h"
#include "platform/extensions/extensions.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"
#include "tests/game/sound_playing.h"
#include "tests/support/harness.h"

namespace duster {

// A scene that only holds what a test puts into its view.
class BareScene : public GameScene {};

class ShellTest : public ::testing::Test {
 public:
  explicit ShellTest(pf::test::HarnessOptions options = {}) : h(options) {}
  ~ShellTest() override {
    iface.reset();
    app.reset();
  }

  App& boot() {
    iface.reset();
    app.reset();
    app = std::make_unique<App>(*rt);
    app->make_utils();
    load_session(*app);
    app->sounds = std::make_shared<Sounds>(*app);
    load_stats(*app);
    app->utils->init_firebase_analytics();
    rt->bus().set_recording(true);
    return *app;
  }

  // An interface on a bare scene named `scene`.
  Interface& open(InterfaceParams params = {}, const std::string& scene = "test_scene") {
    rt->scenes().add<BareScene>(scene);
    rt->scenes().go_to(scene);
    iface = new_interface(*app, std::move(params));
    rt->scenes().current()->view()->insert(iface);
    return *iface;
  }

  ProgressRecord& record() { return *app->stats->data; }

  // True while the named sound plays on some channel.
  bool playing(const std::string& name) { return sound_playing(*app, name); }
  // "scene:button" of every "button_touched" sent so far.
  std::vector<std::string> touched() {
    std::vector<std::string> out;
    for (const auto& c : rt->extensions().load(kFirebaseAnalytics)->calls())
      if (c.operation == "LogEvent" && c.args[0] == "button_touched")
        for (auto& [k, v] : c.args[1].items()) out.push_back(k + ":" + v.get<std::string>());
    return out;
  }
  // Taps the middle of a node.
  void tap(const pf::Node& n) {
    const auto b = n.contentBounds();
    h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }

  pf::test::Harness h;
  pf::Runtime* rt = &h.rt();
  std::unique_ptr<App> app;
  InterfacePtr iface;
};

}  // namespace duster
