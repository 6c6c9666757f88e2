/*
 * Runs the bedroom mini-game from dirty room to decorated room. create() builds the scenery, three
 * layers of dirt, three tools and a hidden row of buttons, in that order. While a tool is dragged,
 * tool_touch passes the finger's position to the doodle with the tool's number, and once that
 * doodle is fully rubbed away tool_done brings on the next tool or, after the roller, the buttons.
 * decorate then steps the tapped button through its variants, and apply_variant redraws the room
 * pieces, found by name in the shared items map. When seven buttons have been tried the confirm
 * button appears, and tapping it leads to on_game_finish, the coin and the end popup.
 */
#include "rooms/bedroom/game_bedroom.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/app.h"
#include "core/sounds.h"
#include "core/ui_effects.h"
#include "core/utils.h"
#include "game/end_game_popup.h"
#include "game/lib_interface.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/display/look.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {
constexpr const char* kTag = "GAME BEDROOM";
constexpr const char* kFolder = "images/bedroom/";
constexpr const char* kPlan = "images/bedroom/1_plan/";
constexpr const char* kDecor = "images/bedroom/decor/";
constexpr const char* kDirt = "images/bedroom/cracks_stain_webs/";
constexpr const char* kWebs = "images/attic/main/";

// The buttons in order; the ninth becomes the grey placeholder.
constexpr std::array<const char*, 9> kButtons = {"wallpaint", "bed",     "decor",   "furniture", "cabinet",
                                                 "carpet",    "1_plan", "confirm", "confirm"};
// Counts the first seven ids of kButtons, which must all be tapped once before confirm shows. It
// has to change together with that list.
constexpr int kDecorateButtons = 7;

// Button id -> the room item it repaints and the prefix of its pictures.
struct Target {
  // The picture's path is kFolder, the prefix, the variant and ".png", so "bed" at variant 3 loads
  // images/bedroom/bed_3.png.
  const char* item;
  const char* prefix;
};
const std::map<std::string, Target>& decor_targets() {
  static const std::map<std::string, Target> t = {{"wallpaint", {"wall", "scene_wall_"}},
                                                  {"bed", {"bed", "bed_"}},
                                                  {"furniture", {"furniture", "furniture_"}},
                                                  {"cabinet", {"cabinet", "cabinet_"}},
                                                  {"carpet", {"carpet", "carpet_"}}};
  return t;
}

// The furniture's centre per variant, from (cx, cy).
constexpr std::array<std::pair<double, double>, 5> kFurniture = {
    {{89, 70}, {50, 68}, {40, 70}, {46, 67}, {89, 70}}};

// Keys a timer or transition by the node itself, so that a later call can cancel exactly what runs
// on that node without touching its neighbours.
Key under(const pf::Node& n) { return Key{&n}; }

// A tool's id is also the number of its doodle: 1 rubs off the webs, 2 the stains, 3 the cracks.
// ax and ay anchor the picture, while dx and dy lead from the grabbed tool to its brush point.
struct ToolDef {
  const char* name;
  int id;
  const char* image;
  double w, h, ax, ay, scale, dx, dy;
  std::vector<std::string> sounds;
  bool under_hand = false;  // wipes under the finger, not at its brush point
};
const std::vector<ToolDef>& tool_defs() {
  static const std::vector<ToolDef> t = {
      {"mistletoe", 1, "images/bedroom/mistletoe_f.png", 63, 101, 0.08, 0.83, 1, 25, -60,
       {"duster_clean_01", "duster_clean_02", "duster_clean_03"}},
      {"towel", 2, "images/kitchen/fridge/towel.png", 104, 108, 0.35, 0.4, 0.75, 0, 0,
       {"kitchen_towel_01", "kitchen_towel_02", "kitchen_towel_03"}, true},
      {"roller", 3, "images/bedroom/paint_roller.png", 84, 90, 0.5, 0.8, 1, 0, -60, {"bedroom_painter"}},
  };
  return t;
}
}  // namespace

