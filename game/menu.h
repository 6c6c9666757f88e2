#pragma once
// The menu, scene "menu": the animated logo, the play button, the fox, the
// sound and music switches, the privacy link behind the parental gate, the
// version and the promotion band. Play, the logo and the fox lead to the
// town; entering the menu starts the game flow afresh; the back key asks
// whether to quit.
#include <memory>
#include <string>

#include "core/lib_character.h"
#include "core/scene.h"
#include "core/toggle.h"
#include "game/game_town.h"
#include "game/lib_interface.h"

namespace duster {

// The privacy-policy page the link opens.
inline constexpr const char* kPrivacyPolicyUrl = "https://www.dusterlings.example/privacy";

class Menu : public Object {
 public:
  Menu(App& app, FrontServices services) : Object(app, false, 0, 0), services_(std::move(services)) {}
  void create();

  // Presses are allowed: false from a press until 300 ms after its bounce.
  bool buttons_enabled = false;
  InterfacePtr interface;
  CharacterPtr fox;
  std::shared_ptr<Toggle> button_sound, button_music;

  // The one press action of the play button, the logo and the fox.
  void button_press(const pf::NodePtr& button);
  // The play button's endless idle bounce.
  void button_game_bounce();
  // The more-games button, once, when the settings allow it.
  void refresh_crosspromo_button();
  // The privacy link: the parental gate, then the question.
  void open_privacy();
  // The back key: the top popup's close (or arrow), else the quit question.
  void onBackButtonPressed();

 private:
  void fox_splash();
  void schedule_fox_animation();
  std::weak_ptr<Menu> weak_self();
  FrontServices services_;
};
using MenuPtr = std::shared_ptr<Menu>;

class MenuScene : public GameScene {
 public:
  MenuScene(App& app, FrontServices services, bool push_notifications)
      : app_(app), services_(std::move(services)), push_notifications_(push_notifications) {}
  void create() override;
  void show(const std::string& phase) override;
  void hide(const std::string& phase) override;
  void destroy() override;
  void onBackButtonPressed() override;
  const MenuPtr& menu() const { return menu_; }

 private:
  App& app_;
  FrontServices services_;
  bool push_notifications_;
  MenuPtr menu_;
};

}  // namespace duster
