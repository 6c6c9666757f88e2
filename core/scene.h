#pragma once
// The game's scene contract: every scene may answer the back key; a room
// scene also hands out its live room (`get_game_handle`).
#include "platform/scene/scenes.h"

namespace duster {

class Object;

class GameScene : public pf::Scene {
 public:
  // True when the scene takes the back key (`onBackButtonPressed`).
  virtual bool offers_back() const { return true; }
  virtual void onBackButtonPressed() {}
  // The scene's live room, or null (room scenes only).
  virtual Object* get_game_handle() { return nullptr; }
};

}  // namespace duster
