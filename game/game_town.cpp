/*
 * Builds the street and drives it frame by frame. create() fills the layers, places scenery and
 * customers, sets the first scroll offset, then adds the fox and the interface; a frame listener
 * started shortly afterwards calls town_frame_step, which turns the scroll offset into layer, fox
 * and cloud movement. A tap runs from a touch listener through customer_touch or element_touch to
 * choose, whose bounce callback stores app.current_costumer before hello looks it up. The
 * game_choosen flag set in hello freezes the street while the characters keep animating. Timers
 * and listeners hold the town weakly, so they do nothing once it is gone.
 */
#include "game/game_town.h"

#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/ui_effects.h"
#include "core/utils.h"
#include "game/front_util.h"
#include "platform/anim/particles.h"
#include "platform/display/display.h"
#include "platform/display/look.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"

namespace duster {

namespace {
constexpr const char* kTag = "GAME TOWN";
constexpr const char* kScenery = "images/town/town/";
constexpr const char* kHouses = "images/town/houses/";
constexpr const char* kSun = "images/town/sun/";
constexpr double kTile = 570;
constexpr double kNominalFrame = 1000.0 / 30;
// Horizontal points a finger may move and still count as a tap. The frame step uses the same 10
// points as the distance an idle fox tolerates before it starts to walk.
constexpr double kTapSlop = 10;

struct Size {
  double w, h;
};
const Size kTrees[] = {{118, 171}, {105, 136}, {143, 133}};
const Size kBushes[] = {{111, 63}, {117, 58}};
const Size kClouds[] = {{49, 20}, {62, 21}, {29, 12}, {34, 14}, {83, 30}, {86, 40}};
// Picture number for each street position, left to right: position 1 shows house_7.png. House ids
// follow the position, not the picture.
const int kHouseArt[] = {7, 3, 4, 6, 1, 5, 2};
const double kHouseX[] = {190, 540, 870, 1210, 1470, 1835, 2140};
// Mask offsets are indexed by picture number, unlike kHouseX, which is indexed by position.
// Position 4 shows picture 6, so it stands at x 1210 with mask offset (15, 10).
const double kMaskX[] = {0, 0, 0, 0, 0, 15, 0};
const double kMaskY[] = {0, 10, 15, 0, 0, 10, 11};

// An image of w x h standing on the line y (its bottom edge on it).
std::shared_ptr<pf::ImageNode> stand(App& app, pf::Group* layer, const std::string& path, double w, double h, double x,
                                     double y) {
  auto img = app.rt.display().new_image(layer, path, w, h);
  img->x = x, img->y = y - h / 2;
  return img;
}

// `count` tiles of an image 570 points wide along the line 340.
void tiles(App& app, pf::Group* layer, const std::string& image, double h, int count, bool mirror_odd) {
  for (int i = 1; i <= count; ++i) {
    auto img = stand(app, layer, kScenery + image, kTile, h, kTile * (i - 1), 340);
    // Mirroring every second tile puts the same edge of the image on both sides of a seam, so art
    // whose left and right edges differ still joins up.
    if (mirror_odd && i % 2 == 1) img->xScale = -1;
  }
}
}  // namespace

GameTownPtr new_game_town(App& app) {
  auto town = std::make_shared<GameTown>(app);
  // create() has to run after make_shared has finished, because it calls weak_self(), and
  // shared_from_this() needs an owning shared_ptr.
  town->create();
  return town;
}

std::weak_ptr<GameTown> GameTown::weak_self() { return std::static_pointer_cast<GameTown>(shared_from_this()); }

double GameTown::scroll_position() const {
  if (!world_scroll) return 0;
  // The scroll control can report an offset outside the street, for instance a positive
  // first_scroll when there are no customers, so readers take the clamped value from 0 down to
  // -2350.
  return std::clamp(world_scroll->getContentPosition().x, kStreetEnd, 0.0);
}

void GameTown::create() {
  app.log(kTag, "new_game_town()");
  const auto e = screen_edges(app);
  // Each layer's factor is the share of the scroll offset it moves by: at offset -1000 the
  // mountains shift by -200 and the road by -880. NAN marks a layer that does not move. The names
  // are the keys the code below uses to look the layers up.
  const std::pair<const char*, double> table[] = {
      {"back", NAN},         {"front", 1},        {"sun", 0.03},         {"clouds", 0.1},      {"mountains", 0.2},
      {"air_back", 0.3},     {"hills", 0.4},      {"tree", 0.65},        {"bush", 0.7},        {"air_middle", 0.75},
      {"tree_front", 0.84},  {"house", 0.85},     {"lamp_hydrant", 0.86}, {"air_front", 0.87}, {"road", 0.88},
      {"characters", 0.9},   {"bubbles", 0.91},   {"border", 0.95},      {"interface", NAN}};
  for (auto [name, factor] : table) {
    auto layer = add_layer(name);
    // The scroll control's own layer stays put, so that the control covers
    // the visible street at every offset.
    if (!std::isnan(factor) && std::string(name) != "front") layer_factors_.emplace_back(layer, factor);
  }

  // Runs before app.costumers is read below and in place_customers. The result is the current
  // customer's record, or empty when there is none.
  const auto current = update_costumers(app);
  if (app.utils && app.costumers) {
    pf::Json dump = pf::Json::array();
    for (const auto& c : *app.costumers)
      dump.push_back({{"name", c.name}, {"skins", c.skins}, {"addon", c.addon}, {"room_id", c.room_id},
                      {"minigames", c.minigames}, {"house_id", c.house_id}, {"done", c.done}});
    app.utils->print_r(dump, "costumers");
  }

  pf::ScrollViewOptions o;
  o.id = "world_scroll";
  o.x = e.width / 2, o.y = e.height / 2;
  // The content is 2350 wider than the control (7400 - 5050), which matches kStreetEnd. Changing
  // one of the three numbers means changing the others.
  o.width = 5050, o.height = e.height;
  o.scrollWidth = 7400, o.scrollHeight = e.height;
  o.hideBackground = true;
  o.isBounceEnabled = false;
  o.verticalScrollDisabled = true;
  o.hideScrollBar = true;
  world_scroll = pf::new_scroll_view(app.rt, layers["front"].get(), o);
  groups["world_scroll"] = world_scroll;

  place_scenery();
  place_customers(current);
  tiles(app, layers["border"].get(), "border.png", 49, 6, false);

  // The reference customer is shown a quarter of the way across.
  double ref = 0;
  if (!customers.empty()) {
    ref = customers.front().character->x;
    for (const auto& c : customers) {
      // Without a current customer the leftmost one becomes the reference. With one, its room and
      // house must both match; if no customer matches, the first in the list stays the reference.
      if (!current) ref = std::min(ref, c.character->x);
      else if (c.room_id == current->room_id && c.house_id == current->house_id) ref = c.character->x;
    }
  }
  // The division by 0.9 turns a position in the characters layer into a scroll offset. For a
  // customer at 572.4 (house 2) and a screen 480 wide: 120 - 617.4 / 0.9 = -566.
  first_scroll = e.width / 4 - (ref + 45) / 0.9;
  world_scroll->setContentPosition(first_scroll, 0);

  fox = new_character(app, "fox", 1);
  fox->name = "fox";
  fox->xScale = -1;
  fox->setAnimation("idle", true);
  // Starts the fox where town_frame_step wants him, so he does not walk on arrival. The lower
  // bound matters for the last house: on a screen 480 wide first_scroll is about -2450, beyond the
  // end of the street.
  fox->x = e.cx - 0.9 * std::max(kStreetEnd, first_scroll);
  fox->y = 290;
  // The fox takes channel 30 and customers take 30 minus their index, so their sounds do not share
  // a channel.
  fields(*fox).sound_channel = 30;
  add_item(key("fox"), fox, layers["characters"].get());

  interface = new_interface(app);
  add_item(key("interface"), interface, layers["interface"].get());
  interface->town_ui();

  start_timer(key("start_loop"), 50, [weak = weak_self()] {
    auto t = weak.lock();
    // A frame listener that is already registered is kept, so the step cannot run twice per frame.
    if (!t || t->destroyed() || t->frame_listener_) return;
    t->frame_listener_ = t->app.rt.add_frame_listener([weak](double now) {
      if (auto town = weak.lock(); town && !town->destroyed()) town->town_frame_step(now);
    });
  });
  // Cleared only after place_customers has read them; clearing them earlier would give the
  // customer just served a bubble again.
  app.room_finished = false;
  app.room_quit = false;
}

void GameTown::place_scenery() {
  const auto e = screen_edges(app);
  auto& d = app.rt.display();
  auto& rnd = app.rt.random();
  auto add_element = [this](Element::Kind kind, const pf::NodePtr& node, int house_id = 0) {
    elements.push_back({kind, node, house_id});
    const size_t i = elements.size() - 1;
    // The listener captures the index, not a pointer to the element, because elements grows while
    // the scenery is built and may move its contents.
    node->add_touch_listener([weak = weak_self(), i](pf::TouchEvent& ev) {
      auto t = weak.lock();
      if (t && !t->destroyed()) t->element_touch(i, ev);
      return true;
    });
  };

  auto sky = d.new_image(layers["back"].get(), std::string(kScenery) + "sky_bg.png", e.width, 360);
  sky->x = e.cx, sky->y = e.cy;

  auto sun = add_group("sun_group", std::string("sun"));
  sun->x = e.cx + 110, sun->y = e.cy - 75;
  auto shine = d.new_image(sun.get(), std::string(kSun) + "sun_shine.png", 103, 97);
  shine->alpha = 0.5;
  shine->blendMode = pf::BlendMode::Add;
  auto sun1 = d.new_image(sun.get(), std::string(kSun) + "sun_1.png", 103, 97);
  auto sun2 = d.new_image(sun.get(), std::string(kSun) + "sun_2.png", 103, 97);
  sun2->xScale = sun2->yScale = 0.6;
  auto sun3 = d.new_image(sun.get(), std::string(kSun) + "sun_3.png", 37, 36);
  sun3->x = 2;
  // The two discs pulse in opposite phase: one shrinks from 1 to 0.6 while the other grows from
  // 0.6 to 1, then both return, 1500 ms each way.
  for (auto [img, to, back] : {std::tuple{sun1, 0.6, 1.0}, std::tuple{sun2, 1.0, 0.6}}) {
    BounceParams pulse;
    pulse.name = "pulse";
    pulse.times = {1500, 1500};
    pulse.scales = {to, back};
    pulse.loop = true;
    bounce(app, img, pulse);
  }
  add_element(Element::Sun, sun);

  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 6; ++i) {
      const auto& s = kClouds[i - 1];
      auto cloud = d.new_image(layers["clouds"].get(), std::string(kScenery) + "cloud_" + std::to_string(i) + ".png",
                               s.w, s.h);
      // Before the random shift the 18 clouds span -50 to 800 plus the left edge, about the range
      // in which town_frame_step wraps them. The row below is one of five, 30 points apart.
      cloud->x = 50.0 * i + 300.0 * j - 400 + e.left + double(rnd.range(-20, 20));
      cloud->y = ((3 * i + j - 3) % 5) * 30 + double(rnd.range(-10, 10));
      // Points per second, from 4.0 to 8.0.
      const double speed = double(rnd.range(40, 80)) / 10;
      cloud->xScale = double(rnd.range(85, 115)) / 100;
      if (rnd.range(1, 2) == 1) cloud->xScale = -cloud->xScale;
      cloud->yScale = double(rnd.range(85, 115)) / 100;
      clouds_.push_back({cloud, speed});
      add_element(Element::Cloud, cloud);
    }