// Each row is a picture, its size and its offset from the screen centre, with an optional rotation
// at the end. An unknown kind yields a static empty list, so the returned reference stays valid.
const std::vector<BedroomDirt>& bedroom_dirt(const std::string& kind) {
  static const std::map<std::string, std::vector<BedroomDirt>> dirt = {
      {"webs",
       {{"web_5_a.png", 64, 51, -117, 87},
        {"web_1_a.png", 32, 25, 36, 38},
        {"web_2_a.png", 25, 31, 96, 34},
        {"web_3_a.png", 32, 25, 53, -57},
        {"web_4_a.png", 81, 78, -117, -65}}},
      {"stains",
       {{"dirt_floor.png", 423, 30, -68, 119},
        {"dirt_2_wall.png", 549, 287, -11, -25},
        {"dirt_ceiling.png", 140, 54, -101, -153},
        {"dirt_wall.png", 532, 252, 20, -17}}},
      {"cracks",
       {{"crack_1.png", 38, 49, 55, -88},
        {"crack_2.png", 29, 86, -121, -50},
        {"crack_3.png", 15, 36, 29, -4},
        {"crack_5.png", 88, 110, -180, 55, -1},
        {"crack_6.png", 66, 52, 4, 84},
        {"crack_7.png", 53, 75, 206, 76},
        {"crack_8.png", 127, 99, -90, 10},
        {"crack_9.png", 72, 100, 180, -20}}},
  };
  static const std::vector<BedroomDirt> none;
  auto it = dirt.find(kind);
  return it == dirt.end() ? none : it->second;
}

// The leading number is the variant that shows the row. Set 1 has six pieces and the others three,
// so apply_variant must clear the old set before it draws a new one.
const std::vector<BedroomDecor>& decor_sets() {
  static const std::vector<BedroomDecor> d = {
      {1, "decor_1_flower", 40, 72, 62, 14},     {1, "decor_1_lamp", 56, 74, -71, -55},
      {1, "decor_1_picture_1", 74, 94, -234, -35}, {1, "decor_1_picture_2", 33, 42, -171, -15},
      {1, "decor_1_picture_3", 45, 24, -160, -53}, {1, "decor_1_picture_4", 23, 35, -101, -32},
      {2, "decor_2_flower", 94, 80, 44, 11},     {2, "decor_2_lamp", 50, 68, -80, -56},
      {2, "decor_2_picture", 118, 112, -178, -41}, {3, "decor_3_chest", 106, 33, 56, 36},
      {3, "decor_3_lamp", 66, 68, -83, -49},     {3, "decor_3_shelf", 109, 73, -201, -13},
      {4, "decor_4_clock", 53, 49, -74, -65},    {4, "decor_4_flower", 35, 102, 23, 0},
      {4, "decor_4_lamp", 80, 33, -73, -24},     {5, "decor_5_flower", 53, 92, 80, 3},
      {5, "decor_5_lamp", 81, 83, -82, -49},     {5, "decor_5_pictures", 118, 137, -192, -47},
  };
  return d;
}

// The left piece comes first, the right one second. The variant is clamped to 1..4 before
// indexing, so 5 would give the fourth row instead of reading past the array.
const std::pair<FrontPiece, FrontPiece>& front_plan_size(int v) {
  static const std::array<std::pair<FrontPiece, FrontPiece>, 4> s = {{
      {{109, 360, "center"}, {115, 192, "bottom"}},
      {{153, 360, "center"}, {159, 360, "center"}},
      {{162, 190, "top"}, {169, 237, "top"}},
      {{104, 360, "center"}, {66, 360, "center"}},
  }};
  return s[static_cast<size_t>(std::clamp(v, 1, 4) - 1)];
}

// create() runs after construction because it calls shared_from_this, which works only once a
// shared pointer owns the room.
RoomPtr new_game_bedroom(const RoomModule& m) {
  m.debug_log("new_game_bedroom()");
  auto room = new_room<BedroomRoom>(*m.app, m);
  room->room_name = m.scene_name;
  room->create();
  return room;
}

