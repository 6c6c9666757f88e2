#pragma once
// The town, scene "game_town": a street of seven houses scrolling sideways
// in parallax layers, the fox walking to the screen's centre, up to three
// customers with their bubbles, the toolbar and the daily bonus of its
// interface. A tap on a waiting customer (or its house) greets, and 2500 ms
// later the customer's room opens. Every visit builds everything afresh.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/lib_character.h"
#include "core/scene.h"
#include "game/costumers.h"
#include "game/lib_interface.h"
#include "platform/widget/scroll_view.h"

namespace duster {

// What the town and the menu ask of the services that come later; each
// unset entry does nothing.
struct FrontServices {
  // The notification service's init (the menu's and the town's show "did").
  std::function<void(App&)> notifications_init;
  // The more-games button for the menu's promotion band, or null.
  std::function<ObjectPtr(App&)> new_more_games_button;
  // Closes the more-games screen when it is open.
  std::function<void(App&)> destroy_more_games;
  // Loads the privacy-notice module (the menu's show "will").
  std::function<void(App&)> load_gdpr_notice;
};

// The street's scroll range: the offset runs from 0 down to this.
constexpr double kStreetEnd = -2350;

class GameTown : public Object {
 public:
  explicit GameTown(App& app) : Object(app, false, 0, 0) {}

  // One customer on the street.
  struct Customer {
    int index = 0;  // of its record in `costumers`, 1-based
    CharacterPtr character;
    std::shared_ptr<Bubble> bubble;  // null once served
    std::string room;
    int room_id = 0;
    int house_id = 0;
    double last_anim_time = 0;
  };
  // A tappable piece of scenery.
  struct Element {
    enum Kind { House, Tree, Sun, Cloud, Lamp, Hydrant } kind;
    pf::NodePtr node;
    int house_id = 0;
    bool lit = false;  // lamps
  };

  void create();
  void on_destroy() override;
  // The greeting between the current customer and the fox; the room opens
  // 2500 ms later.
  void hello(const std::string& room_name);
  // The per-frame step, `t` in ms since the app started.
  void town_frame_step(double t);

  std::shared_ptr<pf::ScrollView> world_scroll;
  bool game_choosen = false;
  CharacterPtr fox;
  InterfacePtr interface;
  std::vector<Customer> customers;
  std::vector<Element> elements;
  // The first scroll position computed at the build (before clamping).
  double first_scroll = 0;
  // The street scroll position, clamped into its range.
  double scroll_position() const;

 private:
  void place_scenery();
  void place_customers(const std::optional<Costumer>& current);
  void customer_touch(size_t i, pf::TouchEvent& e);
  // The end of a tap on customer i: sound, bubble bounce, then hello.
  void choose(size_t i, const std::string& sound);
  void element_touch(size_t i, pf::TouchEvent& e);
  // Began and moved of every tap on the street: focus, and a drag past 10
  // points goes to the scroll control. True when the touch was handed off.
  bool track(const pf::NodePtr& node, pf::TouchEvent& e);
  void toggle_lamp(Element& lamp);
  std::weak_ptr<GameTown> weak_self();

  std::vector<std::pair<pf::GroupPtr, double>> layer_factors_;
  struct Cloud {
    pf::NodePtr node;
    double speed;
  };
  std::vector<Cloud> clouds_;
  std::optional<double> prev_time_;
  pf::ListenerId frame_listener_ = 0;
};
using GameTownPtr = std::shared_ptr<GameTown>;

// new_game_town: builds the town; its create runs at once.
GameTownPtr new_game_town(App& app);

class GameTownScene : public GameScene {
 public:
  GameTownScene(App& app, FrontServices services, bool push_notifications)
      : app_(app), services_(std::move(services)), push_notifications_(push_notifications) {}
  void create() override;
  void show(const std::string& phase) override;
  void hide(const std::string& phase) override;
  void onBackButtonPressed() override;
  const GameTownPtr& town() const { return town_; }

 private:
  void destroy_game();
  App& app_;
  FrontServices services_;
  bool push_notifications_;
  GameTownPtr town_;
};

}  // namespace duster
