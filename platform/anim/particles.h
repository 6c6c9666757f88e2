#pragma once
// The particle kit: named particle types, named emitters that live in the
// display tree, and the particles they emit, drawn as ImageNodes.
//
// Units (see docs/formats/particles.md):
// - times, lifetimes and delays in ms; rates in particles per second;
// - speeds in points per second, speed change in points per second per second;
// - weight: a pull along the drawing group's +y of weight x 1000 points/s^2
//   (negative weight rises);
// - directions in degrees clockwise from straight up (0 up, 90 right, 180
//   down, 270 left): an emitter's rotation is the display rotation of its
//   up; rotation change in degrees per second;
// - scale and alpha speeds (scale-in/out, fade-in/out) per second;
// - every "variation" adds a random part in [0, variation) to its start
//   value, except the direction variation, the full width of a spread
//   centred on the emitter's direction.
// Particles move in the coordinates of the group they are drawn in. Every
// random draw comes from the Random given to the kit, so a seed gives the
// same particles every time.
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/image_maker.h"
#include "platform/core/ids.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/display/node.h"

namespace pf {

class Runtime;

// Everything a particle type says about its particles. A particle takes
// these values when it is born; changes reach the particles born after them.
struct ParticleSettings {
  std::vector<std::string> images;  // one is drawn at random per particle
  double imageWidth = 16, imageHeight = 16;
  double lifeTime = 1000;  // ms, > 0
  double velocityStart = 0, velocityVariation = 0, velocityChange = 0;
  double directionVariation = 0;  // full width of the spread, degrees
  double weight = 0;
  double rotationStart = 0, rotationVariation = 0, rotationChange = 0;
  // Turn the image along its motion: its top points where it goes.
  bool faceMotion = false;
  // Scale grows (or shrinks, when negative) at scaleInSpeed, never past
  // scaleMax; from scaleOutDelay on it shrinks at |scaleOutSpeed| when that
  // is not 0, and the particle ends when it reaches 0.
  double scaleStart = 1, scaleVariation = 0;
  double scaleMax = std::numeric_limits<double>::infinity();
  double scaleInSpeed = 0, scaleOutSpeed = 0, scaleOutDelay = 0;
  // Alpha rises at fadeInSpeed up to alphaMax; from fadeOutDelay on it falls
  // at |fadeOutSpeed| when that is not 0, and the particle ends at 0.
  double alphaStart = 1, alphaVariation = 0, alphaMax = 1;
  double fadeInSpeed = 0, fadeOutSpeed = 0, fadeOutDelay = 0;
  BlendMode blendMode = BlendMode::Normal;
  Color tint{1, 1, 1, 1};
  bool killOutsideScreen = false;  // ends once wholly outside the screen
  bool touchable = false;          // a touched particle hides, the touch is swallowed
  // Where the particles are drawn; empty: the emitter's parent group (or the
  // kit's default group when the emitter has none).
  std::weak_ptr<Group> drawGroup;
  // Content rectangle outside which the particles are not shown: they are
  // drawn into a clipping container of that area inside the drawing group
  // (axis aligned; a turned drawing group clips to the area's bounding box).
  std::optional<Bounds> drawArea;
};

// Where an emitter places new particles, in its own coordinates.
enum class EmissionShape {
  Point = 0,  // at the emitter
  Line = 1,   // on a segment `radius` long across the emitter's direction
              // (an unturned emitter: a horizontal segment)
  Circle = 2, // on a circle of `radius`
  Disc = 3,   // anywhere within `radius`
};

// What the kit reports when a particle ends (its life ran out, it faded or
// shrank to nothing, or it left the screen). x, y are in the coordinates of
// the group the particle was drawn in.
struct ParticleEnd {
  std::string emitter;
  double x = 0, y = 0;
};
using ParticleListener = std::function<void(const ParticleEnd&)>;

struct EmitterSettings {
  double x = 0, y = 0;
  double rotation = 0;  // the direction particles leave in (0: up)
  EmissionShape shape = EmissionShape::Point;
  double radius = 0;
  bool looping = false;  // repeat the emission cycle while running
  // The group the emitter is inserted into (it moves and turns with it).
  GroupPtr parent;
};

class ParticleKit;

namespace detail {
// What an emitter shares with its particles: its name and its listener, so
// that ends are reported by name even after the emitter is gone (a deleted
// emitter's listener is dropped).
struct EmitterLink {
  std::string name;
  ParticleListener listener;
  unsigned scene = 0;  // the kit's scene count when the emitter was made or last claimed
};
}  // namespace detail

// An emitter is a display node: insert it into a group to carry it along,
// tween its x, y and rotation. It draws nothing itself.
class ParticleEmitter : public Node {
 public:
  // Invisible, so that renderers pass it by; emitting does not depend on it.
  explicit ParticleEmitter(std::string name) : link_(std::make_shared<detail::EmitterLink>()) {
    link_->name = std::move(name);
    isVisible = false;
  }
  const char* kind() const override { return "emitter"; }
  const std::string& emitter_name() const { return link_->name; }
  EmissionShape shape = EmissionShape::Point;
  double radius = 0;
  bool looping = false;
  bool running() const { return running_; }