RoomSceneDef game_bedroom_def() { return {.room = "bedroom", .prefix = kTag, .construct = new_game_bedroom}; }

void BedroomRoom::on_destroy() { module.debug_log("Destroy game " + module.room); }

// Touch listeners and timers hold this weak handle. A strong one would let the room own a node
// whose listener owns the room, and neither would be freed.
std::weak_ptr<BedroomRoom> BedroomRoom::weak_bedroom() {
  return std::static_pointer_cast<BedroomRoom>(shared_from_this());
}

void BedroomRoom::create() {
  // Decorations behind the furniture, the foreground pieces in front of it,
  // the dirt, tools and buttons over everything but the interface.
  add_layer("decor");
  // Each new layer lands on top, so an older one is lifted over it in turn. The stack ends as
  // back, decor, middle, front_plan, front, buttons, interface.
  toFront(layers["middle"].get());
  add_layer("front_plan");
  toFront(layers["front"].get());
  add_layer("buttons");
  toFront(layers["interface"].get());

  make_scenery();
  // Dirt goes before tools: both are inserted in the "front" layer, and the later ones lie on top,
  // so the tools stay above what they clean.
  make_dirt();
  make_tools();
  make_buttons();
  scene = std::static_pointer_cast<Stage>(shared_from_this());
  // These names are the keys under which make_tools filed the tools in groups, listed in id order,
  // which is the order tool_done relies on when it treats the third as the last.
  tools = {"mistletoe", "towel", "roller"};
  next_tool();
}

// Files every piece in items under a fixed name, since apply_variant later finds the pieces by
// these names. The order of insertion within a layer is the drawing order.
void BedroomRoom::make_scenery() {
  const auto& e = module.screen;
  auto& d = app.rt.display();
  auto image = [&](const char* layer, const char* name, const std::string& path, double w, double h, double x,
                   double y) {
    auto img = d.new_image(layers[layer].get(), path, w, h);
    img->x = x, img->y = y;
    items[Key{std::string(name)}] = img;
    return img;
  };
  // Empty until a decorate button fills it.
  auto empty = [&](const char* layer, const char* name, double w, double h, double x, double y) {
    auto r = d.new_rect(layers[layer].get(), w, h);
    r->x = x, r->y = y;
    r->fill = {1, 1, 1, 0};
    items[Key{std::string(name)}] = r;
    return r;
  };
  // The sky is inserted before the backdrop and so lies behind it. The random shift, from 52 to 78
  // points, varies its place from game to game.
  const int sky_dx = static_cast<int>(app.rt.random().range(52, 78));
  image("back", "sky", std::string(kFolder) + "scene_sky_bg.png", 114, 153, e.cx + sky_dx, e.cy);
  image("back", "bg", std::string(kFolder) + "scene_bg.png", 704, 360, e.cx, e.cy)->fill = {0.9f, 0.9f, 0.9f, 1};
  // Sits between the backdrop and the shadow picture, so a chosen wallpaper covers the old wall
  // but still keeps the shading on top.
  empty("back", "wall", 704, 360, e.cx, e.cy);
  image("back", "wall_shadow", std::string(kFolder) + "scene_wall_shadow.png", 704, 360, e.cx, e.cy);

  empty("middle", "carpet", 433, 63, e.cx, e.cy);
  empty("middle", "bed", 265, 172, e.cx - 152, e.cy + 72);
  empty("middle", "cabinet", 185, 268, e.cx + 195, e.cy + 10);
  empty("middle", "furniture", 156, 126, e.cx, e.cy);

  // Position and size are placeholders here; apply_variant sets both when a front plan is chosen.
  empty("front_plan", "front_left", 100, 100, -45 + 50, e.cy);
  empty("front_plan", "front_right", 100, 100, 525 - 50, e.cy);
}

