/*
 * Gives display nodes their own timers, tweens and sounds, and pauses or tears them down together
 * with the nodes. NodeFields, hung on node.extras, carries one main transition, one main timer and
 * a sound channel for plain nodes and Objects alike; an Object adds maps of keyed ones, plus its
 * items, groups and layers. pause() and destroy() walk those maps and go down into nested Objects.
 * Cancelling or destroying can run code that changes the same maps, so entries are taken out or
 * copied before they are acted on. A sound's channel number is shared between play_sound, the stop
 * and fade methods and the completion callback.
 */
#include "core/lib_object.h"

#include <vector>

#include "core/app.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "platform/data/json.h"
#include "platform/audio/audio.h"
#include "platform/display/display.h"
#include "platform/display/look.h"
#include "platform/display/on_frames.h"
#include "platform/display/sprite.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {
constexpr const char* kTag = "OBJECT";

// Copies the values so that a loop over them survives code that adds or erases entries meanwhile.
// Copied shared pointers also keep their nodes alive until the loop ends.
template <class Map>
std::vector<typename Map::mapped_type> values_of(const Map& m) {
  std::vector<typename Map::mapped_type> out;
  out.reserve(m.size());
  for (const auto& [k, v] : m) out.push_back(v);
  return out;
}
}  // namespace

pf::BlendMode blend_by_name(const std::string& name) {
  if (name == "add") return pf::BlendMode::Add;
  if (name == "multiply") return pf::BlendMode::Multiply;
  if (name == "screen") return pf::BlendMode::Screen;
  return pf::BlendMode::Normal;
}

// Module-style names become paths: "data.sheets.fox" gives "data/sheets/fox.json". Each dot is
// replaced, so the name must come without an extension.
std::string sheet_data_file(const std::string& sprite_data) {
  std::string f = sprite_data;
  for (auto& c : f)
    if (c == '.') c = '/';
  return f + ".json";
}

// Returns null when the sheet data cannot be loaded, before anything is put on the display.
// Without a parent the sprite lands on the stage. It is registered for frame updates but not
// started; add_image calls play().
std::shared_ptr<pf::Sprite> make_sprite(App& app, const std::string& image, const std::string& sprite_data,
                                        const std::string& sequence, pf::Group* parent) {
  auto& rt = app.rt;
  auto& d = rt.display();
  const std::string file = d.resource_dir() + "/" + sheet_data_file(sprite_data);
  auto data = pf::SheetData::load(file, rt.log());
  if (!data) {
    app.log(kTag, "missing sheet data " + sprite_data + " for " + image);
    return nullptr;
  }
  auto sheet = std::make_shared<pf::ImageSheet>(d.texture(image), image, *data);
  auto sprite = std::make_shared<pf::Sprite>(sheet, data->sequences, rt.clock(), rt.log());
  if (!sequence.empty()) sprite->setSequence(sequence);
  (parent ? parent : d.stage().get())->insert(sprite);
  pf::update_on_frames(rt, sprite);
  return sprite;
}

std::string key_text(const Key& k) {
  if (auto s = std::get_if<std::string>(&k)) return *s;
  if (auto n = std::get_if<int64_t>(&k)) return std::to_string(*n);
  return "node";
}

// Creates the fields on first use, replacing extras of another type. Code that only wants to look
// uses fields_if, which leaves the node untouched and may return null.
NodeFields& fields(pf::Node& node) {
  if (auto f = std::dynamic_pointer_cast<NodeFields>(node.extras)) return *f;
  auto f = std::make_shared<NodeFields>();
  node.extras = f;
  return *f;
}

NodeFields* fields_if(const pf::Node& node) { return dynamic_cast<NodeFields*>(node.extras.get()); }

// "transition" means the node's main handle, the one cancel_main_handles and pause() act on. Other
// names get an entry in effect_tweens, made empty on first request.
pf::TweenHandle& tween_field(pf::Node& node, const std::string& name) {
  auto& f = fields(node);
  return name == "transition" ? f.transition : f.effect_tweens[name];
}

