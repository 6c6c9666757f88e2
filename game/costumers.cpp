/*
 * Keeps the street filled with three customers and builds the picture bubble that hints at a
 * customer's mini-game. update_costumers() counts the present records into a Taken, drops those
 * already served, marks the one just visited and refills the list through new_costumer(). That
 * function draws at random but rejects what Taken holds, and adds its own picks to it, so
 * customers made in one build differ from each other as well as from the earlier ones. Room, house
 * and mini-game numbers start at 1.
 */
#include "game/costumers.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/core/random.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {
constexpr int kStreet = 3;   // customers on the street
constexpr int kHouses = 7;
constexpr int kRooms = 7;
constexpr int kBedroom = 7;  // the room with a single mini-game
constexpr int kSpeciesCap = 2;
// Draws that hit a taken house use up tries too; from try 51 on, any free house will do.
constexpr int kSpreadTries = 50;

// What the records counted in one build hold.
struct Taken {
  std::map<std::string, int> per_species;
  std::map<std::string, std::set<std::string>> names;  // skins and add-ons by species
  std::set<int> rooms, houses;

  void count(const Costumer& c) {
    ++per_species[c.name];
    auto& n = names[c.name];
    n.insert(c.skins.begin(), c.skins.end());
    n.insert(c.addon);
    rooms.insert(c.room_id);
    houses.insert(c.house_id);
  }
};

// Draws from `pick` until `fits` accepts the value.
template <class Pick, class Fits>
auto draw_until(Pick pick, Fits fits) {
  // There is no limit on the draws, so a caller must be sure that at least one value still fits.
  for (;;) {
    auto v = pick();
    if (fits(v)) return v;
  }
}

// The houses taken with h keep the street spread: they span at least 4
// positions and no two successive ones lie more than 3 apart.
bool spread_ok(const std::set<int>& taken, int h) {
  // For example, {2, 5} with 6 passes (span 4, gaps 3 and 1), {2, 5} with 3 fails on its span of
  // 3, and {1, 3} with 7 fails on the gap of 4.
  std::set<int> all = taken;
  all.insert(h);
  const int span = *all.rbegin() - *all.begin();
  int prev = *all.begin();
  for (int p : all) {
    if (p - prev > 3) return false;
    prev = p;
  }
  return span >= 4;
}

// The species comes first because the add-on and skins depend on it, and the room precedes its
// mini-games. `list_size` is the number of customers on the street before this one.
Costumer new_costumer(App& app, Taken& t, size_t list_size) {
  auto& rnd = app.rt.random();
  Costumer c;
  const auto& species = costumer_species();
  c.name = draw_until([&] { return species[size_t(rnd.range(0, int64_t(species.size()) - 1))]; },
                      [&](const std::string& s) { return t.per_species[s] < kSpeciesCap; });
  ++t.per_species[c.name];
  auto& used = t.names[c.name];
  const auto& addons = costumer_addons(c.name);
  c.addon = draw_until([&] { return addons[size_t(rnd.range(0, int64_t(addons.size()) - 1))]; },
                       [&](const std::string& a) { return !used.count(a); });
  used.insert(c.addon);

  c.room_id = draw_until([&] { return int(rnd.range(1, kRooms)); }, [&](int r) { return !t.rooms.count(r); });
  t.rooms.insert(c.room_id);

  auto& prev = app.prev_minigames[c.room_id];
  if (c.room_id == kBedroom) {
    c.minigames = {1};
  } else {
    // The room's last pair is barred from first place: after {1, 2} the first is 3 and the second
    // is 1 or 2. With only three mini-games, prev must never hold more than two.
    const int first = draw_until([&] { return int(rnd.range(1, 3)); }, [&](int m) { return !prev.count(m); });
    const int second = draw_until([&] { return int(rnd.range(1, 3)); }, [&](int m) { return m != first; });
    prev = {first, second};
    c.minigames = {first, second};
  }

  for (int tries = 1;; ++tries) {
    const int h = int(rnd.range(1, kHouses));
    if (t.houses.count(h)) continue;
    // The first two customers may take any free house; the spread is asked of the third. The
    // houses in `t` include those of customers dropped in this build.
    if (list_size < 2 || spread_ok(t.houses, h) || tries > kSpreadTries) {
      c.house_id = h;
      break;
    }
  }
  t.houses.insert(c.house_id);

  const std::string letter(1, c.name[0]);
  // Each prefix has three variants, such as "c1" to "c3" for a cow. The species cap leaves at most
  // one earlier record of the species here, so a free variant remains.
  for (const std::string& prefix : {letter, std::string("pupil_")}) {
    c.skins.push_back(draw_until([&] { return prefix + std::to_string(rnd.range(1, 3)); },
                                 [&](const std::string& s) { return !used.count(s); }));
    used.insert(c.skins.back());
  }
  return c;
}
}  // namespace