void BedroomRoom::make_dirt() {
  // Stays set through the cleaning and the decorating; decorate clears it when the seventh button
  // has been tried.
  doodle_not_finished = true;
  const auto& e = module.screen;
  auto& rnd = app.rt.random();
  const std::array<const char*, 3> kinds = {"webs", "stains", "cracks"};
  for (int k = 1; k <= 3; ++k) {
    auto doodle = add_item(Key{"doodle_" + std::to_string(k)}, new_doodle(15), layers["front"].get());
    const auto& rows = bedroom_dirt(kinds[static_cast<size_t>(k - 1)]);
    const int n = static_cast<int>(rows.size());
    // Picks from half the rows up to three more, but not beyond the list. Five webs give 2 to 5,
    // four stains 2 to 4, eight cracks 4 to 7.
    const int count = static_cast<int>(rnd.range(n / 2, std::min(n / 2 + 3, n)));
    std::vector<bool> taken(static_cast<size_t>(n), false);
    for (int c = 0; c < count; ++c) {
      int j;
      // Draws again until it hits an unused row, so no picture appears twice. The loop can end
      // because count never exceeds n.
      do j = static_cast<int>(rnd.upto(n)) - 1;
      while (taken[static_cast<size_t>(j)]);
      taken[static_cast<size_t>(j)] = true;
      const auto& row = rows[static_cast<size_t>(j)];
      const double x = e.cx + row.x, y = e.cy + row.y;
      if (k == 1) {
        // A cobweb five times, a quarter point apart: a denser web whose
        // cells count once.
        for (const auto& [dx, dy] : std::array<std::pair<double, double>, 5>{
                 {{0, 0}, {0.25, 0}, {-0.25, 0}, {0, 0.25}, {0, -0.25}}})
          doodle->add_image(kWebs, row.image, row.width, row.height, x + dx, y + dy, 1);
      } else {
        doodle->add_image(kDirt, row.image, row.width, row.height, x, y, 1, row.rotation);
      }
    }
  }
  // Inserted after the doodles and before the tools, so the light falls over the dirt while the
  // tools are drawn above it.
  auto light = app.rt.display().new_image(layers["front"].get(), std::string(kFolder) + "scene_light.png", 570, 360);
  light->x = e.cx, light->y = e.cy;
  items[key("light")] = light;
}

void BedroomRoom::make_tools() {
  const auto& e = module.screen;
  auto& d = app.rt.display();
  for (const auto& def : tool_defs()) {
    auto tool = std::make_shared<BedroomTool>(app);
    tool->id = def.id;
    tool->doodle_x = def.dx, tool->doodle_y = def.dy;
    tool->under_hand = def.under_hand;
    tool->scrub_sounds = def.sounds;
    auto img = d.new_image(tool.get(), def.image, def.w, def.h);
    img->anchorX = def.ax, img->anchorY = def.ay;
    img->xScale = img->yScale = def.scale;
    // Parks the tool 55 points beyond the right edge, out of view until its turn comes.
    tool->x = e.right + 55, tool->y = e.cy;
    tool->name = def.name;
    layers["front"]->insert(tool);
    groups[def.name] = tool;
    std::weak_ptr<BedroomRoom> weak = weak_bedroom();
    std::weak_ptr<BedroomTool> weak_tool = tool;
    tool->add_touch_listener([weak, weak_tool](pf::TouchEvent& ev) {
      auto r = weak.lock();
      auto t = weak_tool.lock();
      if (!r || !t || r->destroyed()) return false;
      return r->tool_touch(*t, ev);
    });
  }
}

