#pragma once
// The sticker album, scene "game_album": seven pages of four puzzle pieces
// and three stickers each. An item not owned yet shows as a faint dark
// shape; a tap opens the purchase popup. Two arrows flip the pages. Every
// visit starts afresh on page 1.
#include <array>
#include <memory>

#include "core/lib_object.h"
#include "core/scene.h"

namespace duster {

class Interface;

class GameAlbum : public Object {
 public:
  explicit GameAlbum(App& app) : Object(app, false, 0, 0) {}
  // Builds layers, background, arrows, the current page and the interface
  // with its album toolbar.
  void create();
  void on_destroy() override;

  // The page on show, 1..7.
  int current_page = 1;
  std::shared_ptr<Interface> interface;

  // Builds page p into layer "middle" as item "page_<p>" and returns it.
  ObjectPtr new_page(int p);
  // The arrows: -1 left, +1 right. A busy arrow ignores touches.
  struct Arrow {
    pf::NodePtr node;
    int direction = 0;
    bool busy = false;
  };
  std::array<Arrow, 2> arrows;
  // Flips by the arrow's direction (the arrows' touch-down).
  void flip(Arrow& arrow);

 private:
  void tap_item(int page, int slot, const pf::NodePtr& item);
};

class GameAlbumScene : public GameScene {
 public:
  explicit GameAlbumScene(App& app) : app_(app) {}
  void create() override;
  void show(const std::string& phase) override;
  void hide(const std::string& phase) override;
  void onBackButtonPressed() override;
  // The live album, or null.
  const std::shared_ptr<GameAlbum>& album() const { return album_; }

 private:
  App& app_;
  std::shared_ptr<GameAlbum> album_;
};

}  // namespace duster
