/*
 * Runs a room from the reveal of its stains to its win or lose popup. choose_minigames lays out
 * stains, touch areas and signs; a tap on a sign or area goes through open_area to open_minigame,
 * which fades the mini-game in. Inside it, drags pass through began, moved and ended, and a
 * completed tool leads to next_tool, which calls end_minigame after the last one. minigame_closed
 * then starts success once no work is left. create_base has to run first, since the rest uses its
 * layers and interface. Nodes are found by numbered names in items, and the sign's visibility is
 * the shared record of what is still to do.
 */
#include "game/lib_room.h"

#include <cmath>
#include <set>

#include "core/app.h"
#include "core/sounds.h"
#include "core/ui_effects.h"
#include "core/utils.h"
#include "game/end_game_popup.h"
#include "game/lib_interface.h"
#include "game/win_lose_popups.h"
#include "platform/anim/particles.h"
#include "platform/display/display.h"
#include "platform/display/look.h"
#include "platform/display/sprite.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/tween/easing.h"
#include "platform/widget/button.h"

namespace duster {

namespace {
constexpr const char* kTag = "GAME ROOM";
constexpr const char* kParticles = "images/particles/";

void play(App& app, const std::string& name) {
  if (app.sounds) app.sounds->play_sound(name);
}

// Builds the numbered names under which items and groups are stored: "sign_" with 2 gives
// "sign_2", and "stain_" with 2 and 5 gives "stain_2_5".
std::string indexed(const char* prefix, int i) { return prefix + std::to_string(i); }
std::string indexed(const char* prefix, int i, int j) { return indexed(prefix, i) + "_" + std::to_string(j); }

// The images and size that both room emitters share; their motion and fading are filled in by the
// callers.
pf::ParticleSettings sparkle_images() {
  pf::ParticleSettings s;
  for (int i = 1; i <= 3; ++i) s.images.push_back(std::string(kParticles) + "car_sparkle_" + std::to_string(i) + ".png");
  s.imageWidth = 16, s.imageHeight = 20;
  return s;
}
}  // namespace

pf::NodePtr Stage::tool_named(const std::string& tool) const {
  // Groups are searched first, so a group wins over an item of the same name.
  if (auto g = groups.find(tool); g != groups.end()) return g->second;
  return item(*this, tool);
}

const Costumer* current_costumer(const App& app) {
  const int i = app.current_costumer;
  // The number counts from 1. With three entries, 3 gives the element at index 2, while 0 and 4
  // give null.
  if (!app.costumers || i < 1 || i > static_cast<int>(app.costumers->size())) return nullptr;
  return &(*app.costumers)[i - 1];
}

Room::Room(App& app) : Stage(app) {}

std::weak_ptr<Room> Room::weak_room() { return std::static_pointer_cast<Room>(shared_from_this()); }

void Room::debug_line(const std::string& text) const { app.log(kTag, text); }

// A node that is itself a DragState keeps its own state; other nodes get a record in drags_ under
// their address.
DragState& Room::drag_state(pf::Node& node) {
  if (auto* own = dynamic_cast<DragState*>(&node)) return *own;
  // Forget the records of nodes that are gone, so an address used again
  // starts with a fresh record.
  for (auto it = drags_.begin(); it != drags_.end();)
    it = it->second.node.expired() ? drags_.erase(it) : std::next(it);
  auto& kept = drags_[&node];
  // A record that operator[] has just created has an empty weak pointer, which counts as expired,
  // so new records are filled here too.
  if (kept.node.expired()) kept = {node.shared_from_this(), {}};
  return kept.state;
}

void Room::create_base() {
  provide_room_popups(app);
  // Listed from bottom to top: a mini-game in "scenes" covers the signs and touch areas in
  // "front", and the interface stays above both.
  for (const char* name : {"back", "middle", "stains", "front", "scenes", "interface"}) add_layer(name);
  const auto e = screen_edges(app);
  // The backdrop has to be the first child of "scenes", because Interface::room_arrow fades child
  // 0 and takes a further child for a mini-game.
  auto white = app.rt.display().new_rect(layers["scenes"].get(), e.width, e.height);
  white->x = e.cx, white->y = e.cy;
  white->alpha = 0;
  white->add_touch_listener([](pf::TouchEvent&) { return true; });
  items[key("white")] = white;

  InterfaceParams p;
  p.scenes = layers["scenes"];
  // The interface is stored in the room's items, so a strong pointer to the room in its parameters
  // would keep both alive.
  p.minigame_close_callback = [weak = weak_room()](int id) {
    if (auto r = weak.lock(); r && !r->destroyed()) r->minigame_closed(id);
  };
  p.hide_coin_counter = true;
  interface = add_item(key("interface"), new_interface(app, std::move(p)), layers["interface"].get());
  interface->game_ui();
  // Called after the layers are made, because both emitters take one as their parent.
  init_end_particles();
  init_sparkle_particles();
}

void Room::set_thumb_mask(pf::Node& node, const std::string& path) {
  // The old mask goes first, so a failed load leaves the node without a mask instead of with the
  // previous one.
  pf::set_mask(node, nullptr);
  const bool hd = app.rt.display().image_suffix() == "-hd";
  auto mask = pf::load_mask(app.rt.display(), path + (hd ? "-hd.png" : ".png"));
  if (!mask) return;
  pf::set_mask(node, mask);
  // The "-hd" picture is drawn at half scale: 200 pixels then cover 100 points.
  if (hd) {
    node.set_property("maskScaleX", 0.5);
    node.set_property("maskScaleY", 0.5);
  }
  fields(node).params["original_scale"] = hd ? 0.5 : 1;
}

void Room::init_end_particles() {
  if (!app.Particles) return;
  auto& kit = *app.Particles;
  const auto e = screen_edges(app);
  auto s = sparkle_images();
  s.velocityStart = 130, s.velocityVariation = 120, s.directionVariation = 360, s.weight = 0;
  s.rotationStart = 180;
  s.scaleStart = 0.6, s.scaleVariation = 0.3, s.scaleInSpeed = 0.05, s.scaleMax = 3;
  s.fadeOutSpeed = -1.25, s.fadeOutDelay = 600, s.lifeTime = 2500;
  s.blendMode = pf::BlendMode::Add;
  kit.make_particle_type("end_P", s);
  pf::EmitterSettings es;
  es.x = e.cx, es.y = e.cy, es.rotation = 180, es.shape = pf::EmissionShape::Point, es.radius = 200;
  // The parent is this room's own layer, so the emitter is made for the room without the
  // has_emitter test that the interface's emitters use.
  es.parent = layers["interface"];
  if (auto em = kit.make_emitter("end_E", es)) {
    // Hides the emitter itself; end_minigame starts it by name.
    em->isVisible = false;
    items[key("end_E")] = em;
  }
  kit.attach("end_E", "end_P", 150, 300);
}

void Room::init_sparkle_particles() {
  if (!app.Particles) return;
  auto& kit = *app.Particles;
  const auto e = screen_edges(app);
  auto s = sparkle_images();
  s.alphaStart = 0.9, s.fadeInSpeed = 2, s.fadeOutSpeed = -1, s.fadeOutDelay = 150;
  s.scaleStart = 0.7, s.scaleVariation = 0.3, s.scaleInSpeed = 0.1, s.scaleMax = 1;
  s.rotationVariation = 360, s.rotationChange = 40, s.lifeTime = 1000;
  kit.make_particle_type("sparkle_P", s);
  pf::EmitterSettings es;
  // The centre is just a first position: minigame_closed moves the emitter to the touch area
  // before starting it.
  es.x = e.cx, es.y = e.cy, es.shape = pf::EmissionShape::Disc, es.radius = 75;
  es.parent = layers["front"];
  if (auto em = kit.make_emitter("sparkle_E", es)) {
    em->isVisible = false;
    items[key("sparkle_E")] = em;
  }
  kit.attach("sparkle_E", "sparkle_P", 75, 500);
}

// --- Stains, areas, signs and the reveal ---

void Room::make_stain(int i, int j, const StainDef& row, const std::string& folder) {
  // An object already stored under this key is kept, whether a stain made earlier or one the room
  // scene put there itself.
  if (items.count(Key{indexed("stain_", i, j)})) return;
  // The group has to exist by now: choose_minigames adds it before its first call. For a missing
  // name the lookup would create a null entry.
  auto group = groups[indexed("stains_", i)];
  auto& d = app.rt.display();
  auto img = std::make_shared<StainImage>();
  img->path = folder + row.image;
  img->set_size(row.width, row.height);
  img->texture = d.texture(img->path);
  group->insert(img);
  img->x = row.x, img->y = row.y;
  if (row.alpha) img->alpha = *row.alpha;
  fields(*img).params["id"] = j;
  items[Key{indexed("stain_", i, j)}] = img;
  if (row.fixed) {
    const auto& f = *row.fixed;
    auto fixed = d.new_image(group.get(), folder + f.image, f.width, f.height);
    fixed->x = f.x, fixed->y = f.y, fixed->alpha = f.alpha;
    items[Key{indexed("stain_fixed_", i, j)}] = fixed;
    // The link is weak, as items and the group own the repaired picture. end_minigame follows it
    // to show that picture in place of the stain.
    img->fixed = fixed;
  }
}

// List i, counted from 1, belongs to mini-game i and to areas[i - 1]. Rows with a repaired picture
// or marked `always` are made in either case. An active mini-game also gets randomly picked stains
// and, if it has an area, a touch rectangle, a sign and the explosion that reveals them.
void Room::choose_minigames(const std::vector<StainList>& lists, const std::vector<MinigameArea>& areas,
                            const std::string& folder) {
  areas_ = areas;
  // Mini-games 1 and 2 are active when there is no app.costumers. With it, the current entry
  // decides, and an index out of range leaves none active.
  std::set<int> active{1, 2};
  if (app.costumers) {
    active.clear();
    if (const auto* c = current_costumer(app)) active.insert(c->minigames.begin(), c->minigames.end());
  }
  const auto e = screen_edges(app);
  auto& rnd = app.rt.random();
  for (size_t li = 0; li < lists.size(); ++li) {
    const int i = static_cast<int>(li) + 1;
    const auto& list = lists[li];
    const bool on = active.count(i) > 0;
    auto group = add_group(indexed("stains_", i), list.group ? Parent{list.group.get()} : Parent{std::string("stains")});
    group->x = e.cx, group->y = e.cy;
    const int n = static_cast<int>(list.rows.size());
    std::vector<bool> made(n, false);
    for (int j = 1; j <= n; ++j) {
      const auto& row = list.rows[j - 1];
      if (!row.fixed && !row.always) continue;
      make_stain(i, j, row, folder);
      made[j - 1] = true;
      // An active mini-game shows the stain, an inactive one the repaired picture if the row has
      // one. end_minigame later makes the same swap.
      item(*this, indexed("stain_", i, j))->isVisible = on;
      if (auto f = item(*this, indexed("stain_fixed_", i, j))) f->isVisible = !on;
    }
    if (!on) continue;
    // The stains start transparent and are faded in by new_explosion. Inactive groups have left
    // the loop already and stay opaque, so their repaired pictures show.
    group->alpha = 0;
    if (n > 0) {
      // Picks about half of the rows or one more: 5 rows give a range of 3 to 4. The cap at n
      // matters for a single row, where the range is 1 to 2; asking for 2 would leave the loop
      // below without a free row to find.
      const int lo = static_cast<int>(std::ceil(n / 2.0)), hi = static_cast<int>(std::ceil(n / 2.0 + 1));
      const int count = std::min(static_cast<int>(rnd.range(lo, hi)), n);
      std::vector<bool> picked(n, false);
      for (int k = 0; k < count; ++k) {
        int j;
        do j = static_cast<int>(rnd.upto(n));
        while (picked[j - 1]);
        picked[j - 1] = true;
        // A pick may fall on a row made above. It still counts, so fewer new stains than count may
        // appear.
        if (!made[j - 1]) make_stain(i, j, list.rows[j - 1], folder);
      }
    }
    // A list without an area keeps its stains but gets no touch rectangle, sign or explosion.
    if (li >= areas.size()) continue;
    const auto& a = areas[li];
    auto rect = std::make_shared<MinigameTouchArea>(a.width, a.height);
    layers["front"]->insert(rect);
    rect->x = e.cx + a.x, rect->y = e.cy + a.y;
    rect->isVisible = false;
    // Set explicitly because the rectangle is not drawn but has to receive touches. end_minigame
    // switches it off.
    rect->isHitTestable = true;
    rect->name = a.name;
    rect->scene = a.scene;
    rect->id = i;
    // open_area and open_minigame read the id from these params, which works for a node of another
    // type too.
    fields(*rect).params = {{"name", a.name}, {"id", i}};
    std::weak_ptr<pf::Node> weak_rect = rect;
    rect->add_touch_listener([weak = weak_room()](pf::TouchEvent& ev) {
      auto r = weak.lock();
      return r && !r->destroyed() ? r->touch(ev) : true;
    });
    items[Key{indexed("touch_", i)}] = rect;
    auto sign = new_sign(e.cx + a.sign_x, e.cy + a.sign_y, a.sign_flip, [weak = weak_room(), weak_rect] {
      auto r = weak.lock();
      auto t = weak_rect.lock();
      if (!r || !t || r->destroyed()) return;
      // The sign's touch-down blocked touch; a sign hidden during its bounce
      // opens nothing, so the block is lifted here.
      if (!r->open_area(t)) {
        r->debug_line("Sign hidden during its bounce: nothing opens");
        r->interface->enable_touch();
      }
    });
    sign->alpha = 0;
    // Starts smaller than the 0.5 that new_sign sets; new_explosion later grows the sign back to
    // 0.5 and makes it opaque.
    sign->set_scale(0.1);
    sign->data = {{"name", a.name}, {"id", i}};
    add_item(Key{indexed("sign_", i)}, sign, layers["front"].get());
    new_explosion(a.explosion_x, a.explosion_y, i);
  }
}

ObjectPtr Room::new_sign(double sx, double sy, bool flip, std::function<void()> on_tap) {
  auto sign = new_object(app);
  auto& d = app.rt.display();
  for (const char* image : {"bubble_shine", "bubble_bubble"}) {
    auto img = d.new_image(sign.get(), std::string("images/ui/bubbles/") + image + ".png", 104, 74);
    if (flip) img->xScale = -1;
    sign->items[key(image)] = img;
  }
  auto mark = d.new_image(sign.get(), "images/ui/bubbles/sign_broken.png", 15, 51);
  // The bubble images are mirrored but the mark is not, so it stays readable and merely moves to
  // the other side.
  mark->x = flip ? -3 : 3;
  sign->items[key("sign")] = mark;
  sign->x = sx, sign->y = sy;
  sign->set_scale(0.5);
  // The listener belongs to the sign, so a strong pointer to the sign in it would keep the sign
  // alive for good.
  std::weak_ptr<Object> weak_sign = sign;
  sign->add_touch_listener([weak = weak_room(), weak_sign, on_tap](pf::TouchEvent& ev) {
    auto r = weak.lock();
    auto s = weak_sign.lock();
    // Other phases are swallowed as well, though the touch-down alone acts.
    if (!r || !s || r->destroyed() || ev.phase != "began") return true;
    play(r->app, "button_sound");
    // The block lasts through the bounce. After that open_minigame holds it until its fade ends,
    // or the tap callback lifts it when nothing opens.
    r->interface->disable_touch();
    BounceParams b;
    b.times = {75, 75, 75, 50, 50};
    // One factor serves both axes, because a flip sits on the inner images and not on the sign.
    // From 0.5 the steps are 0.55, 0.45, 0.525, 0.475 and 0.5.
    for (double v : {1.1, 0.9, 1.05, 0.95, 1.0}) b.scales.push_back(v * s->yScale);
    b.callback = on_tap;
    bounce(r->app, s, b);
    return true;
  });
  return sign;
}

// Chains the reveal of one mini-game: the burst grows, then the stains fade in while it plays, the
// burst fades out, the sign grows and its sound plays. Each step starts in the completion of the
// one before and finds its nodes by name again, since they may be gone by then.
void Room::new_explosion(double dx, double dy, int id) {
  const int k = ++explosion_count_;
  const auto e = screen_edges(app);
  auto front = layers["front"];
  pf::NodePtr boom = make_sprite(app, std::string(kParticles) + "boom.png", "images.particles.boom", "boom", front.get());
  // Without the sprite an empty group stands in, so the tweens that lead to the stains and the
  // sign still run.
  if (!boom) boom = app.rt.display().new_group(front.get());
  boom->x = e.cx + dx, boom->y = e.cy + dy;
  boom->alpha = 0;
  boom->xScale = boom->yScale = 0.1;
  const std::string name = indexed("explosion_", id);
  items[Key{name}] = boom;
  // The count staggers the bursts: the first waits 250 ms, the second 500 ms and the third 750 ms.
  pf::TweenParams burst{.time = 100, .delay = 250.0 * k};
  burst.onComplete = [weak = weak_room(), id, name] {
    auto r = weak.lock();
    if (!r || r->destroyed()) return;
    auto ex = item(*r, name);
    play(r->app, "show_work");
    if (auto s = std::dynamic_pointer_cast<pf::Sprite>(ex)) s->play();
    const std::string stains = indexed("stains_", id);
    if (auto g = r->groups.find(stains); g != r->groups.end())
      r->start_transition(Key{stains}, g->second, {{"alpha", 1}}, {.time = 450});
    if (!ex) return;
    pf::TweenParams gone{.time = 100, .delay = 350};
    gone.onComplete = [weak, id] {
      auto q = weak.lock();
      if (!q || q->destroyed()) return;
      const std::string sign_name = indexed("sign_", id);
      auto sign = item(*q, sign_name);
      if (!sign) return;
      pf::TweenParams show{.time = 250};
      show.onComplete = [weak, sign_name] {
        auto q2 = weak.lock();
        auto s = q2 ? item(*q2, sign_name) : nullptr;
        // A sign hidden while it was growing makes no sound.
        if (s && s->isVisible) play(q2->app, "bubble_speach");
      };
      q->start_transition(Key{sign_name}, sign, {{"alpha", 1}, {"xScale", 0.5}, {"yScale", 0.5}}, show);
    };
    r->start_transition(Key{name}, ex, {{"alpha", 0}, {"xScale", 1.2}, {"yScale", 1.2}}, gone);
  };
  start_transition(Key{name}, boom, {{"alpha", 1}, {"xScale", 1}, {"yScale", 1}}, burst);
}

// --- Opening a mini-game ---

bool Room::touch(pf::TouchEvent& e) {
  // Opens on the touch-down, without a bounce. The result is not needed, because no touch block
  // was set beforehand that would have to be lifted.
  if (e.phase != "began" || !e.target) return true;
  open_area(e.target->shared_from_this());
  return true;
}

bool Room::open_area(const pf::NodePtr& area) {
  auto* params = area ? fields_if(*area) : nullptr;
  if (!params || !params->params.contains("id")) return false;
  const int id = params->params["id"].get<int>();
  auto sign = item(*this, indexed("sign_", id));
  // end_minigame hides the sign, so this test also keeps a finished mini-game from being opened
  // again.
  if (!sign || !sign->isVisible) return false;
  selected_area_ = area;
  open_minigame();
  return true;
}

void Room::open_minigame() {
  auto area_node = selected_area_.lock();
  if (!area_node) return;
  const int id = fields(*area_node).params.value("id", 0);
  // Ids count from 1 and index areas_, so 0, the default for a node without an id, is refused
  // here.
  if (id < 1 || id > static_cast<int>(areas_.size())) return;
  const auto& area = areas_[id - 1];
  interface->disable_touch();
  const std::string key_name = "scene_" + area.name;
  auto scenes = layers["scenes"];
  // A mini-game is built on its first opening and kept under its area's name. Opening it again
  // after leaving shows the same object.
  auto game = std::dynamic_pointer_cast<MinigameScene>(item(*this, key_name));
  if (!game) {
    debug_line("New scene");
    // The rectangle's own constructor: a room scene may have replaced it.
    auto* rect = dynamic_cast<MinigameTouchArea*>(area_node.get());
    const auto& build = rect ? rect->scene : area.scene;
    // An empty constructor counts as a failure like a null result, and the touch block set above
    // is lifted again.
    game = build ? build() : nullptr;
    if (!game) {
      debug_line("No mini-game from the constructor of " + area.name);
      interface->enable_touch();
      return;
    }
    game->alpha = 0;
    game->id = id;
    game->name = area.name;
    add_item(Key{key_name}, game, scenes.get());
  } else {
    debug_line("Last scene");
  }
  // Interface::room_arrow takes the last child as the mini-game shown, so one opened again has to
  // move to the front.
  scenes->toFront(game.get());
  app.rt.bus().dispatch({{"name", "minigame_event"}, {"phase", "open"}, {"id", id}, {"time", 1000}});
  start_transition(key("scene_show"), game, {{"alpha", 1}}, {.time = 1000});
  pf::TweenParams white{.time = 1000};
  // The backdrop and the mini-game fade for the same 1000 ms, so touch returns when the mini-game
  // is due to reach the alpha of 1 that room_arrow tests for.
  white.onComplete = [weak = weak_room()] {
    if (auto r = weak.lock(); r && !r->destroyed()) r->interface->enable_touch();
  };
  start_transition(key("white_show"), item(*this, "white"), {{"alpha", 1}}, white);
  // Just the picture changes: a tap still runs room_arrow, which now finds a mini-game to leave.
  if (auto arrow = std::dynamic_pointer_cast<pf::ImageButton>(item(*interface, "button_arrow"))) {
    const std::string path = "images/ui/buttons_counter/button_close.png";
    for (const auto& img : {arrow->default_image(), arrow->over_image()}) {
      img->path = path;
      img->texture = app.rt.display().texture(path);
    }
  }
  scene = game;
}

int Room::minigame_id(const pf::Node& minigame) const {
  auto* s = dynamic_cast<const Stage*>(&minigame);
  // 0 stands for no mini-game, as ids start at 1.
  return s ? s->id : 0;
}

// --- Drags ---

void Room::began(pf::Node& node, const pf::TouchEvent& e, const BeganOptions& o) {
  auto s = stage();
  auto self = node.shared_from_this();
  auto& tool = drag_state(node);
  app.rt.input().set_focus(self);
  tool.isFocus = true;
  active_tool_ = self;
  // The node's address is the key of its timer and transition. ended uses the same key for the
  // slide home, so grabbing a tool on its way back stops that slide here.
  const Key under{static_cast<const pf::Node*>(&node)};
  if (s) s->cancel_transition(under);
  // Recorded on the first grab alone. A tool caught while sliding back would otherwise take a
  // point on the way as its home.
  if (!tool.original_x) tool.original_x = node.x, tool.original_y = node.y, tool.original_rotation = node.rotation;
  if (!o.dont_rotate) node.rotation = 0;
  // Keeps the distance between finger and node so that the tool does not jump. A node at 100
  // touched at 90 gives 10, and moved adds that to the finger's position.
  tool.x_start = node.x - e.x, tool.y_start = node.y - e.y;
  tool.last_x = e.x, tool.last_y = e.y;
  if (!s || !(o.offset || o.offset_x.kind != OffsetAxis::Unset || o.offset_y.kind != OffsetAxis::Unset)) return;
  // The timer takes ox off x_start in equal parts, which lets the tool glide to the finger minus
  // the offset. With x_start 30 and an offset of 20 points, ox is 50. If that is the larger
  // distance, 5 + 2 = 7 steps follow, and x_start ends at -20.
  double ox = tool.x_start + (o.offset_x.kind == OffsetAxis::Points ? o.offset_x.points : 0);
  double oy = tool.y_start + (o.offset_y.kind == OffsetAxis::Points ? o.offset_y.points : 0);
  const int steps = static_cast<int>(std::ceil(std::max(std::abs(ox), std::abs(oy)) / 10)) + 2;
  // An axis set to No keeps its distance from the finger. It is cleared after the steps are
  // counted, so its distance still influences their number.
  if (o.offset_x.kind == OffsetAxis::No) ox = 0;
  if (o.offset_y.kind == OffsetAxis::No) oy = 0;
  s->cancel_timer(under);
  std::weak_ptr<pf::Node> weak = self;
  std::weak_ptr<Room> weak_r = weak_room();
  s->timers[under] = app.rt.timers().every(5, steps, [weak, weak_r, ox, oy, steps](int) {
    auto t = weak.lock();
    auto r = weak_r.lock();
    if (!t || !r || t->removed()) return;
    auto& st = r->drag_state(*t);
    // The stored offset is changed, not just the position, so moved continues from the same value
    // between two ticks. last_x and last_y place the tool while the finger rests.
    st.x_start -= ox / steps, st.y_start -= oy / steps;
    t->x = st.last_x + st.x_start, t->y = st.last_y + st.y_start;
  });
}

void Room::moved(pf::Node& node, const pf::TouchEvent& e) {
  auto& tool = drag_state(node);
  node.x = e.x + tool.x_start, node.y = e.y + tool.y_start;
  tool.last_x = e.x, tool.last_y = e.y;
}

// Works like ended with three differences: the timer and transition belong to the owner passed in,
// completion is read from the doodle, and `wiped` decides what follows. Without a doodle the tool
// counts as unfinished and goes home.
void Room::let_go_of_wiper(Object& owner, Tool& t, const Doodle* doodle, const std::function<void()>& wiped) {
  app.rt.input().release_focus(&t);
  t.isFocus = false;
  clear_active_tool();
  const Key under{static_cast<const pf::Node*>(&t)};
  owner.cancel_timer(under);
  owner.cancel_transition(under);
  if (!doodle || doodle->progress < 1) {
    // A tool that was not grabbed before has no recorded home and stays where it is.
    owner.start_transition(under, t.shared_from_this(),
                           {{"x", t.original_x.value_or(t.x)}, {"y", t.original_y.value_or(t.y)}, {"rotation", 0}},
                           {.time = 500});
  } else {
    wiped();
  }
}

void Room::ended(pf::Node& node, const pf::TouchEvent&) {
  auto& tool = drag_state(node);
  app.rt.input().release_focus(&node);
  tool.isFocus = false;
  active_tool_.reset();
  if (tool.progress < tool.progress_needed) {
    if (auto s = stage()) {
      const Key under{static_cast<const pf::Node*>(&node)};
      // The glide started by began also writes x and y, so it is stopped before the slide home.
      s->cancel_timer(under);
      s->start_transition(under, node.shared_from_this(),
                          {{"x", tool.original_x.value_or(node.x)}, {"y", tool.original_y.value_or(node.y)}, {"rotation", 0}},
                          {.time = 500});
    }
    return;
  }
  // A tool that is already done (sliding out) may be grabbed again: only its
  // first completion moves the sequence on.
  if (tool.done) return;
  tool.done = true;
  next_tool();
}

// The suffix gives the entrance and exit slides keys of their own, such as "_in" and "_out" after
// the tool's name.
void Room::slide(Stage& s, const std::string& tool_name, const pf::NodePtr& tool, double to_x, const char* suffix) {
  s.start_transition(Key{tool_name + suffix}, tool, {{"x", to_x}}, {.time = 500});
}

void Room::next_tool() {
  auto s = stage();
  if (!s) return;
  const auto e = screen_edges(app);
  // The position counts from 1, and 0 means that no tool is out yet, so the first call has nothing
  // to slide away. With three tools, the call after the third moves on to 4, finds no name and
  // ends the mini-game.
  if (!s->curr_tool) s->curr_tool = 0;
  auto name_at = [&](int i) -> const std::string* {
    return i >= 1 && i <= static_cast<int>(s->tools.size()) ? &s->tools[i - 1] : nullptr;
  };
  if (const auto* prev = name_at(*s->curr_tool)) {
    debug_line("Prev tool: " + *prev);
    s->cancel_transition(Key{*prev});
    interface->bottom_progress_bar->set_progress(0);
    if (auto t = s->tool_named(*prev)) slide(*s, *prev, t, e.left - 70, "_out");
  }
  s->curr_tool = *s->curr_tool + 1;
  if (const auto* next = name_at(*s->curr_tool)) {
    debug_line("Next tool: " + *next);
    if (auto t = s->tool_named(*next)) {
      slide(*s, *next, t, e.right - 55, "_in");
      t->rotation = 3;
      pf::TweenParams rock{.time = 1000, .easing = pf::easing::continuousLoop, .iterations = 0};
      // The tool rocks between 3 and -3 degrees under its address as key, which is the key began
      // cancels when it is grabbed.
      s->start_transition(Key{static_cast<const pf::Node*>(t.get())}, t, {{"rotation", -3}}, rock);
      play(app, "next_tool_in");
    }
    return;
  }
  end_minigame(s->id);
}

// --- Ending, closing, winning ---

void Room::end_minigame(std::optional<int> mid) {
  auto s = stage();
  // An id passed in wins over that of the current mini-game; without either it is 0.
  const int id = mid ? *mid : (s ? s->id : 0);
  debug_line("Ending " + std::to_string(id));
  if (s) s->done = true;
  // on_room_exit reads this count to choose between winning and losing.
  num_finished_minigames = num_finished_minigames.value_or(0) + 1;
  if (app.utils) app.utils->logEvent("finish_minigame", s ? s->name : std::string());
  interface->disable_touch();
  interface->bottom_progress_bar->set_progress(0);
  for (int j = 1; j <= 10; ++j) {
    auto stain = item(*this, indexed("stain_", id, j));
    // Rows that were not made have no item, so gaps in the numbers are normal.
    if (!stain) continue;
    stain->isVisible = false;
    // A room scene's own object under a stain's key has no repaired look.
    if (auto* made = dynamic_cast<StainImage*>(stain.get()))
      if (auto f = made->fixed.lock()) f->isVisible = true;
  }
  // The hidden sign marks the mini-game as done for open_area, minigame_closed and check_finished.
  if (auto sign = item(*this, indexed("sign_", id))) sign->isVisible = false;
  if (auto t = item(*this, indexed("touch_", id))) t->isHitTestable = false;
  // The repaired room shows for half a second before the popup, with touch blocked from above.
  start_timer(key("end_minigame"), 500, [weak = weak_room(), id] {
    auto r = weak.lock();
    if (!r || r->destroyed()) return;
    play(r->app, "sussess_white_sparkle");
    if (r->app.Particles) r->app.Particles->start_emitter("end_E");
    new_end_game_popup(*r->interface, id);
  });
}

void Room::close_exit_confirmation() {
  // Another kind of popup stored as "dialog" fails the cast and stays open.
  auto popup = interface ? std::dynamic_pointer_cast<ExitPopup>(item(*interface, "dialog")) : nullptr;
  if (!popup) return;
  // The answer closes it, as a tap on the backdrop would.
  if (popup->callback)
    popup->callback(false);
  else
    close_popup(*interface);
}

void Room::minigame_closed(int id) {
  debug_line("Closing " + std::to_string(id));
  if (auto t = item(*this, indexed("touch_", id)); t && app.Particles) {
    // The sparkle is moved to the area of the mini-game just closed before the emitter starts.
    if (auto em = app.Particles->emitter("sparkle_E")) em->x = t->x, em->y = t->y;
    play(app, "sussess_white_sparkle_01");
    app.Particles->start_emitter("sparkle_E");
  }
  // A visible sign means a mini-game still to do. An inactive one has no sign and so does not hold
  // the room up.
  for (int i = 1; i <= 3; ++i)
    if (auto sign = item(*this, indexed("sign_", i)); sign && sign->isVisible) return;
  if (check_finished()) success();
}

bool Room::check_finished() {
  // A "doodle" entry counts as unfinished whatever its progress, so it has to leave items before
  // the room can finish.
  if (items.count(key("doodle")) || doodle_not_finished) return false;
  for (int i = 1; i <= 3; ++i)
    if (auto sign = item(*this, indexed("sign_", i)); sign && sign->isVisible) return false;
  return true;
}

bool Room::success() {
  // Once per room: a second call (the arrow during the close fade, then the
  // close callback) would give a second win popup and count the customer twice.
  if (win_started_) return true;
  win_started_ = true;
  scene.reset();
  // The flag makes guards_pass refuse buttons during the wait even if another callback lifts the
  // touch block. It is cleared after the win popup is made, so that the popup's own buttons can
  // act.
  interface->win_in_progress = true;
  interface->disable_touch();
  start_timer(key("win_popup"), 1000, [weak = weak_room()] {
    auto r = weak.lock();
    if (!r || r->destroyed()) return;
    new_win_popup(*r->interface);
    r->interface->win_in_progress = false;
  });
  return true;
}

void Room::on_room_exit() {
  // One finished mini-game is enough for the win; an unset count is taken as 0 and leads to the
  // lose popup.
  if (num_finished_minigames.value_or(0) > 0) {
    success();
    app.room_finished = true;
  } else {
    new_lose_popup(*interface);
    app.room_quit = true;
  }
}

// Uses the interface's progress bar, so create_base must have run before.
DoodlePtr Room::new_doodle(double r) { return duster::new_doodle(app, r, interface->bottom_progress_bar); }

}  // namespace duster
