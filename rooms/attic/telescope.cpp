/*
 * Plays the telescope game in two stages: a towel wipes the dirty window, then the player joins
 * numbered stars into a constellation. The constructor picks the figure and its points, and build
 * sets up the hidden stars, the window with its stains and the towel. towel_touch works on the
 * lens doodle until lens_done removes it and shows the stars. From then on star_touch draws a line
 * for each new pair of neighbours, and after n - 1 lines it lights the whole figure and ends the
 * minigame.
 */
#include <cmath>
#include <set>

#include "core/app.h"
#include "core/geometry.h"
#include "core/sounds.h"
#include "game/lib_interface.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"
#include "rooms/attic/attic.h"

namespace duster {

namespace {

void play(App& app, const std::string& name) {
  if (app.sounds) app.sounds->play_sound(name);
}

// A stain's picture and its offset from the screen's centre. Some pictures appear in more than one
// row, so a stain is told apart by its row.
struct WindowStain {
  const char* image;
  double x, y;
};
const WindowStain kWindowStains[] = {
    {"telescope_window_stain_1.png", 162, 106}, {"telescope_window_stain_2.png", -173, 113},
    {"telescope_window_stain_2.png", -45, -119}, {"telescope_wndow_stain_3.png", -184, -130},
    {"telescope_wndow_stain_3.png", 88, 16},     {"telescope_wndow_stain_3.png", -93, 47},
    {"telescope_wndow_stain_4.png", -4, 98},     {"telescope_wndow_stain_4.png", -168, -15},
};

// Names the line between two neighbouring stars, whichever comes first: 2 and 3, or 3 and 2, both
// give line_2.5. It uses just the lower number, so it is meant for ids that differ by one.
std::string mean_name(int a, int b) {
  const int lo = std::min(a, b);
  return "line_" + std::to_string(lo) + ".5";
}

}  // namespace

// The order matters, since the constructor's fallback takes libra by its index, 3. The number is
// shift_y, which build adds to the height of the layer with the stars.
const std::vector<Constellation>& constellations() {
  static const std::vector<Constellation> kAll = {
      {"capricorn", 0}, {"crab", -2}, {"fishes", 0}, {"libra", 0}, {"scorpion", -5}};
  return kAll;
}

// A numbered star: its shine (the lit shine at alpha 0 until joined), the
// star and its number.
class Star : public Object {
 public:
  Star(App& app, int id) : Object(app, false, 0, 0), id(id) {}
  void build(const std::string& folder) {
    auto& d = app.rt.display();
    auto shine = add_group("shine", this);
    d.new_image(shine.get(), folder + "star_shine_1.png", 27, 32);
    // The lit shine sits in the same group as the plain one, so it pulses with it as soon as
    // star_touch raises its alpha.
    lit = d.new_image(shine.get(), folder + "star_shine_2.png", 27, 32);
    lit->alpha = 0;
    items[key("star")] = d.new_image(this, folder + "star_image.png", 27, 32);
    auto number = d.new_image(this, folder + "star_number_" + std::to_string(id) + ".png", 12, 14);
    number->y = 1;
    items[key("number")] = number;
    start_transition(key("shine"), shine, {{"alpha", 0.9}, {"xScale", 1.1}, {"yScale", 1.1}},
                     {.time = 2000, .easing = pf::easing::continuousLoop, .iterations = 0});
  }
  const int id;
  std::shared_ptr<pf::ImageNode> lit;
};

Telescope::Telescope(App& app, std::weak_ptr<Room> room, RoomModule m, const RoomGeometry& geometry,
                     std::optional<std::string> name)
    : MinigameScene(app), room_(std::move(room)), m_(std::move(m)) {
  const auto& all = constellations();
  // The draw is made even when a name is given; a name that matches no constellation therefore
  // leaves the random choice standing.
  constellation = all[static_cast<size_t>(app.rt.random().range(1, static_cast<int64_t>(all.size()))) - 1];
  for (const auto& c : all)
    if (name && c.name == *name) constellation = c;
  points = geometry.points("stars_" + constellation.name);
  // A figure needs two points or more: progress is divided by n - 1, which would be 0 for a single
  // star. The fallback has four stars, so three lines finish it.
  if (points.size() < 2) {
    // Without the geometry file the sky still has a figure to join.
    m_.debug_log("No star points for " + constellation.name + ": libra's instead");
    constellation = all[3];
    points = {{-4, 59}, {115, 9}, {-117, 11}, {-1, -98}};
  }
  n = static_cast<int>(points.size());
}

void Telescope::build() {
  const auto& e = m_.screen;
  const std::string folder = m_.folder + "telescope/";
  auto& d = app.rt.display();
  for (const char* l : {"back", "middle", "front"}) add_layer(l);
  auto bg = d.new_image(layers["back"].get(), folder + "bg_sky.png", 704, 360);
  bg->x = e.cx, bg->y = e.cy;
  items[key("bg")] = bg;

  auto& middle = *layers["middle"];
  middle.xScale = middle.yScale = 0.95;
  // Makes up for the scaling, which pulls the layer towards its origin. With a width of 480 and
  // the centre at 240, 240 * 0.95 + 480 / 40 is 240 again, so the figure stays centred.
  middle.x = e.width / 40;
  middle.y = e.height / 40 + constellation.shift_y;
  auto light = d.new_image(&middle, folder + "constellation_" + constellation.name + "_light.png", 383, 329);
  light->x = e.cx, light->y = e.cy;
  light->alpha = 0;
  items[key("stars_2")] = light;
  std::weak_ptr<Telescope> weak = std::static_pointer_cast<Telescope>(shared_from_this());
  for (int i = 1; i <= n; ++i) {
    auto star = std::make_shared<Star>(app, i);
    add_item(Key{"star_" + std::to_string(i)}, star, &middle);
    star->build(folder);
    star->x = e.cx + points[i - 1].x, star->y = e.cy + points[i - 1].y + 15;
    star->alpha = 0;
    std::weak_ptr<Star> ws = star;
    // The event's phase isn't looked at, so a finger dragged onto a star counts just like a tap.
    star->add_touch_listener([weak, ws](pf::TouchEvent&) {
      auto t = weak.lock();
      auto s = ws.lock();
      return !t || !s || t->destroyed() || t->star_touch(*s);
    });
    stars.push_back(star);
  }

  auto window = d.new_image(layers["front"].get(), folder + "bg_window.png", 704, 360);
  window->x = e.cx, window->y = e.cy;
  items[key("front")] = window;
  // Without the room there is no lens, and the code that uses it checks for null.
  if (auto r = room_.lock()) lens = add_item(key("doodle"), r->new_doodle(20), layers["front"].get());
  if (lens) {
    const int count = static_cast<int>(app.rt.random().range(3, 5));
    std::set<int> drawn;
    // Draws until there are enough different rows: with a count of 3, the draws 2, 7, 2, 4 skip
    // the second 2 and end with rows 2, 7 and 4. The count is at most 5 out of 8 rows, so enough
    // are always left.
    while (static_cast<int>(drawn.size()) < count) {
      const int row = static_cast<int>(app.rt.random().range(1, 8));
      if (!drawn.insert(row).second) continue;
      const auto& s = kWindowStains[row - 1];
      lens->add_image(folder, s.image, 124, 164, e.cx + s.x, e.cy + s.y, 0.8);
    }
  }

  towel = new_tool(app);
  auto img = d.new_image(towel.get(), "images/kitchen/fridge/towel.png", 104, 108);
  img->anchorX = 0.35, img->anchorY = 0.4;
  towel->x = e.right + 55, towel->y = e.cy;
  groups["towel"] = towel;
  add_item(key("towel"), towel, layers["front"].get());
  towel->add_touch_listener([weak](pf::TouchEvent& ev) {
    auto t = weak.lock();
    return t && !t->destroyed() && t->towel_touch(ev);
  });
  tools = {"towel"};
  // Puts next_tool off to a timer, because during build the room has not yet been given this scene
  // as the factory's result.
  start_timer(key("begin"), 0, [room = room_] {
    if (auto r = room.lock(); r && !r->destroyed()) r->next_tool();
  });
}

// Handles the towel through the room's tool methods and then wipes the lens at the finger itself,
// with no offset. A release wipes once more, after the tool has been let go.
bool Telescope::towel_touch(pf::TouchEvent& e) {
  auto& t = *towel;
  if (t.done) return false;
  auto room = room_.lock();
  if (!room) return true;
  // Keeps a reference of its own, since lens_done, the callback for letting go, resets lens while
  // this touch may still be using it.
  auto doodle = lens;
  if (e.phase == "began") {
    room->began(t, e);
  } else if (e.phase == "moved") {
    if (!t.isFocus) return true;
    room->moved(t, e);
  } else if (e.phase == "ended" || e.phase == "cancelled") {
    if (!t.isFocus) return true;
    room->let_go_of_wiper(*this, t, doodle.get(), [this] { lens_done(); });
  } else {
    return true;
  }
  if (!doodle) return true;
  // The towel wipes under the hand that holds it: held by any edge it still
  // reaches the stains at the window's edges.
  pf::TouchEvent at = e;
  at.target = towel.get();
  // The wipe is tested first, so it happens even while the sound is still playing. If no sound
  // could be started the handle becomes 0, and the next wipe tries again.
  if (doodle->touch(at) && !(towel_sound && app.rt.audio().is_playing(towel_sound)) && app.sounds)
    towel_sound = app.sounds->play_sound("window_wipe").value_or(0);
  return true;
}

// Switches from wiping to joining stars. The progress bar goes back to 0 because star_touch fills
// it anew, this time with lines.
void Telescope::lens_done() {
  const auto& e = m_.screen;
  auto room = room_.lock();
  towel->done = true;
  if (room) room->interface->bottom_progress_bar->set_progress(0);
  start_transition(key("towel_out"), towel, {{"x", e.left - 70}}, {.time = 500});
  if (lens) lens->remove();
  lens.reset();
  start_transition(key("window"), items[key("front")], {{"alpha", 0}}, {.time = 500});
  std::weak_ptr<Telescope> weak = std::static_pointer_cast<Telescope>(shared_from_this());
  for (auto& s : stars) {
    s->xScale = s->yScale = 0.001;
    // The stars appear one after another in the order of their numbers: star 3 starts after 300 ms
    // and is fully shown at 550 ms.
    pf::TweenParams p{.time = 250, .delay = 100.0 * s->id};
    p.onComplete = [weak] {
      if (auto t = weak.lock(); t && !t->destroyed()) play(t->app, "attic_star_show");
    };
    start_transition(Key{"star_show_" + std::to_string(s->id)}, s, {{"alpha", 1}, {"xScale", 1}, {"yScale", 1}}, p);
  }
}

// Joins this star to the one touched before it if their numbers are neighbours and they aren't
// joined yet. Lines can be made in either direction and from anywhere in the figure. A star that
// makes no line still becomes last_star: touching 1, 3, 2 draws nothing for 1 to 3, then joins 3
// and 2.
bool Telescope::star_touch(Star& star) {
  auto self = std::static_pointer_cast<Star>(star.shared_from_this());
  if (last_star && std::abs(last_star->id - star.id) == 1 && !groups.count(mean_name(last_star->id, star.id))) {
    last_star->lit->alpha = 1;
    star.lit->alpha = 1;
    ++lines;
    auto room = room_.lock();
    if (room) room->interface->bottom_progress_bar->set_progress(static_cast<double>(lines) / (n - 1));
    // Touch is switched off before the figure fades in, and the minigame ends when the fade is
    // complete, 500 ms later.
    if (lines == n - 1 && room) {
      room->interface->disable_touch();
      play(app, "star_connected");
      pf::TweenParams p{.time = 500};
      p.onComplete = [weak = room_] {
        if (auto r = weak.lock(); r && !r->destroyed()) r->end_minigame();
      };
      start_transition(key("stars_2"), items[key("stars_2")], {{"alpha", 1}}, p);
    }
    new_line(*last_star, star);
  }
  last_star = self;
  return true;
}

// Star numbers start at 1. Number 0 wraps to a huge index, so at() throws for it as it does for
// one past the end.
pf::NodePtr Telescope::star(int i) const { return stars.at(static_cast<size_t>(i - 1)); }

// Adds the line as a group under its mean_name, the name by which star_touch recognises a pair
// that is already joined.
void Telescope::new_line(Star& a, Star& b) {
  const std::string folder = m_.folder + "telescope/";
  auto& d = app.rt.display();
  const std::string name = mean_name(a.id, b.id);
  auto line = add_group(name, layers["middle"].get());
  line->name = name;
  const pf::Point pa{a.x, a.y}, pb{b.x, b.y};
  // The pictures are as wide as the stars are far apart and are centred on the midpoint. In the
  // fallback figure, stars 1 and 2 are 119 points apart across and 50 down, so the line is about
  // 129 long.
  line->x = (pa.x + pb.x) / 2, line->y = (pa.y + pb.y) / 2;
  line->rotation = angleBetweenPoints(pa, pb);
  const double len = lengthOf(pa, pb);
  auto glow = d.new_image(line.get(), folder + "starline_glow.png", len, 13);
  d.new_image(line.get(), folder + "starline_line.png", len, 13);
  start_transition(Key{"glow_" + name}, glow, {{"alpha", 0.9}, {"xScale", 1.1}, {"yScale", 1.1}},
                   {.time = 1500, .easing = pf::easing::continuousLoop, .iterations = 0});
  // The new line was added on top, so both stars are raised to cover its ends.
  layers["middle"]->toFront(&a);
  layers["middle"]->toFront(&b);
  play(app, "star_connect");
}

}  // namespace duster
