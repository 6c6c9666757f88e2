/*
 * Sets up the progress store and the scene table. register_scenes stores factories by scene name:
 * the menu and the town are the simple scenes built here, the album comes from its own module. The
 * menu's button leads to the town and the town's back key to the menu; both remove themselves once
 * hidden, so a later visit builds them anew.
 */
#include "game/shell.h"

#include "core/app.h"
#include "core/scene.h"
#include "core/utils.h"
#include "game/game_album.h"
#include "game/lib_interface.h"
#include "game/lib_stats.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"
#include "platform/widget/button.h"

namespace duster {

namespace {
// The full-screen picture behind a stand-in scene.
void backdrop(App& app, pf::Group* view, const std::string& image) {
  const auto e = screen_edges(app);
  auto bg = app.rt.display().new_image(view, image, 704, 360);
  bg->x = e.cx, bg->y = e.cy;
}

// Stands in for the menu: its picture and a play button into the town.
class StandInMenu : public GameScene {
 public:
  explicit StandInMenu(App& app) : app_(app) {}
  void create() override {
    backdrop(app_, view().get(), "images/menu/bg.png");
    const auto e = screen_edges(app_);
    pf::ButtonOptions o;
    o.id = "play_button";
    o.x = e.cx, o.y = e.cy + 40;
    o.width = 81, o.height = 82;
    o.defaultFile = "images/menu/play_button.png";
    // The handler captures the app through this local reference and not `this`, so it does not
    // depend on the scene object.
    App& app = app_;
    o.onEvent = [&app](pf::ButtonEvent& ev) {
      if (ev.phase == "ended") app.rt.scenes().go_to("game_town", "crossFade", 300);
    };
    pf::new_image_button(app_.rt, view().get(), o);
  }
  void hide(const std::string& phase) override {
    if (phase == "did") app_.rt.scenes().remove("menu");
  }
  bool offers_back() const override { return false; }

 private:
  App& app_;
};

// Stands in for the town: its sky and the interface with the town toolbar.
class StandInTown : public GameScene {
 public:
  explicit StandInTown(App& app) : app_(app) {}
  void create() override {
    root_ = new_object(app_);
    view()->insert(root_);
    backdrop(app_, root_.get(), "images/town/town/sky_bg.png");
    interface_ = new_interface(app_);
    interface_->town_ui();
    root_->add_item(key("interface"), interface_, root_->add_layer("interface").get());
  }
  void hide(const std::string& phase) override {
    // Both pointers go at "will", so a back key during the change finds no interface_ and does
    // nothing.
    if (phase == "will" && root_) {
      root_->destroy();
      root_.reset();
      interface_.reset();
    } else if (phase == "did") {
      app_.rt.scenes().remove("game_town");
    }
  }
  // The top popup first; with none, home to the menu.
  void onBackButtonPressed() override {
    if (!interface_) return;
    if (interface_->top_popup()) return interface_->onBackButtonPressed();
    // Goes through the interface's own release path by button name, so the key and the home button
    // act alike.
    interface_->release_button(*interface_, "button_home");
  }

 private:
  App& app_;
  ObjectPtr root_;
  InterfacePtr interface_;
};
}  // namespace

// Stats loads in its constructor, so the record can be read as soon as this returns; a second call
// replaces the store and loads again.
void load_stats(App& app) { app.stats = std::make_shared<Stats>(app); }

// The factories keep a reference to the app, which must outlive the scene table.
void register_scenes(App& app) {
  auto& scenes = app.rt.scenes();
  scenes.add("menu", [&app] { return std::make_shared<StandInMenu>(app); });
  scenes.add("game_town", [&app] { return std::make_shared<StandInTown>(app); });
  scenes.add("game_album", [&app] { return std::make_shared<GameAlbumScene>(app); });
}

}  // namespace duster