// Handles the drag first and the rubbing second, with the same event. A drag counts only while the
// tool has focus, and letting go either sends the tool home or, if the doodle is fully cleaned,
// finishes it.
bool BedroomRoom::tool_touch(BedroomTool& tool, pf::TouchEvent& e) {
  if (tool.done) return false;  // passes on to what lies below
  auto doodle = std::dynamic_pointer_cast<Doodle>(item(*this, "doodle_" + std::to_string(tool.id)));
  if (e.phase == "began") {
    began(tool, e);
  } else if (tool.isFocus) {
    if (e.phase == "moved") {
      moved(tool, e);
    } else if (e.phase == "ended" || e.phase == "cancelled") {
      app.rt.input().release_focus(&tool);
      clear_active_tool();
      // Whatever still moves the tool must stop first, or it would pull against the glide home
      // started below under the same key.
      cancel_timer(under(tool));
      cancel_transition(under(tool));
      // The doodle's ends the stroke (and clears isFocus) below.
      if (!doodle || doodle->progress < 1) {
        start_transition(under(tool), tool.shared_from_this(),
                         {{"x", tool.original_x.value_or(tool.x)},
                          {"y", tool.original_y.value_or(tool.y)},
                          {"rotation", 0}},
                         {.time = 500});
      } else {
        tool_done(tool);
      }
    }
  }
  // tool_done may have removed the doodle a moment ago. The local shared pointer keeps the object
  // alive, so it can still be asked whether it is destroyed.
  if (doodle && !doodle->destroyed()) {
    // The doodle gets a shifted copy, and the caller's event stays as it was. With the mistletoe's
    // offset (25, -60) and a start offset of (10, -5), a finger at (200, 200) rubs at (235, 135).
    pf::TouchEvent at = e;
    // The towel wipes under the hand that holds it, so that held by any
    // edge it still reaches the walls' far edges; the others at their brush.
    at.x = e.x + (tool.under_hand ? 0 : tool.x_start + tool.doodle_x);
    at.y = e.y + (tool.under_hand ? 0 : tool.y_start + tool.doodle_y);
    if (doodle->touch(at)) {
      // A new scrubbing sound starts only when the last one has finished, otherwise every move of
      // the finger would add another on top.
      const bool playing = tool.sound && *tool.sound > 0 && app.rt.audio().is_playing(*tool.sound);
      if (!playing && app.sounds && !tool.scrub_sounds.empty()) {
        const auto& name = tool.scrub_sounds[static_cast<size_t>(app.rt.random().upto(
                                                 static_cast<int64_t>(tool.scrub_sounds.size())) -
                                             1)];
        tool.sound = app.sounds->play_sound(name);
      }
    }
  }
  return true;
}

// Setting done makes tool_touch let later touches through to what lies below. The progress bar
// goes back to 0 for the next tool, and the finished doodle is taken away.
void BedroomRoom::tool_done(BedroomTool& tool) {
  tool.done = true;
  interface->bottom_progress_bar->set_progress(0);
  if (auto doodle = std::dynamic_pointer_cast<Doodle>(item(*this, "doodle_" + std::to_string(tool.id))))
    doodle->remove();
  module.debug_log("Tool done: " + tool.name);
  if (tool.id < 3) {
    next_tool();
    return;
  }
  // The roller is the last: it leaves, and the decorate buttons come.
  const auto& e = module.screen;
  start_transition(Key{tool.name + "_out"}, tool.shared_from_this(), {{"x", e.left - 70}}, {.time = 500});
  start_transition(key("buttons"), layers["buttons"], {{"alpha", 1}}, {.time = 500});
}