  for (int i = 1; i <= 4; ++i) {
    const bool even = i % 2 == 0;
    stand(app, layers["mountains"].get(), std::string(kScenery) + (even ? "mountain_1.png" : "mountain_2.png"), kTile,
          even ? 330 : 211, kTile * (i - 1), 340);
  }
  tiles(app, layers["air_back"].get(), "air_back.png", 360, 4, true);
  tiles(app, layers["hills"].get(), "hills.png", 204, 4, false);

  auto tree_image = [](int kind) { return std::string(kScenery) + "tree_" + std::to_string(kind) + ".png"; };
  const std::pair<int, double> trees[] = {{2, 125},  {3, 370},  {1, 610},  {2, 695},  {3, 940}, {1, 1180},
                                          {2, 1265}, {3, 1510}, {1, 1750}, {2, 1860}, {3, 1980}};
  for (auto [kind, x] : trees) {
    const auto& s = kTrees[kind - 1];
    stand(app, layers["tree"].get(), tree_image(kind), s.w * 0.8, s.h * 0.8, x, 250);
  }
  const std::pair<int, double> bushes[] = {{1, 255},  {2, 440},  {1, 720},  {2, 1010},
                                           {1, 1180}, {2, 1580}, {1, 1900}, {2, 2100}};
  for (auto [kind, x] : bushes) {
    const auto& s = kBushes[kind - 1];
    stand(app, layers["bush"].get(), std::string(kScenery) + "bush_" + std::to_string(kind) + ".png", s.w, s.h, x, 265);
  }
  tiles(app, layers["air_middle"].get(), "air_middle.png", 170, 6, true);