void cancel_main_handles(pf::Node& node) {
  auto* f = fields_if(node);
  if (!f) return;
  f->transition.cancel();
  f->transition = {};
  f->timer.cancel();
  f->timer = {};
}

ObjectPtr Object::make(App& app, const ObjectParams& params) {
  // Tests whether both sizes were given, not their values. With one missing, or is_container
  // false, the object is 0 by 0 and does not clip.
  const bool container = params.is_container && params.width && params.height;
  return std::make_shared<Object>(app, container, container ? *params.width : 0, container ? *params.height : 0);
}

Object::Object(App& a, bool clip, double w, double h) : pf::Container(w, h), app(a) { clips = clip; }

Object::~Object() = default;

void Object::debug(const std::string& text) const { app.log(kTag, text); }

void Object::cancel_transition(std::optional<Key> key) {
  if (!key) {
    auto& t = f().transition;
    t.cancel();
    t = {};
    return;
  }
  auto it = transitions.find(*key);
  if (it == transitions.end()) return;
  // The handle leaves the map before it is cancelled, so code run by the cancel finds the key free
  // and can start a new transition under it. cancel_timer keeps the same order.
  auto handle = it->second;
  transitions.erase(it);
  handle.cancel();
}

void Object::cancel_timer(std::optional<Key> key) {
  if (!key) {
    auto& t = f().timer;
    t.cancel();
    t = {};
    return;
  }
  auto it = timers.find(*key);
  if (it == timers.end()) return;
  auto handle = it->second;
  timers.erase(it);
  handle.cancel();
}

// Starting under a key in use replaces the earlier timer. One that has fired leaves its handle in
// the map until the key is reused, cancelled or the object destroyed, so pause() can meet expired
// handles.
pf::TimerHandle& Object::start_timer(const Key& key, double ms, std::function<void()> fn) {
  cancel_timer(key);
  return timers[key] = app.rt.timers().after(ms, std::move(fn));
}

// The target may be another object; the tween still belongs to this one and is cancelled by its
// destroy().
pf::TweenHandle& Object::start_transition(const Key& key, const std::shared_ptr<pf::Tweenable>& target,
                                          pf::TweenProps props, pf::TweenParams params) {
  cancel_transition(key);
  return transitions[key] = app.rt.tweens().to(target, std::move(props), std::move(params));
}

std::optional<int> Object::play_sound(const std::string& name, SoundOptions options) {
  // The switch as any other truth value of the session: absent or false is
  // off, whatever else it holds is on.
  if (!pf::truthy(app.session, "sound") || !app.sounds) return std::nullopt;
  auto sound = app.sounds->loaded(name);
  if (!sound) return std::nullopt;
  // The caller's volume wins, then the sound's own default, then 1.
  const double volume = options.volume.value_or(app.sounds->def_volume(name).value_or(1.0));
  auto& audio = app.rt.audio();
  // A weak pointer, so a playing sound does not keep the object alive. Once the object is gone,
  // the caller's callback is skipped too.
  std::weak_ptr<Object> self = std::static_pointer_cast<Object>(shared_from_this());
  // The end of a play arrives later than its stop; it clears the channel
  // only while that play is still the object's sound, so a late end never
  // forgets a newer play (which may even have the same channel).
  const uint64_t play_id = ++sound_play_;
  pf::PlayOptions play;
  play.loops = options.loops;
  play.on_complete = [self, play_id, cb = std::move(options.callback)](int channel, bool) {
    auto obj = self.lock();
    if (!obj) return;
    obj->debug("playback finished on channel " + std::to_string(channel));
    obj->sound_fading = false;
    // cancel_sound sets this flag when it stops a fading sound. It covers one end only: that end
    // spends the flag and leaves the channel field alone.
    if (obj->dont_nil_channel) obj->dont_nil_channel = false;
    else if (obj->sound_play_ == play_id) obj->f().sound_channel = 0;
    if (cb) cb();
  };
  const int channel = audio.play(sound, std::move(play));
  std::string line = "play sound " + name + " on channel " + std::to_string(channel) + " at volume " +
                     pf::number_text(volume);
  // Channel 0 means the play did not start, and a 0 in sound_channel means no sound, so fade_sound
  // and cancel_sound then return at once.
  if (channel == 0) {
    debug("COULDNT " + line);
    f().sound_channel = 0;
    return std::nullopt;
  }
  f().sound_channel = channel;
  audio.set_volume(channel, volume);
  debug(line);
  return channel;
}