// The buttons stand 50 points apart with the fourth at the centre, so the first is at cx - 150 and
// the eighth at cx + 200.
void BedroomRoom::make_buttons() {
  const auto& e = module.screen;
  auto& d = app.rt.display();
  auto layer = layers["buttons"];
  for (int i = 1; i <= 9; ++i) {
    const std::string id = kButtons[static_cast<size_t>(i - 1)];
    auto b = d.new_image(layer.get(), std::string(kFolder) + "button_" + id + ".png", 35, 35);
    b->x = e.cx + (i - 4) * 50.0, b->y = e.top + 25;
    b->name = id;
    items[Key{"button_" + std::to_string(i)}] = b;
    std::weak_ptr<BedroomRoom> weak = weak_bedroom();
    std::weak_ptr<pf::Node> weak_b = b;
    b->add_touch_listener([weak, weak_b](pf::TouchEvent& ev) {
      auto r = weak.lock();
      auto node = weak_b.lock();
      // The name is read at the time of the tap, not when the listener is made. That is why
      // renaming the ninth button below is enough to change what its tap does.
      if (r && node && !r->destroyed() && ev.phase == "began") r->decorate(node->name, node);
      return true;
    });
  }
  dont_confirm = item(*this, "button_9");
  pf::set_filter(*dont_confirm, pf::ColorFilter::Greyscale);
  // Moves the ninth button from cx + 250 to cx + 200, right onto the hidden confirm button, so
  // that the grey one holds its place until it is unlocked.
  dont_confirm->x -= 50;
  dont_confirm->name = "dont_confirm";
  confirm = item(*this, "button_8");
  confirm->isVisible = false;
  // Hides the whole row during the cleaning; tool_done fades it in after the roller.
  layer->alpha = 0;
}

void BedroomRoom::decorate(const std::string& id, const pf::NodePtr& button) {
  if (id == "dont_confirm") return;
  if (app.sounds) app.sounds->play_sound("button_sound");
  // chosen_variants is filled further down, so a missing id means a first tap here. Repeated taps
  // change the variant but add nothing to progress.
  if (!chosen_variants.count(id)) {
    ++progress;
    // The test is for equality so that the unlocking runs once: the first tap on confirm raises
    // progress again, past seven.
    if (progress == kDecorateButtons) {
      module.debug_log("Every decorate button tapped");
      if (confirm) confirm->isVisible = true;
      if (dont_confirm) start_transition(under(*dont_confirm), dont_confirm, {{"alpha", 0}}, {.time = 250});
      if (auto arrow = item(*interface, "button_arrow"))
        interface->start_transition(key("hide_back"), arrow, {{"alpha", 0}, {"xScale", -0.5}, {"yScale", 0.5}},
                                    {.time = 500});
      doodle_not_finished = false;
    }
  }
  bounce(app, button, light_press());
  // The first tap gives variant 1, later ones go 2, 3, 4, 5 and back to 1. For the front plan the
  // step from 4 to 5 is turned into 1 on the next line.
  int v = chosen_variants.count(id) ? chosen_variants[id] % 5 + 1 : 1;
  if (id == "1_plan" && v == 5) v = 1;  // the front plan has four variants
  chosen_variants[id] = v;
  apply_variant(id, v);
}