  const std::pair<int, double> front_trees[] = {{1, 40}, {3, 710}, {2, 1080}, {1, 1610}, {2, 1970}, {3, 2345}, {1, 2475}};
  for (auto [kind, x] : front_trees) {
    const auto& s = kTrees[kind - 1];
    add_element(Element::Tree, stand(app, layers["tree_front"].get(), tree_image(kind), s.w, s.h, x, 252));
  }

  for (int pos = 1; pos <= 7; ++pos) {
    const int art = kHouseArt[pos - 1];
    const std::string base = std::string(kHouses) + "house_" + std::to_string(art);
    auto house = stand(app, layers["house"].get(), base + ".png", 270, 231, kHouseX[pos - 1], 253);
    const std::string mask_file = base + "_m.png";
    // A house whose mask does not load is still shown and still takes taps.
    if (auto mask = pf::load_mask(app.rt.display(), mask_file)) {
      // The "-hd" mask holds twice the pixels.
      const std::string file = app.rt.display().resolve_image(mask_file);
      const double mask_scale = file.size() > 7 && file.compare(file.size() - 7, 7, "-hd.png") == 0 ? 0.5 : 1;
      pf::set_mask(*house, mask);
      auto& use = *pf::look_of(*house).mask;
      use.x = kMaskX[art - 1], use.y = kMaskY[art - 1];
      use.scaleX = use.scaleY = mask_scale;
    }
    add_element(Element::House, house, pos);
  }