// The channel number stays in place during the fade, so cancel_sound can still cut it short; the
// completion callback clears it at the end.
void Object::fade_sound(double ms) {
  const int ch = f().sound_channel;
  if (ch <= 0) return;
  debug("fade sound on channel " + std::to_string(ch));
  app.rt.audio().fade_out(ch, ms);
  sound_fading = true;
}

void Object::cancel_sound() {
  const int ch = f().sound_channel;
  if (ch <= 0) return;
  debug("stop sound on channel " + std::to_string(ch));
  if (sound_fading) dont_nil_channel = true;
  app.rt.audio().stop(ch);
  f().sound_channel = 0;
}

namespace {
void stop_channel(App& app, pf::Node& n) {
  auto* f = fields_if(n);
  if (!f || f->sound_channel <= 0) return;
  app.rt.audio().stop(f->sound_channel);
  f->sound_channel = 0;
}

void remove_mask(pf::Node& n) {
  if (auto* look = pf::look_if(n); look && look->mask) pf::set_mask(n, nullptr);
}
}  // namespace

pf::NodePtr item(const Object& o, const std::string& name) {
  auto it = o.items.find(Key{name});
  return it == o.items.end() ? nullptr : it->second;
}

void Object::destroy_item(const Key& key) {
  auto it = items.find(key);
  if (it == items.end()) return;
  // This copy keeps the item alive through its own teardown, even if that removes the map entry.
  pf::NodePtr item = it->second;
  if (item) {
    cancel_main_handles(*item);
    // A bounce under the default name is stopped as the bounce's own stop
    // does: its tween (if any) cancelled and the scale back at 1.
    if (auto* f = fields_if(*item)) {
      auto b = f->effect_tweens.find("bounce");
      if (b != f->effect_tweens.end()) {
        b->second.cancel();
        f->effect_tweens.erase(b);
      }
    }
    item->xScale = item->yScale = 1;
    // A nested Object stops its own sound, drops its mask and leaves its parent inside destroy();
    // for other nodes those three steps are done here.
    if (auto nested = std::dynamic_pointer_cast<Object>(item)) {
      nested->destroy();
    } else {
      stop_channel(app, *item);
      remove_mask(*item);
      item->removeSelf();
    }
  }
  items.erase(key);  // the entry may already be gone if the item's destroy touched us
}

void Object::release_group(pf::Group& g) {
  cancel_main_handles(g);
  stop_channel(app, g);
  remove_mask(g);
  g.removeSelf();
}

void Object::destroy() {
  // Runs ahead of the destroyed check, so an override is called again on a repeated destroy() and
  // must cope with having already run.
  on_destroy();
  if (destroyed_) return;
  // Set before the teardown, so a destroy() reached from a callback below returns instead of
  // starting over.
  destroyed_ = true;
  // Keep ourselves alive to the end, whoever held the last reference.
  auto keep = shared_from_this();

  stop_channel(app, *this);
  cancel_main_handles(*this);
  for (auto& t : values_of(transitions)) t.cancel();
  transitions.clear();
  for (auto& t : values_of(timers)) t.cancel();
  timers.clear();
  remove_mask(*this);
  // destroy_item erases from `items`, so the loop runs over a copy of the keys.
  std::vector<Key> keys;
  for (const auto& [k, v] : items) keys.push_back(k);
  for (const auto& k : keys) destroy_item(k);
  items.clear();
  // Groups and layers go after the items, which may sit inside them and need their own handles and
  // sounds stopped first.
  for (auto& g : values_of(groups)) release_group(*g);
  groups.clear();
  for (auto& l : values_of(layers)) release_group(*l);
  layers.clear();
  sprites.clear();
  removeSelf();
  data = pf::Json::object();
  fields(*this).params = nullptr;
}