// Most ids only swap the picture on a rectangle made by make_scenery, with a new place where the
// variant needs one. "decor" rebuilds a whole layer, "1_plan" fills two rectangles, and "confirm"
// ends the game.
void BedroomRoom::apply_variant(const std::string& id, int v) {
  const auto& e = module.screen;
  auto& d = app.rt.display();
  auto fill = [&](const std::string& name, const std::string& path) {
    auto r = std::dynamic_pointer_cast<pf::RectNode>(item(*this, name));
    if (!r) return r;
    // Full white undoes the transparent fill the rectangle was created with; without it the
    // picture would stay invisible.
    r->fill = {1, 1, 1, 1};
    pf::set_image_fill(*r, d.texture(path), path);
    return r;
  };
  if (auto t = decor_targets().find(id); t != decor_targets().end()) {
    auto r = fill(t->second.item, kFolder + std::string(t->second.prefix) + std::to_string(v) + ".png");
    if (!r) return;
    if (id == "furniture") {
      const auto& [dx, dy] = kFurniture[static_cast<size_t>(v - 1)];
      r->x = e.cx + dx, r->y = e.cy + dy;
    } else if (id == "carpet") {
      // One rectangle serves all five carpets, so both branches set size and place; otherwise the
      // small size of variant 2 would carry over to variant 3.
      if (v == 2) {
        r->set_size(144, 63);
        r->x = e.cx - 73, r->y = e.cy + 150;
      } else {
        // Right edge at 525, bottom edge at 340.
        r->set_size(433, 63);
        r->x = 308.5, r->y = 308.5;
      }
    } else if (id == "cabinet") {
      // 92.5 is half the cabinet's width, so its right edge reaches at least the screen's edge.
      // With cx 240, a right edge of 480 gives x = 435, and one of 540 gives 447.5, flush with the
      // edge.
      r->x = std::max(e.cx + 195, e.right - 92.5);
    }
    return;
  }
  if (id == "decor") {
    auto layer = layers["decor"];
    // Removes the previous set from both the screen and the map, recognising it by its parent
    // layer. erase returns the next iterator, so the loop must not advance after it.
    for (auto it = items.begin(); it != items.end();) {
      if (it->second && it->second->parent() == layer.get()) {
        it->second->removeSelf();
        it = items.erase(it);
      } else {
        ++it;
      }
    }
    int n = 0;
    for (const auto& row : decor_sets()) {
      if (row.set != v) continue;
      auto img = d.new_image(layer.get(), kDecor + row.image + ".png", row.width, row.height);
      img->x = e.cx + row.x, img->y = e.cy + row.y;
      items[Key{"decor_" + std::to_string(++n)}] = img;
    }
    return;
  }
  if (id == "1_plan") {
    const auto& [left, right] = front_plan_size(v);
    // The pieces fit a height running from -20 to 340. A "top" piece 190 tall is centred at 75, a
    // "bottom" piece 192 tall at 244.
    auto place_y = [&](pf::RectNode& r, const FrontPiece& p) {
      if (p.placement == "top")
        r.y = -20 + p.height / 2;
      else if (p.placement == "bottom")
        r.y = 340 - p.height / 2;
      else
        r.y = e.cy;
    };
    const std::string base = kPlan + std::string("1_plan_") + std::to_string(v);
    if (auto l = fill("front_left", base + "_l.png")) {
      l->set_size(left.width, left.height);
      // The outer edge lies halfway between the screen's edge and -45, but never inside the
      // screen. For left = 0 it is at -22.5, so a piece 109 wide is centred at 32; for left = -60
      // it is at -60. The right piece mirrors this around 525.
      l->x = std::min((e.left - 45) / 2, e.left) + left.width / 2;
      place_y(*l, left);
    }
    if (auto r = fill("front_right", base + "_r.png")) {
      r->set_size(right.width, right.height);
      r->x = std::max((e.right + 525) / 2, e.right) - right.width / 2;
      place_y(*r, right);
    }
    return;
  }
  if (id == "confirm") on_game_finish();
}

bool BedroomRoom::on_game_finish() {
  if (finishing_) return true;  // one coin, one end popup
  finishing_ = true;
  for (int i = 1; i <= 9; ++i) {
    auto b = item(*this, "button_" + std::to_string(i));
    if (!b) continue;
    // The grey button may still be fading under the same key, so that fade is dropped before this
    // one starts.
    cancel_transition(under(*b));
    // The buttons go one after another: the first starts at 275 ms, the ninth at 475 ms and ends
    // at 725 ms, just before the popup's timer at 750 ms.
    start_transition(under(*b), b, {{"alpha", 0}}, {.time = 250, .delay = 250 + 25.0 * i});
  }
  if (app.utils) app.utils->logEvent("finish_minigame", "bedroom");
  interface->disable_touch();
  std::weak_ptr<BedroomRoom> weak = weak_bedroom();
  // The room may be left during the wait, so the timer checks that it still exists. The coin is
  // set before the popup is created on the same interface.
  start_timer(key("win_popup"), 750, [weak] {
    auto r = weak.lock();
    if (!r || r->destroyed()) return;
    r->interface->earned_coins = 1;
    new_end_game_popup(*r->interface, std::nullopt);
  });
  return true;
}

}  // namespace duster
