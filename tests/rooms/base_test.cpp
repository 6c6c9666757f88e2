// What the room base offers a room scene beyond the fixture room's play:
// subclasses built by new_room, drags of nodes that are not tools, the
// active tool, and the mends (a sign hidden during its bounce, an arrow that
// finds no room or no ending, a doodle touched after its removal).
#include "platform/display/display.h"
#include "tests/rooms/wrapper_fixture.h"

namespace duster {
namespace {

TEST_F(WrapperTest, NewRoomBuildsTheSubclassWithTheBaseButNotItsOwnCreate) {
  boot();
  struct Counting : Room {
    Counting(App& app, int& n) : Room(app), n(n) {}
    void create() override { ++n; }
    int& n;
  };
  int creates = 0;
  auto r = new_room<Counting>(*app, creates);
  EXPECT_EQ(creates, 0);
  for (const char* layer : {"back", "middle", "stains", "front", "scenes", "interface"}) EXPECT_TRUE(r->layers.count(layer));
  EXPECT_TRUE(r->interface);
  EXPECT_EQ(r->layers["scenes"]->child(0), item(*r, "white"));
  r->create();
  EXPECT_EQ(creates, 1);
  r->destroy();
}

TEST_F(WrapperTest, ANodeThatIsNoToolIsDraggedAndGlidesHome) {
  Room& r = *enter_wrapped();
  h.advance(1500);
  auto piece = r.app.rt.display().new_rect(r.layers["front"].get(), 40, 40);
  piece->x = 100, piece->y = 100;
  piece->rotation = 20;
  std::weak_ptr<Room> weak = std::static_pointer_cast<Room>(r.shared_from_this());
  piece->add_touch_listener([weak](pf::TouchEvent& e) {
    auto room = weak.lock();
    if (e.phase == "began") room->began(*e.target, e);
    else if (e.phase == "moved") room->moved(*e.target, e);
    else room->ended(*e.target, e);
    return true;
  });
  r.scene = std::static_pointer_cast<Stage>(r.shared_from_this());  // a room-level stage
  auto& in = rt->input();
  in.touch("began", 110, 105);
  EXPECT_EQ(r.active_tool(), piece);
  EXPECT_EQ(piece->rotation, 0);
  EXPECT_TRUE(r.drag_state(*piece).isFocus);
  in.touch("moved", 210, 155);
  EXPECT_EQ(piece->x, 200);
  EXPECT_EQ(piece->y, 150);
  in.touch("ended", 210, 155);
  EXPECT_EQ(r.active_tool(), nullptr);
  EXPECT_EQ(r.drag_state(*piece).original_rotation, 20);
  h.advance(600);
  EXPECT_EQ(piece->x, 100);
  EXPECT_EQ(piece->y, 100);
  // The record is the piece's for as long as it lives.
  r.drag_state(*piece).progress = 0.5;
  EXPECT_EQ(r.drag_state(*piece).progress, 0.5);
}

TEST_F(WrapperTest, ASignHiddenDuringItsBounceLeavesTouchFree) {
  Room& r = *enter_wrapped();
  h.advance(1500);
  auto sign = item(r, "sign_1");
  ASSERT_TRUE(sign && sign->isVisible);
  tap(*sign);
  EXPECT_TRUE(wui().touch_blocked());
  sign->isVisible = false;  // hidden while it bounces (a room-level stage)
  h.advance(400);
  EXPECT_FALSE(wui().touch_blocked());
  EXPECT_EQ(counts.built["dust"], 0);
  EXPECT_TRUE(h.logged("Sign hidden during its bounce"));
}

TEST_F(WrapperTest, TheArrowNeverLeavesTouchBlockedForGood) {
  struct Case {
    const char* name;
    std::string room;
    bool build;
    const char* line;
  };
  for (const auto& c : {Case{"a scene without a live room", "fixture", false, "finds no live room"},
                        Case{"a bedroom without its own ending", "bedroom", true, "no ending of its own"}}) {
    SCOPED_TRACE(c.name);
    build = c.build;
    enter_wrapped(std::vector<int>{1, 2}, c.room, true);
    auto* scene = dynamic_cast<RoomScene*>(rt->scenes().current());
    ASSERT_TRUE(scene);
    // The arrow of an interface in this scene: the live room's, or one of its own.
    InterfacePtr ui;
    if (auto* r = dynamic_cast<Room*>(scene->get_game_handle())) {
      ui = r->interface;
    } else {
      ui = new_interface(*app);
      scene->view()->insert(ui);
      ui->game_ui();
    }
    ASSERT_TRUE(ui->release_button(*ui, "button_arrow"));
    h.advance(400);
    EXPECT_FALSE(ui->touch_blocked());
    EXPECT_TRUE(h.logged(c.line));
    EXPECT_EQ(rt->scenes().current_name(), "game_" + c.room);
    reset_app();
  }
}

TEST_F(WrapperTest, ADoodleTouchedAfterItsRemovalDoesNothing) {
  Room& r = *enter_wrapped();
  auto tool = new_tool(*app);
  r.insert(tool);
  auto d = r.add_item(key("doodle"), r.new_doodle(15), r.layers["back"].get());
  d->add_image(kWebs, "web_4_a.png", 81, 78, 240, 160);
  pf::TouchEvent e;
  e.phase = "began", e.x = 240, e.y = 160, e.target = tool.get();
  EXPECT_TRUE(d->touch(e));
  d->remove();
  e.phase = "moved", e.x = 250;
  EXPECT_FALSE(d->touch(e));
  e.phase = "began";
  EXPECT_FALSE(d->touch(e));
  EXPECT_TRUE(d->erase_history.empty());
}

}  // namespace
}  // namespace duster