 private:
  friend class ParticleKit;
  struct Attached {
    std::string type;
    double rate;      // particles per second
    double duration;  // ms; <= 0: one burst of `rate` particles (a looping
                      // emitter emits `rate` per second without end instead)
    double delay;     // ms after the start of each cycle
    int emitted = 0;
  };
  std::shared_ptr<detail::EmitterLink> link_;
  std::vector<Attached> attached_;
  bool running_ = false;
  double elapsed_ = 0;  // ms into the current cycle
  double total_ = 0;    // ms since the start
};
using ParticleEmitterPtr = std::shared_ptr<ParticleEmitter>;

class ParticleKit {
 public:
  ParticleKit(Log& log, Random& random, ImageMaker images = {});
  ~ParticleKit();
  ParticleKit(const ParticleKit&) = delete;
  ParticleKit& operator=(const ParticleKit&) = delete;

  // Particle types. make_particle_type creates the type when missing and
  // returns false (leaving it as it is) when it exists already.
  bool make_particle_type(const std::string& name, ParticleSettings settings);
  bool has_particle_type(const std::string& name) const;
  // The type's current settings, or nullptr.
  const ParticleSettings* particle_type(const std::string& name) const;
  // Changes a type while it is in use; particles born afterwards take the
  // change. False when there is no such type.
  bool change_particle_type(const std::string& name, const std::function<void(ParticleSettings&)>& change);
  bool delete_particle_type(const std::string& name);

  // Emitters. make_emitter returns the existing emitter of that name as it
  // is, else a new one made from `settings` (also when the existing one was
  // removed from the display tree with its group).
  ParticleEmitterPtr make_emitter(const std::string& name, const EmitterSettings& settings = {});
  ParticleEmitterPtr emitter(const std::string& name) const;
  bool has_emitter(const std::string& name) const;
  // Attaches a type to an emitter with its emission rate (per second),
  // duration and delay (ms) within each cycle.
  bool attach(const std::string& emitter, const std::string& type, double rate, double duration, double delay = 0);
  // Starts (or restarts) the emission cycle; stop ends emission, the live
  // particles go on.
  bool start_emitter(const std::string& name);
  bool stop_emitter(const std::string& name);
  // Removes the emitter's live particles without reporting them.
  void clear_particles(const std::string& emitter);
  // Stops, clears and removes the emitter from the kit and the display tree.
  bool delete_emitter(const std::string& name);
  // Called once for every particle of the emitter when it ends.
  bool set_emitter_listener(const std::string& name, ParticleListener fn);

