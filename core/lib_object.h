#pragma once
// The composite display object that every screen, popup, counter, mini-game,
// tool, character and overlay is built from.
//
// An Object is a display group (or, when asked, a clipping container) with
// registries of what it owns: named children (`items`), layers, groups, image
// sheets, timers and tweens, and a `data` record. `destroy` releases all of
// it in one fixed order:
//   on_destroy, own sound, main tween and timer, named tweens, named timers,
//   mask, items (nested objects depth first, while this object's groups and
//   layers still stand), groups, layers, sheets, the node itself, data.
// A second destroy runs on_destroy again and releases nothing more, so hooks
// must be safe to run twice.
//
// Every display node can carry the open fields the text attaches to objects,
// items, groups and layers alike (main tween `transition`, main timer
// `timer`, `sound_channel`, the effect tweens held under a field name,
// `ignore_pause`): see NodeFields. A node's mask is the one in its look.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/display/node.h"
#include "platform/runtime/event_bus.h"
#include "platform/time/timers.h"
#include "platform/tween/tweens.h"

namespace pf {
class ImageSheet;
struct KeyEvent;
class Sprite;
}

namespace duster {

class App;
struct ShakeState;

// "add", "multiply", "screen"; anything else: normal.
pf::BlendMode blend_by_name(const std::string& name);
// The resource file of a sheet data name: "images.menu.logo" ->
// "images/menu/logo.json".
std::string sheet_data_file(const std::string& sprite_data);
// An animated sprite of `image` cut by the sheet data resource, updating on
// the runtime's frames, in `parent` (the stage when null); null with a
// debug line when the data is missing. Not started.
std::shared_ptr<pf::Sprite> make_sprite(App& app, const std::string& image, const std::string& sprite_data,
                                        const std::string& sequence = "", pf::Group* parent = nullptr);

// Registry key: a text, a number, or a display node (a mini-game keeps a
// dragged item's glide tween under the item itself).
using Key = std::variant<std::string, int64_t, const pf::Node*>;
inline Key key(const char* s) { return Key{std::string(s)}; }
std::string key_text(const Key& k);

// Open per-node state. Any node gets one on first use through fields().
struct NodeFields : pf::NodeExtras {
  pf::TweenHandle transition;  // main tween; effects named "transition" live here
  pf::TimerHandle timer;       // main timer
  int sound_channel = 0;       // 0: none
  bool ignore_pause = false;   // `pause` leaves the item alone
  // Tweens of effects kept under another field name ("bounce", "shake"...).
  std::map<std::string, pf::TweenHandle> effect_tweens;
  // Timers of effects kept under a field name ("shake_timer").
  std::map<std::string, pf::TimerHandle> effect_timers;
  // The parameter record a constructor keeps on its node.
  pf::Json params;
  // `shake_params` of add_shake_effect (the node then has start_shake).
  std::shared_ptr<ShakeState> shake;
};
// The node's fields, made on first use.
NodeFields& fields(pf::Node& node);
// The node's fields, or null when it never had any.
NodeFields* fields_if(const pf::Node& node);
// The tween field called `name` on the node: "transition" is the main tween.
pf::TweenHandle& tween_field(pf::Node& node, const std::string& name);
// Cancels and clears the node's main tween and main timer.
void cancel_main_handles(pf::Node& node);

struct ObjectParams {
  bool is_container = false;
  std::optional<double> width, height;
};

// `add_image` definition record.
struct ImageDef {
  std::string image;
  std::optional<double> width, height;
  std::string sprite_data;  // sheet data resource: an animated sprite
  std::string sequence;
  bool no_autoplay = false;
  double anchor_x = 0.5, anchor_y = 0.5;
  double x = 0, y = 0, rotation = 0, alpha = 1;
  std::optional<bool> visible;
  std::optional<double> scale, scale_x, scale_y;
  std::string blend;  // "add", "multiply", "screen", "normal"
  std::vector<double> tint;  // 0..255 components
};

struct SoundOptions {
  int loops = 0;
  std::optional<double> volume;
  std::function<void()> callback;
};

class Object : public pf::Container {
 public:
  // new_object: a clipping container only when asked with both sizes.
  static std::shared_ptr<Object> make(App& app, const ObjectParams& params = {});
  Object(App& app, bool clips, double w, double h);
  ~Object() override;

