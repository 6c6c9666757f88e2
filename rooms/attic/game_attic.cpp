/*
 * Lays out the attic from a table, covers it with cobwebs for a duster to wipe off, and gives the
 * room three minigames to start. create places the scenery, lets choose_minigames set up the
 * stains and signs, then copies the cobwebs into a doodle and brings in the duster. duster_touch
 * passes each touch on to the room's tool handling and to the doodle, until end_duster_stage
 * closes the stage. The minigame factories are handed over as callbacks that run later and reach
 * the room through a weak pointer.
 */
#include <cmath>

#include "core/app.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "rooms/attic/attic.h"

namespace duster {

namespace {

// One picture of the room: w and h are its size, and dx and dy its offset from the screen's
// centre. A null image marks the place where create builds the chest group, which holds two
// pictures instead of one.
struct Scenery {
  const char* image;
  double w, h;
  const char* layer;
  double dx, dy;
};

// Drawing order within a layer is the order of this table.
const Scenery kScenery[] = {
    {"scene_sky.png", 570, 360, "back", 0, 0},
    {"scene_bg.png", 704, 360, "back", 0, 0},
    {nullptr, 0, 0, "back", 175, 70},  // the chest group
    {"telescope_shadow.png", 200, 103, "middle", 83, 72},
    {"telescope.png", 154, 206, "middle", 55, 10},
    {"chair_shadow.png", 71, 48, "back", 120, 108},
    {"chair_image.png", 71, 48, "front", 120, 108},
    {"trumped_shadow_2.png", 149, 12, "back", -161, 125},
    {"trumped_1.png", 185, 57, "back", -161, 101},
    {"scene_light.png", 570, 360, "front", 0, 0},
    {"scene_1_plan.png", 704, 360, "front", 0, 0},
};

// The lists run parallel to the areas in create: the first lies on the trumpet, the second on the
// telescope, the third on the chest. A row's place in its list makes its item name, so the fifth
// row of the second list is looked up as stain_2_5.
std::vector<StainList> attic_stains() {
  std::vector<StainList> s(3);
  s[0].rows = {{.image = "web_5_a.png", .width = 64, .height = 51, .x = -113, .y = 100}};
  s[1].rows = {{.image = "attic_stain_1.png", .width = 73, .height = 90, .x = 59, .y = 0, .dont_doodle = true},
               {.image = "attic_stain_2.png", .width = 73, .height = 90, .x = 7, .y = -56, .dont_doodle = true},
               {.image = "attic_stain_3.png", .width = 73, .height = 90, .x = -34, .y = -86, .dont_doodle = true},
               {.image = "attic_stain_4.png", .width = 73, .height = 90, .x = -12, .y = 12, .dont_doodle = true},
               {.image = "web_1_a.png", .width = 32, .height = 25, .x = -22, .y = 60},
               {.image = "web_2_a.png", .width = 25, .height = 31, .x = 78, .y = 55}};
  s[2].rows = {{.image = "web_3_a.png", .width = 32, .height = 25, .x = 170, .y = 87},
               {.image = "web_4_a.png", .width = 81, .height = 78, .x = 227, .y = 77}};
  return s;
}

}  // namespace

RoomSceneDef game_attic_def() {
  return {.room = "attic", .prefix = "GAME ATTIC", .construct = construct_room<Attic>};
}

// main_folder is built from m, not from the parameter, which has been moved from by then. This
// needs m to be declared ahead of main_folder in the class.
Attic::Attic(App& app, RoomModule module)
    : Room(app), m(std::move(module)), main_folder(m.folder + "main/"),
      geometry(load_room_geometry(app.rt.storage(), app.rt.log(), "attic")) {}

std::weak_ptr<Attic> Attic::weak_attic() { return std::static_pointer_cast<Attic>(shared_from_this()); }

void Attic::on_destroy() { m.debug_log("Destroy game attic"); }

void Attic::create() {
  const auto& e = m.screen;
  auto& d = app.rt.display();
  for (const auto& s : kScenery) {
    auto* layer = layers[s.layer].get();
    if (!s.image) {
      auto chest = add_group("chest", layer);
      chest->x = e.cx + s.dx, chest->y = e.cy + s.dy;
      items[key("chest_box")] = d.new_image(chest.get(), main_folder + "chest_box.png", 113, 79);
      items[key("chest_opened")] = d.new_image(chest.get(), main_folder + "chest_opened.png", 113, 79);
      continue;
    }
    auto img = d.new_image(layer, main_folder + s.image, s.w, s.h);
    img->x = e.cx + s.dx, img->y = e.cy + s.dy;
    items[Key{std::string(s.image)}] = img;
  }

  const auto lists = attic_stains();
  auto weak = weak_attic();
  // Wraps a factory method as a callback. It holds the room weakly, so a stored callback doesn't
  // keep the room alive, and it yields null once the room is gone.
  auto make = [weak](MinigameScenePtr (Attic::*ctor)()) {
    return [weak, ctor]() -> MinigameScenePtr {
      auto a = weak.lock();
      return a ? ((*a).*ctor)() : nullptr;
    };
  };
  std::vector<MinigameArea> areas = {
      {.x = -130, .y = 100, .width = 150, .height = 70, .name = "trumpet", .scene = make(&Attic::new_trumpet_minigame),
       .sign_x = -65, .sign_y = 70, .explosion_x = -100, .explosion_y = 90},
      {.x = 50, .y = 10, .width = 170, .height = 200, .name = "telescope", .scene = make(&Attic::new_telescope_minigame),
       .sign_x = 80, .sign_y = -25, .explosion_x = 50, .explosion_y = -25},
      {.x = 180, .y = 70, .width = 140, .height = 100, .name = "chest", .scene = make(&Attic::new_chest_minigame),
       .sign_x = 200, .sign_y = 55, .explosion_x = 180, .explosion_y = 60},
  };
  // Has to run before the loop below, which looks up the stain and sign items by name.
  choose_minigames(lists, areas, main_folder);

  // The cobwebs of every made stain go into the doodle, above the back
  // scenery; the signs wait for the duster.
  auto doodle = add_item(key("doodle"), new_doodle(15), layers["back"].get());
  for (size_t li = 0; li < lists.size(); ++li) {
    const int i = static_cast<int>(li) + 1;
    for (size_t j = 1; j <= lists[li].rows.size(); ++j) {
      const auto& row = lists[li].rows[j - 1];
      auto stain = item(*this, "stain_" + std::to_string(i) + "_" + std::to_string(j));
      // Of the second list's six rows the first four have dont_doodle and stay as they are; the
      // two webs, stain_2_5 and stain_2_6, go on to the doodle.
      if (!stain || row.dont_doodle) continue;
      stain->isVisible = false;
      doodle->add_image(main_folder, row.image, row.width, row.height, e.cx + row.x, e.cy + row.y);
    }
    if (auto sign = item(*this, "sign_" + std::to_string(i))) sign->isVisible = false;
  }

  mistletoe = new_tool(app);
  auto img = d.new_image(mistletoe.get(), "images/bedroom/mistletoe_f.png", 63, 101);
  img->anchorX = 0.08, img->anchorY = 0.83;
  // The duster starts 55 points beyond the right edge, out of view.
  mistletoe->x = e.right + 55, mistletoe->y = e.cy;
  groups["mistletoe"] = mistletoe;
  add_item(key("mistletoe"), mistletoe, layers["front"].get());
  mistletoe->add_touch_listener([weak](pf::TouchEvent& ev) {
    auto a = weak.lock();
    return a && !a->destroyed() && a->duster_touch(ev);
  });

  scene = std::static_pointer_cast<Stage>(shared_from_this());
  // The name matches the key in groups under which the duster was stored, and the list is set
  // before next_tool is called.
  tools = {"mistletoe"};
  next_tool();
}

// Runs one touch in two steps: first the tool is picked up, moved or let go, then the doodle is
// wiped at the duster's head. Moves and releases count only while the duster has the focus. Once
// the tool is done the touch is refused with false.
bool Attic::duster_touch(pf::TouchEvent& e) {
  auto& t = *mistletoe;
  if (t.done) return false;
  // The doodle this event started with: the stage's end below clears the
  // room's item, and the hand-off must not find a doodle that is going.
  auto doodle = std::dynamic_pointer_cast<Doodle>(item(*this, "doodle"));
  if (e.phase == "began") {
    began(t, e);
  } else if (e.phase == "moved") {
    if (!t.isFocus) return true;
    moved(t, e);
  } else if (e.phase == "ended" || e.phase == "cancelled") {
    if (!t.isFocus) return true;
    let_go_of_wiper(*this, t, doodle.get(), [this] { end_duster_stage(); });
  } else {
    return true;
  }
  if (!doodle) return true;
  // Works on a copy, so that the caller's event keeps the finger's own position. The wiping point
  // lies up and to the right of it: with both start offsets at 0, a touch at (200, 150) wipes at
  // (225, 90).
  pf::TouchEvent head = e;
  head.x = e.x + t.x_start + 25;
  head.y = e.y + t.y_start - 60;
  head.target = mistletoe.get();
  wipe_doodle(*this, *doodle, head, duster_sound, {"duster_clean_01", "duster_clean_02", "duster_clean_03"});
  return true;
}

void Attic::end_duster_stage() {
  end_wiping_stage(*this, m, *mistletoe, Key{std::string("mistletoe_out")});
  m.debug_log("Duster stage done");
}

MinigameScenePtr Attic::new_trumpet_minigame() {
  auto game = std::make_shared<Trumpet>(app, std::static_pointer_cast<Room>(shared_from_this()), m);
  game->build();
  return game;
}

// A constellation set in next_constellation is used for one game and then cleared, so the
// following game draws at random again. build is called after make_shared because it uses
// shared_from_this, which doesn't work inside a constructor.
MinigameScenePtr Attic::new_telescope_minigame() {
  auto game = std::make_shared<Telescope>(app, std::static_pointer_cast<Room>(shared_from_this()), m, geometry,
                                          next_constellation);
  next_constellation.reset();
  game->build();
  return game;
}

// Like the telescope, this uses up its preset: next_wanted_toy holds for a single game.
MinigameScenePtr Attic::new_chest_minigame() {
  auto game = std::make_shared<Chest>(app, std::static_pointer_cast<Room>(shared_from_this()), m, geometry,
                                      next_wanted_toy);
  next_wanted_toy.reset();
  game->build();
  return game;
}

}  // namespace duster