  // Live particles, oldest first.
  size_t live_count() const { return particles_.size(); }
  // Name of the emitter of live particle i ("" when out of range).
  std::string_view particle_emitter(size_t i) const;
  // Position of live particle i in its drawing group's coordinates.
  Point particle_position(size_t i) const;
  // The drawing node of live particle i (nullptr without a drawing group).
  std::shared_ptr<ImageNode> particle_node(size_t i) const;

  // Removes every emitter, particle type and particle without reporting.
  void clear();
  // Scenes. Under start_auto_update every scene the runtime loads calls
  // begin_scene before its create; a
  // leaving scene's hide then calls clear_earlier_scenes, which removes (as
  // clear does) only what was made, or last asked for by make_emitter or
  // make_particle_type, before that begin. The next scene's create runs
  // before the leaving scene's hide, so a plain clear there would drop the
  // emitters the next scene has just made.
  void begin_scene() { ++scene_; }
  void clear_earlier_scenes();

  // Advances by `ms`: emits, moves, ages and ends particles, then reports
  // the ends.
  void step(double ms);
  // Advances to clock time `now_ms` from the last update. A last-update time
  // of 0 means "not yet": that update only takes the time base, so setting
  // it to 0 after a long pause avoids one huge step.
  void update(double now_ms);
  double last_update_time() const { return last_update_; }
  void set_last_update_time(double ms) { last_update_ = ms; }
  // Updates on every frame of the runtime from now on, the first frame only
  // taking the time base (again after a stop; starting while running
  // changes nothing).
  void start_auto_update(Runtime& runtime);
  void stop_auto_update();

  // The screen in content coordinates, for killOutsideScreen: 480 x 320
  // until start_auto_update, which takes the display's visible area (the
  // whole window) and follows it whenever the window's size changes.
  void set_screen(Bounds screen) { screen_ = screen; }
  // Where particles go when neither their type nor their emitter names a group.
  void set_default_group(GroupPtr group) { default_group_ = group; }

 private:
  // A clipping container that shows a type's draw area inside one drawing
  // group (made on first use, kept while the type lives).
  struct Clip {
    std::weak_ptr<Group> group;
    Bounds area;
    std::shared_ptr<Container> box;
  };
  struct Type {
    std::shared_ptr<const ParticleSettings> settings;
    std::vector<Clip> clips;
    unsigned scene = 0;
  };
  struct Particle {
    std::shared_ptr<const ParticleSettings> s;
    std::shared_ptr<detail::EmitterLink> emitter;
    std::shared_ptr<ImageNode> node;  // null without a drawing group
    std::weak_ptr<Group> group;
    Point offset;  // of the node's parent (a clip) within the drawing group
    double x = 0, y = 0, vx = 0, vy = 0;
    double age = 0;  // ms
    double rotation = 0, scale = 1, alpha = 1;
    std::shared_ptr<bool> touched;  // touchable particles: hidden by a touch
  };
  void emit(ParticleEmitter& em, ParticleEmitter::Attached& at, int count);
  void spawn(ParticleEmitter& em, Type& type);
  // Where the type's images go in `group`: the group, or the clip of the
  // type's draw area in it.
  Group& image_parent(Type& type, const GroupPtr& group);
  static void drop_clips(Type& type);
  void emit_due(ParticleEmitter& em, double ms);
  // Moves and ages the particle by `s` seconds; false once it ended.
  bool advance(Particle& p, double s);
  // Checks the screen and updates the node; false when the particle is to be
  // killed outside the screen.
  bool place(Particle& p);

  Log& log_;
  Random& random_;
  ImageMaker images_;
  unsigned scene_ = 0;
  std::map<std::string, Type, std::less<>> types_;
  std::map<std::string, ParticleEmitterPtr, std::less<>> emitters_;
  std::vector<Particle> particles_;
  Bounds screen_{0, 0, 480, 320};
  std::weak_ptr<Group> default_group_;
  double last_update_ = 0;
  const Runtime* auto_runtime_ = nullptr;
  std::function<void()> stop_auto_;  // removes the frame listener
};

}  // namespace pf