  const char* kind() const override { return "object"; }

  App& app;

  std::map<Key, pf::NodePtr> items;
  std::map<std::string, pf::GroupPtr> layers;
  std::map<std::string, pf::GroupPtr> groups;
  // Image sheets used by the children; forgotten on destroy.
  std::map<std::string, std::shared_ptr<pf::ImageSheet>> sprites;
  std::map<Key, pf::TimerHandle> timers;
  std::map<Key, pf::TweenHandle> transitions;
  pf::Json data = pf::Json::object();

  bool is_paused = false;
  bool sound_fading = false;
  bool dont_nil_channel = false;
  bool destroyed() const { return destroyed_; }

  // Hooks. on_destroy runs first in destroy (also on a second destroy).
  virtual void on_destroy() {}
  virtual void on_pause(bool flag) {}

  // This object's own open fields (transition, timer, sound_channel...).
  NodeFields& f() { return fields(*this); }

  // Cancels transitions[key] and forgets it; without a key, the main tween.
  void cancel_transition(std::optional<Key> key = std::nullopt);
  // The same for timers[key], or the main timer.
  void cancel_timer(std::optional<Key> key = std::nullopt);

  // Sound of the object itself (only while the session's sound switch is on).
  std::optional<int> play_sound(const std::string& name, SoundOptions options = {});
  void fade_sound(double ms = 1000);
  void cancel_sound();

  // Releases items[key] and forgets it; nothing when absent.
  void destroy_item(const Key& key);
  // Releases everything the object holds and takes it off the screen.
  virtual void destroy();
  void pause(bool flag);
  void set_scale(double s = 1) { xScale = yScale = s; }

  // A new layer on top of the object; null (with a debug line) without a
  // name or when the layer exists.
  pf::GroupPtr add_layer(const std::string& name);
  // A group in `parent` (a group, the name of a layer, or the object when
  // neither); an existing group of that name is moved there and returned.
  using Parent = std::variant<std::monostate, pf::Group*, std::string>;
  pf::GroupPtr add_group(const std::string& name, Parent parent = {});
  // An image, or an animated sprite when `sprite_data` is given; inserted
  // into `parent` when given. Returns the node and, for a sprite, its sheet.
  std::pair<pf::NodePtr, std::shared_ptr<pf::ImageSheet>> add_image(const ImageDef& def, pf::Group* parent = nullptr);

  // Inserts `node` into `parent` (the object by default) and records it
  // under `key`, so that destroy releases it.
  template <class T>
  std::shared_ptr<T> add_item(const Key& key, std::shared_ptr<T> node, pf::Group* parent = nullptr) {
    (parent ? parent : this)->insert(node);
    items[key] = node;
    return node;
  }

  // Timers and tweens owned by the object: stored under `key` after the
  // previous one under that key was cancelled.
  pf::TimerHandle& start_timer(const Key& key, double ms, std::function<void()> fn);
  pf::TweenHandle& start_transition(const Key& key, const std::shared_ptr<pf::Tweenable>& target,
                                    pf::TweenProps props, pf::TweenParams params);

 protected:
  void debug(const std::string& text) const;

 private:
  void release_group(pf::Group& g);
  bool destroyed_ = false;
  uint64_t sound_play_ = 0;  // counts plays of the object's own sound
};
using ObjectPtr = std::shared_ptr<Object>;

// The object's item of that name, or null.
pf::NodePtr item(const Object& o, const std::string& name);

// Fades `o` out over 200 ms, then calls `last` (when set) and destroys it:
// how an overlay closes.
void fade_out_and_destroy(Object& o, std::function<void(Object&)> last = {});

// An overlay's key listener: the back key belongs to the overlay (press and
// release), and its press turns the overlay's touches off and closes it.
// Other keys pass on.
bool back_key_closes(App& app, const pf::KeyEvent& e, bool& enabled, const std::function<void()>& close);

// new_object
inline ObjectPtr new_object(App& app, const ObjectParams& params = {}) { return Object::make(app, params); }

}  // namespace duster