  for (double x : {395.0, 1030.0, 1715.0, 2300.0}) {
    auto lamp = d.new_group(layers["lamp_hydrant"].get());
    lamp->x = x, lamp->y = 258 - 124.0 / 2;
    // The insertion order is fixed: toggle_lamp fetches the lit picture as child 1 and the glow as
    // child 2.
    d.new_image(lamp.get(), std::string(kScenery) + "street_lamp.png", 31, 124);
    d.new_image(lamp.get(), std::string(kScenery) + "street_lamp_on.png", 31, 124)->alpha = 0;
    auto glow = d.new_image(lamp.get(), std::string(kScenery) + "street_lamp_glow.png", 60, 60);
    glow->alpha = 0, glow->y = -39;
    add_element(Element::Lamp, lamp);
  }
  for (double x : {345.0, 1355.0, 2455.0})
    add_element(Element::Hydrant, stand(app, layers["lamp_hydrant"].get(), std::string(kScenery) + "hydrant.png", 31, 36, x, 251));

  tiles(app, layers["air_front"].get(), "air_front_street.png", 204, 6, true);
  tiles(app, layers["road"].get(), "road.png", 104, 6, false);
}

void GameTown::place_customers(const std::optional<Costumer>& current) {
  if (!app.costumers) return;
  auto& rnd = app.rt.random();
  auto* layer = layers["characters"].get();
  const auto& list = *app.costumers;
  for (size_t k = 0; k < list.size(); ++k) {
    const Costumer& rec = list[k];
    // One customer is added per record, in list order, so index is the record's place counted from
    // 1, the same counting as app.current_costumer.
    const int index = int(k) + 1;
    Customer c;
    c.index = index;
    c.room_id = rec.room_id;
    c.house_id = rec.house_id;
    c.character = new_character(app, rec.name, 0.5);
    auto& ch = *c.character;
    ch.newSkin();
    for (const auto& s : rec.skins) ch.addSkin(s);
    ch.addSkin(rec.addon);
    ch.applySkin();
    ch.update(0);
    ch.setAnimation("idle", true);
    // Even indexes start at 1 to 2500 and odd ones at 5001 to 7500, which keeps neighbours from
    // starting their random animation together early in the app's run.
    c.last_anim_time = (index % 2) * 5000 + double(rnd.range(1, 2500));
    // House 2 gives 1.06 * 540 = 572.4. Customers scroll with factor 0.9 and houses with 0.85, so
    // the gap between them changes as the street moves. An id outside 1 to 7 leaves x untouched.
    if (rec.house_id >= 1 && rec.house_id <= 7) ch.x = 1.06 * kHouseX[rec.house_id - 1];
    ch.y = 260;
    fields(ch).sound_channel = 30 - index;
    add_item(Key{"character_" + std::to_string(index)}, c.character, layer);

    const bool is_current = current && current->room_id == rec.room_id && current->house_id == rec.house_id;
    // A customer whose room was finished or quit gets neither bubble nor touch listener, so choose
    // and the house lookup pass over it. Only a finished room also earns the delayed hello.
    const bool served = is_current && (app.room_finished || app.room_quit);
    if (is_current && app.room_finished)
      start_timer(key("ended_hello"), 1000, [weak = std::weak_ptr<Character>(c.character)] {
        if (auto h = weak.lock(); h && !h->destroyed()) h->setAnimation("hello");
      });
    if (!served) {
      c.bubble = new_bubble(app, 80, -130, rec.room_id, rec.minigames);
      ch.insert(c.bubble);
      items[Key{"bubble_" + std::to_string(index)}] = c.bubble;
      c.room = c.bubble->room;
      // Taken before the push_back at the end of the loop, so it is the index this customer is
      // about to get.
      const size_t i = customers.size();
      ch.add_touch_listener([weak = weak_self(), i](pf::TouchEvent& ev) {
        auto t = weak.lock();
        if (t && !t->destroyed()) t->customer_touch(i, ev);
        return true;
      });
      if (rnd.range(1, 2) == 1) {
        // The bubble is a child of the character and would be mirrored with it. The second flip
        // cancels that: -1 * -80 = 80, so the bubble stays on the right and reads normally.
        ch.xScale = -1;
        c.bubble->x = -80;
        c.bubble->xScale = -1;
      }
    }
    customers.push_back(std::move(c));
  }
}