// Row 0 is an empty placeholder, so that a room id indexes the table directly.
const std::array<RoomDef, 8>& rooms_def() {
  static const std::array<RoomDef, 8> rooms = {{
      {},
      {"attic", {"trumpet", "telescope", "chest"}},
      {"bathroom", {"bathroom_sink", "toilet", "washing_machine"}},
      {"garage", {"electric_cabinet", "tires", "car"}},
      {"garden", {"bee_house", "hedgerow", "dog_house"}},
      {"kitchen", {"fridge", "dish", "table"}},
      {"livingroom", {"fireplace", "clock", "sofa"}},
      {"bedroom", {"bedroom"}},
  }};
  return rooms;
}

std::string room_scene(int room_id) {
  if (room_id < 1 || room_id > kRooms) return "";
  return "game_" + rooms_def()[size_t(room_id)].room;
}

const std::vector<std::string>& costumer_species() {
  static const std::vector<std::string> species = {"cow", "panda", "elephant"};
  return species;
}

// A species without a row gets an empty list, from which new_costumer() cannot draw, so each name
// in costumer_species() needs a row here.
const std::vector<std::string>& costumer_addons(const std::string& species) {
  static const std::map<std::string, std::vector<std::string>> addons = {
      {"cow", {"top_1", "top_2", "top_3", "top_4", "necklace_1", "necklace_2", "necklace_3"}},
      {"elephant", {"apron_1", "apron_2", "top_1", "top_2", "top_3", "shoes_1", "bowtie"}},
      {"panda", {"glasses_1", "glasses_2", "top_1", "top_2", "top_3"}}};
  static const std::vector<std::string> none;
  auto it = addons.find(species);
  return it == addons.end() ? none : it->second;
}

std::optional<Costumer> update_costumers(App& app) {
  std::optional<Costumer> current;
  auto& list = app.costumers;
  const int cur = app.current_costumer;
  // Copied before the erasures below, which shift the positions; a number outside the list leaves
  // it empty.
  if (list && cur >= 1 && size_t(cur) <= list->size()) current = (*list)[size_t(cur) - 1];
  if (!list) list.emplace();

  Taken t;
  // Walking backwards keeps the indexes still to visit valid after an erase. Served records are
  // counted before they go, so a replacement does not repeat their room, house or looks.
  for (size_t i = list->size(); i-- > 0;) {
    t.count((*list)[i]);
    if ((*list)[i].done) list->erase(list->begin() + std::ptrdiff_t(i));
  }
  if (app.last_room) t.rooms.insert(*app.last_room);

  // The record is found again by room and house, since its index may have changed. Marking it
  // before the loop above would erase it in this same build.
  if (current && (app.room_finished || app.room_quit)) {
    // The record stays on the street, served, until the next build.
    for (auto& c : *list)
      if (c.room_id == current->room_id && c.house_id == current->house_id) c.done = true;
    // `current` is a separate copy, so the caller sees the mark only if it is set here too.
    current->done = true;
    app.last_room = current->room_id;
  }
  while (list->size() < kStreet) list->push_back(new_costumer(app, t, list->size()));
  return current;
}

BubblePtr new_bubble(App& app, double x, double y, int room_id, const std::vector<int>& minigames) {
  auto b = std::make_shared<Bubble>(app);
  auto& d = app.rt.display();
  const std::string dir = "images/ui/bubbles/";
  b->items[key("shine")] = d.new_image(b.get(), dir + "bubble_shine.png", 104, 74);
  b->items[key("bubble")] = d.new_image(b.get(), dir + "bubble_bubble.png", 104, 74);
  const auto& rooms = rooms_def();
  if (room_id >= 1 && room_id <= kRooms && !minigames.empty()) {
    const auto& row = rooms[size_t(room_id)];
    // One of the customer's mini-games is hinted at, at random: in room 5, number 2 shows
    // "sign_dish.png". A number beyond the room's row leaves the bubble without a sign but still
    // sets its room.
    const int m = minigames[size_t(app.rt.random().range(0, int64_t(minigames.size()) - 1))];
    if (m >= 1 && size_t(m) <= row.minigames.size()) {
      auto sign = d.new_image(b.get(), dir + "sign_" + row.minigames[size_t(m) - 1] + ".png", 74, 54);
      sign->x = 3;
      b->items[key("sign")] = sign;
    }
    b->room = row.room;
  } else {
    app.log("GAME TOWN", "bubble for an unknown room " + std::to_string(room_id));
  }
  b->x = x, b->y = y;
  return b;
}

}  // namespace duster