namespace {
// An item that can both pause and play: an animated sprite.
pf::Sprite* as_sprite(pf::Node& n) { return dynamic_cast<pf::Sprite*>(&n); }

void pause_handles(NodeFields* f, bool flag) {
  if (!f) return;
  if (flag) {
    f->transition.pause();
    f->timer.pause();
  } else {
    f->transition.resume();
    f->timer.resume();
  }
}
}  // namespace

void Object::pause(bool flag) {
  // Pauses do not nest: after two calls with true, a single call with false resumes.
  if (flag == is_paused) return;
  // is_paused changes only at the end, so an override of on_pause still sees the old state.
  on_pause(flag);
  auto& audio = app.rt.audio();
  const int ch = f().sound_channel;
  if (ch > 0) {
    // The sound may have ended or been paused already, so the channel's real state is checked
    // before it is touched.
    if (flag && audio.is_playing(ch)) audio.pause(ch);
    else if (!flag && audio.is_paused(ch)) audio.resume(ch);
  }
  pause_handles(&f(), flag);
  for (auto& t : values_of(transitions)) flag ? (void)t.pause() : (void)t.resume();
  for (const auto& [k, t] : timers) {
    // The copy refers to the same timer. A negative result from pause() marks one that has already
    // run out; it is logged and otherwise left alone.
    auto handle = t;
    if (!flag) {
      handle.resume();
    } else if (handle.pause() < 0) {
      debug("Waring timer expired " + key_text(k));
    }
  }
  for (auto& item : values_of(items)) {
    if (!item) continue;
    auto* f = fields_if(*item);
    // ignore_pause keeps a sprite's frames running or a nested Object untouched, but a sprite's
    // own transition and timer still follow the pause.
    const bool ignore = f && f->ignore_pause;
    if (auto* sprite = as_sprite(*item)) {
      if (!ignore) flag ? sprite->pause() : sprite->play();
      pause_handles(f, flag);
    } else if (auto nested = std::dynamic_pointer_cast<Object>(item)) {
      if (!ignore) nested->pause(flag);
    } else {
      pause_handles(f, flag);
    }
  }
  // Only the handles of the groups and layers themselves; the items inside them were dealt with
  // above.
  for (auto& g : values_of(groups)) pause_handles(fields_if(*g), flag);
  for (auto& l : values_of(layers)) pause_handles(fields_if(*l), flag);
  is_paused = flag;
}

// Layer names are unique within an object. An empty or repeated name returns null, whereas
// add_group hands back the group it already has.
pf::GroupPtr Object::add_layer(const std::string& name) {
  if (name.empty()) {
    debug("ERROR - add_layer: missing parameters");
    return nullptr;
  }
  if (layers.count(name)) {
    debug("ERROR - layer already exists: " + name);
    return nullptr;
  }
  auto layer = std::make_shared<pf::Group>();
  layer->name = name;
  insert(layer);
  layers[name] = layer;
  return layer;
}

