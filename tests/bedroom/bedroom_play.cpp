/*
 * Plays the bedroom one stage per call: a step looks the room up from the current scene, drives it
 * with touches and advanced time, and reports whether the state the next step needs was reached.
 * The order is clean, decorate, confirm, ok, since each stage works on what the one before left on
 * screen.
 */
#include "tests/bedroom/bedroom_play.h"

#include "tests/bedroom/bedroom_fixture.h"

namespace duster::bedroom_play {

namespace {
BedroomRoom* live(pf::test::Harness& h) {
  auto* scene = dynamic_cast<RoomScene*>(h.rt().scenes().current());
  return scene ? dynamic_cast<BedroomRoom*>(scene->get_game_handle()) : nullptr;
}
void tap(pf::test::Harness& h, const pf::Node& n) {
  const auto b = n.contentBounds();
  h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
}
}  // namespace

bool in_bedroom(pf::test::Harness& h) { return h.rt().scenes().current_name() == "game_bedroom" && live(h); }

bool clean(pf::test::Harness& h) {
  auto* room = live(h);
  if (!room) return false;
  for (const char* name : {"mistletoe", "towel", "roller"}) {
    auto tool = std::dynamic_pointer_cast<BedroomTool>(room->groups[name]);
    scrub_tool(h, room->module.screen, *tool);
    h.advance(600);
    if (!tool->done) return false;
  }
  return true;
}

bool decorate(pf::test::Harness& h) {
  auto* room = live(h);
  if (!room) return false;
  // Eleven taps reach all seven buttons; a repeat moves that button on to a further variant
  // without counting again.
  for (int i : {1, 2, 2, 3, 4, 5, 6, 6, 7, 7, 7}) {
    tap(h, *room->items.at(Key{"button_" + std::to_string(i)}));
    h.advance(350);
  }
  h.advance(300);  // the grey placeholder fades off the confirm place
  return room->confirm->isVisible;
}

bool confirm(pf::test::Harness& h) {
  auto* room = live(h);
  if (!room) return false;
  tap(h, *room->confirm);
  // The end popup comes at 750 ms, its content shortly after, and the coin lands within the last
  // 1200.
  h.advance(750 + 100 + 1200);
  return room->interface->items.count(key("dialog")) > 0;
}

bool ok(pf::test::Harness& h) {
  auto* room = live(h);
  if (!room) return false;
  auto popup = std::dynamic_pointer_cast<EndGamePopup>(room->interface->items.at(key("dialog")));
  tap(h, *popup->button);
  h.advance(400);
  return room->interface->items.count(key("win_popup")) > 0;
}

}  // namespace duster::bedroom_play