bool GameTown::track(const pf::NodePtr& node, pf::TouchEvent& e) {
  auto& input = app.rt.input();
  if (e.phase == "began") {
    // Focus keeps the later phases coming to this node even when the finger slides off it.
    input.set_focus(node);
  } else if (e.phase == "moved" && std::abs(e.x - e.xStart) > kTapSlop && world_scroll) {
    // From here the scroll control receives the touch, so the node sees no end phase and a drag
    // does not count as a tap. A move of exactly 10 points is still a tap.
    world_scroll->takeFocus(e);
    return true;
  }
  return false;
}

void GameTown::customer_touch(size_t i, pf::TouchEvent& e) {
  if (i >= customers.size()) return;
  auto& c = customers[i];
  if (e.phase == "began" || e.phase == "moved") {
    track(c.character, e);
    return;
  }
  app.rt.input().release_focus(c.character.get());
  choose(i, "button_sound");
}

void GameTown::choose(size_t i, const std::string& sound) {
  auto& c = customers[i];
  if (!c.bubble) return;
  // Touch is switched off before the bounce, so a second tap cannot choose another customer while
  // the callback is pending.
  interface->disable_touch();
  play_effect(app, sound);
  auto b = light_press();
  b.name = "transition";
  b.flipped = c.bubble->xScale;
  b.callback = [weak = weak_self(), i] {
    auto t = weak.lock();
    if (!t || t->destroyed() || !t->app.costumers) return;
    const auto& c = t->customers[i];
    const auto& list = *t->app.costumers;
    for (size_t k = 0; k < list.size(); ++k)
      if (list[k].room_id == c.room_id) t->app.current_costumer = int(k) + 1;
    t->hello(c.room);
  };
  bounce(app, c.bubble, b);
}

