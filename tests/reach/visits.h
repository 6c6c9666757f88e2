#pragma once
// Any room visited through its scene, as the town enters it (the game's
// letterbox clamping the screen's edges), with its mini-games opened and its
// tools brought in one after another.
#include <string>
#include <vector>

#include "core/overlay.h"
#include "rooms/room_scene.h"
#include "tests/shell3/room_fixture.h"

namespace duster {

class Visits : public RoomTest {
 public:
  explicit Visits(pf::test::HarnessOptions options = {}) : RoomTest(options) {}

  // A fresh visit of the room for a customer who wants `wished`.
  template <class R>
  R& visit(const RoomSceneDef& def, int room_id, std::vector<int> wished) {
    if (app) reset_app();
    boot();
    if (!overlay_) install_overlay(*app), overlay_ = true;
    customer_wants(room_id, wished);
    register_scenes(*app);
    room_scene = "game_" + def.room;
    register_room(*app, def);
    rt->scenes().go_to(room_scene);
    auto* s = dynamic_cast<RoomScene*>(rt->scenes().scene(room_scene));
    return *dynamic_cast<R*>(s->get_game_handle());
  }
  // Opens mini-game `id` once its sign is up and waits for its fade-in and
  // its first tool.
  template <class G>
  G& open(Room& r, int id) {
    h.advance(1500);
    tap(*item(r, "touch_" + std::to_string(id)));
    h.advance(1100 + 600);
    return *std::dynamic_pointer_cast<G>(r.scene.lock());
  }
  // The stage's next tool slid in, the one in use counted done.
  void next_tool(Room& r) {
    if (auto s = r.scene.lock(); s && s->curr_tool && *s->curr_tool <= static_cast<int>(s->tools.size()))
      if (auto t = std::dynamic_pointer_cast<Tool>(s->tool_named(s->tools[static_cast<size_t>(*s->curr_tool - 1)])))
        t->done = true;
    r.next_tool();
    h.advance(600);
  }

  // Takes `node` at its origin, lets the taking settle, brings the origin to
  // `to` (its parent's coordinates) and lets go.
  void drop(pf::Node& node, pf::Point to) {
    auto& in = rt->input();
    node.parent()->toFront(&node);
    const auto p = node.parent()->localToContent(node.x, node.y);
    in.touch("began", p.x, p.y);
    h.advance(300);
    const pf::Point f{p.x + to.x - node.x, p.y + to.y - node.y};
    in.touch("moved", f.x, f.y);
    h.frames(1);
    in.touch("ended", f.x, f.y);
    h.frames(1);
  }
 private:
  bool overlay_ = false;
};

}  // namespace duster