pf::GroupPtr Object::add_group(const std::string& name, Parent parent) {
  if (name.empty()) {
    debug("ERROR - add_group: missing parameters");
    return nullptr;
  }
  auto* layer_name = std::get_if<std::string>(&parent);
  auto* parent_group = std::get_if<pf::Group*>(&parent);
  // An existing group is moved, not rebuilt, so its children stay. It goes to the named layer or
  // given group; a layer name not found here creates nothing and leaves the group where it was.
  if (auto it = groups.find(name); it != groups.end()) {
    debug("WARNING - group already exists: " + name);
    pf::GroupPtr g = it->second;
    if (layer_name) {
      if (auto l = layers.find(*layer_name); l != layers.end()) {
        l->second->insert(g);
        debug("WARNING - group reinserted to new parent: " + *layer_name);
      }
    } else if (parent_group && *parent_group) {
      (*parent_group)->insert(g);
      debug("WARNING - group reinserted to new parent: " + ((*parent_group)->name.empty() ? std::string("group") : (*parent_group)->name));
    }
    return g;
  }
  pf::Group* target = this;
  if (parent_group && *parent_group) {
    target = *parent_group;
  } else if (layer_name) {
    auto l = layers.find(*layer_name);
    // For a new group, unlike an existing one, a missing layer is made on the spot.
    if (l == layers.end()) {
      debug("WARNING - creating groups parent layer: " + *layer_name);
      target = add_layer(*layer_name).get();
    } else {
      target = l->second.get();
    }
  }
  auto g = std::make_shared<pf::Group>();
  g->name = name;
  target->insert(g);
  groups[name] = g;
  return g;
}

std::pair<pf::NodePtr, std::shared_ptr<pf::ImageSheet>> Object::add_image(const ImageDef& def, pf::Group* parent) {
  pf::NodePtr node;
  std::shared_ptr<pf::ImageSheet> sheet_out;
  if (!def.sprite_data.empty()) {
    auto sprite = make_sprite(app, def.image, def.sprite_data, def.sequence, parent);
    if (sprite && !def.no_autoplay) sprite->play();
    if (sprite) sheet_out = sprite->sheet();
    node = sprite;
  } else {
    node = app.rt.display().new_image(parent, def.image, def.width.value_or(0), def.height.value_or(0));
  }
  if (!node) return {nullptr, nullptr};
  node->anchorX = def.anchor_x;
  node->anchorY = def.anchor_y;
  node->x = def.x;
  node->y = def.y;
  node->rotation = def.rotation;
  node->alpha = def.alpha;
  if (def.visible) node->isVisible = *def.visible;
  // The axis value wins over the common scale, and 1 stands in for both: scale 2 with scale_y 0.5
  // gives 2 across and 0.5 down.
  node->xScale = def.scale_x.value_or(def.scale.value_or(1.0));
  node->yScale = def.scale_y.value_or(def.scale.value_or(1.0));
  if (!def.blend.empty()) node->blendMode = blend_by_name(def.blend);
  if (!def.tint.empty() && app.utils) {
    const auto c = app.utils->rgb2unit(def.tint);
    node->fill = pf::Color{float(c[0]), float(c[1]), float(c[2]), float(c[3])};
  }
  return {node, sheet_out};
}

void fade_out_and_destroy(Object& o, std::function<void(Object&)> last) {
  o.cancel_transition();
  std::weak_ptr<Object> weak = std::static_pointer_cast<Object>(o.shared_from_this());
  // The fade sits in the main transition, so cancelling that within the 200 ms also calls off the
  // destroy. The callback holds the object weakly and does nothing if it has gone by then.
  o.f().transition = o.app.rt.tweens().to(o.shared_from_this(), {{"alpha", 0}},
                                          {.time = 200, .easing = pf::easing::inSine, .onComplete = [weak, last] {
                                             auto self = weak.lock();
                                             if (!self) return;
                                             // `last` runs before destroy(), while items and data
                                             // are still there to read.
                                             if (last) last(*self);
                                             self->destroy();
                                           }});
}

// Returns true for the back key in each phase, so the caller can treat the release as handled too,
// but only "down" closes.
bool back_key_closes(App& app, const pf::KeyEvent& e, bool& enabled, const std::function<void()>& close) {
  if (!app.is_back_key(e)) return false;
  if (e.phase == "down") {
    // Written before close(), which may destroy whatever holds `enabled`.
    enabled = false;
    close();
  }
  return true;
}

}  // namespace duster