void GameTown::element_touch(size_t i, pf::TouchEvent& e) {
  if (i >= elements.size()) return;
  auto node = elements[i].node;
  if (e.phase == "began" || e.phase == "moved") {
    track(node, e);
    return;
  }
  app.rt.input().release_focus(node.get());
  // A bounce already running is left alone: a new one would take the half-squashed scale as its
  // resting size and leave the node deformed.
  if (!fields(*node).transition.alive()) {
    BounceParams b;
    b.name = "transition";
    b.times = {100, 150, 125, 100, 75};
    b.scales_x.emplace();
    for (auto [x, y] : {std::pair{0.94, 1.06}, {1.06, 0.94}, {0.97, 1.03}, {1.03, 0.97}, {1.0, 1.0}}) {
      // Factors multiply the node's own scale, so mirrored and resized clouds keep their shape. A
      // cloud with xScale -0.9 goes to -0.846 first and ends at -0.9 after 550 ms.
      b.scales_x->push_back(x * node->xScale);
      b.scales.push_back(y * node->yScale);
    }
    b.end_scale_x = node->xScale, b.end_scale_y = node->yScale;
    bounce(app, node, b);
  }
  auto& el = elements[i];
  if (el.kind != Element::House) play_effect(app, "elements_touch");
  if (el.kind == Element::Lamp) toggle_lamp(el);
  if (el.kind != Element::House) return;
  const std::string bell = "doorbell_0" + std::to_string(app.rt.random().range(1, 5));
  if (app.costumers) {
    const auto& list = *app.costumers;
    for (size_t k = 0; k < list.size(); ++k) {
      // Only the first record of this house that is not done counts. If its customer has a bubble,
      // choose plays the bell itself and the return avoids a second ring; otherwise the bell rings
      // below and nothing opens.
      if (list[k].house_id != el.house_id || list[k].done) continue;
      for (size_t j = 0; j < customers.size(); ++j)
        if (customers[j].index == int(k) + 1 && customers[j].bubble) return choose(j, bell);
      break;
    }
  }
  play_effect(app, bell);
}

void GameTown::toggle_lamp(Element& lamp) {
  auto group = std::static_pointer_cast<pf::Group>(lamp.node);
  auto on = group->child(1), glow = group->child(2);
  if (!on || !glow) return;
  // Stops the endless pulses as well as a running fade; a pulse left alive would keep changing the
  // glow's alpha against the new fade.
  for (auto* n : {on.get(), glow.get()}) {
    auto& f = fields(*n);
    f.transition.cancel();
    for (auto& [name, t] : f.effect_tweens) t.cancel();
  }
  pf::TweenParams fade;
  fade.time = 200;
  const double to = lamp.lit ? 0 : 1;
  // Started before onComplete is set, so only the glow's tween carries the callback and the pulses
  // start once.
  fields(*on).transition = app.rt.tweens().to(on, {{"alpha", to}}, fade);
  if (!lamp.lit)
    fade.onComplete = [this_app = &app, weak = std::weak_ptr<pf::Node>(glow)] {
      auto g = weak.lock();
      if (!g || g->removed()) return;
      BounceParams pulse;
      pulse.name = "pulse";
      pulse.times = {750, 750};
      pulse.scales = {1.1, 1};
      pulse.loop = true;
      bounce(*this_app, g, pulse);
      BounceAlphaParams a;
      a.name = "pulse_alpha";
      a.times = {750, 750};
      a.values = {0.9, 1};
      a.loop = true;
      bounce_alpha(*this_app, g, a);
    };
  fields(*glow).transition = app.rt.tweens().to(glow, {{"alpha", to}}, fade);
  // Flipped at once rather than when the fade ends, so a quick second tap reverses the lamp.
  lamp.lit = !lamp.lit;
}

void GameTown::hello(const std::string& room_name) {
  interface->disable_touch();
  // From now on town_frame_step neither moves the layers or the fox nor starts random animations,
  // which would cut off the greeting.
  game_choosen = true;
  Customer* c = nullptr;
  for (auto& cu : customers)
    if (cu.index == app.current_costumer) c = &cu;
  if (c && fox) {
    auto& ch = *c->character;
    fox->xScale = fox->x > ch.x ? -1 : 1;
    // An xScale of 1 faces right. A customer looking away from the fox is turned, and its bubble
    // is flipped back as in place_customers.
    if ((ch.x > fox->x && ch.xScale == 1) || (ch.x < fox->x && ch.xScale == -1)) {
      ch.xScale = -ch.xScale;
      if (c->bubble) c->bubble->xScale = -c->bubble->xScale, c->bubble->x = -c->bubble->x;
    }
    start_timer(key("delay_fox_hello"), 500, [weak = std::weak_ptr<Character>(fox)] {
      auto f = weak.lock();
      if (!f || f->destroyed()) return;
      f->setAnimation("hello");
      f->addAnimation("idle", true);
    });
    ch.setAnimation("hello");
    ch.addAnimation("idle", true);
  }
  // Runs even when no customer matched, so the room opens without a greeting. The name is copied
  // because the caller's string may be gone by then.
  start_timer(key("open_game"), 2500, [weak = weak_self(), room_name] {
    auto t = weak.lock();
    if (!t || t->destroyed()) return;
    t->app.rt.scenes().go_to("game_" + room_name, t->app.effect_next, t->app.effect_time);
  });
}

void GameTown::town_frame_step(double t) {
  const auto e = screen_edges(app);
  // The first step has no predecessor and counts as one nominal frame.
  const double prev = prev_time_.value_or(t - kNominalFrame);
  const double elapsed = t - prev;
  // k is the number of nominal frames passed, capped at 3 so that the fox does not leap after a
  // stall. dt is in seconds and has no cap.
  const double dt = elapsed / 1000, k = std::min(3.0, elapsed / kNominalFrame);
  prev_time_ = t;
  const double s = scroll_position();
  // The point of the characters layer that lies at the screen centre: with cx 240 and offset -1000
  // it is 1140.
  const double target = e.cx - 0.9 * s;

  if (!game_choosen) {
    for (auto& [layer, factor] : layer_factors_) layer->x = s * factor;
    if (fox) {
      const double d = target - fox->x;
      const bool idle = fox->animation == std::optional<std::string>("idle");
      // An idle fox waits until he is more than 10 points off, but a walking one goes all the way.
      // Without this gap he would twitch at every small scroll.
      if (!idle || std::abs(d) > kTapSlop) {
        const double fox_width = fox->local_bounds().width();
        // Off screen he covers a fiftieth of the distance per nominal frame, 20 points at a
        // distance of 1000; in view he walks 1.4 points per frame and snaps to the target at the
        // end.
        if (std::abs(d) > e.width / 2 + fox_width) fox->x += d / 50 * k;
        else if (std::abs(d) > 1.4) fox->x += (d > 0 ? 1.4 : -1.4) * k;
        else fox->x = target;
        if (d > 0.1) fox->xScale = 1;
        else if (d < -0.1) fox->xScale = -1;
        // d is the distance before this step, so after the snap he still walks for one frame and
        // turns idle on the next. Comparing first avoids restarting the animation every frame.
        const std::string want = std::abs(d) > 0.001 ? "walk2" : "idle";
        if (fox->animation != std::optional<std::string>(want)) fox->setAnimation(want, true);
      }
    }
  }

  auto near = [&](Character& ch) { return std::abs(ch.x - target) < e.width / 2 + ch.local_bounds().width() / 2; };
  for (auto& c : customers) {
    auto& ch = *c.character;
    // Characters off screen are not animated. Their last_anim_time stands still, so an overdue
    // random animation starts as soon as they come into view.
    if (!near(ch)) continue;
    ch.update(dt);
    if (game_choosen || t - c.last_anim_time < 5000) continue;
    ch.setAnimation("random");
    ch.addAnimation("idle", true);
    // A time slightly in the future: the next random animation comes 5001 to 10000 ms from now.
    c.last_anim_time = t + double(app.rt.random().range(1, 5000));
  }
  if (fox && near(*fox)) fox->update(dt);

  for (auto& cloud : clouds_) {
    cloud.node->x += cloud.speed * dt;
    if (cloud.node->x < -100) cloud.node->x = 800;
    else if (cloud.node->x > 800) cloud.node->x = -100;
  }
}

void GameTown::on_destroy() {
  if (frame_listener_) app.rt.remove_frame_listener(frame_listener_);
  // Zero means no listener is registered.
  frame_listener_ = 0;
  app.log(kTag, "Destroy game town");
}

// --- Scene ---

void GameTownScene::destroy_game() {
  // Dropping the pointer would only release one reference, as the view may hold another, so the
  // town is destroyed explicitly first. Calling this without a town does nothing.
  if (town_) town_->destroy();
  town_.reset();
}

void GameTownScene::create() {
  if (app_.Particles) app_.Particles->start_auto_update(app_.rt);
  destroy_game();
  town_ = new_game_town(app_);
  view()->insert(town_);
  if (app_.utils) app_.utils->logScreen("game_town");
}

void GameTownScene::show(const std::string& phase) {
  if (phase != "did") return;
  // The block is set before notifications_init is called, so it is already in place when that
  // runs.
  if (app_.utils && app_.utils->rateDialog()) app_.notifications_init_blocked = true;
  if (push_notifications_ && services_.notifications_init) services_.notifications_init(app_);
}

void GameTownScene::hide(const std::string& phase) {
  if (phase == "will") {
    if (app_.Particles) app_.Particles->clear_earlier_scenes();
    destroy_game();
  } else if (phase == "did") {
    // Removing the scene once it is hidden makes the next visit go through create() again.
    app_.rt.scenes().remove("game_town");
  }
}

void GameTownScene::onBackButtonPressed() {
  app_.log(kTag, "back button pressed game_town");
  if (!town_ || !town_->interface) return;
  auto& i = *town_->interface;
  // One press does one thing: it closes the top popup, or acts as the home button when there was
  // none to close.
  if (!close_top_popup(i)) i.release_button(i, "button_home");
}

}  // namespace duster
