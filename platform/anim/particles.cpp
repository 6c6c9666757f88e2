/*
 * Creates, moves and ends particles for named emitters that draw on named particle types. update()
 * turns clock readings into step(), which ages the living particles, lets running emitters spawn
 * what is due, and then reports the ended ones to listeners. A particle shares its type's settings
 * and its emitter's link, so it can outlive both the type and the emitter. Emitters and types
 * carry a scene number, by which clear_earlier_scenes() decides what goes. Positions and
 * velocities are in the drawing group's coordinates, or in content coordinates when there is no
 * group.
 */
#include "platform/anim/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pf {

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;
constexpr double kWeightScale = 1000.0;  // weight 1 pulls at 1000 points/s^2
constexpr const char* kTag = "PARTICLES";

// A lifetime must be positive: anything else is clamped to 1 ms, so such
// particles end at their first update.
void check_life(Log& log, const std::string& type, ParticleSettings& s) {
  if (s.lifeTime > 0) return;
  log.debug(kTag, "particle type " + type + ": life time " + std::to_string(s.lifeTime) + " clamped to 1 ms");
  s.lifeTime = 1;
}

// Turns the raw parent pointer into an owning one; the result is null when no shared_ptr owns the
// group.
GroupPtr as_group(Group* g) {
  return g ? std::static_pointer_cast<Group>(g->weak_from_this().lock()) : nullptr;
}

}  // namespace

ParticleKit::ParticleKit(Log& log, Random& random, ImageMaker images)
    : log_(log), random_(random), images_(std::move(images)) {}

ParticleKit::~ParticleKit() {
  stop_auto_update();
  clear();  // the particles' images and the emitters leave the display tree with the kit
}

// Can be called repeatedly: the stop function is emptied after its call, so a second call skips
// it.
void ParticleKit::stop_auto_update() {
  if (stop_auto_) stop_auto_();
  stop_auto_ = nullptr;
  auto_runtime_ = nullptr;
}

// A name already in use keeps its settings and the new ones are dropped; just its scene moves up
// to the current one, so that clear_earlier_scenes() spares it.
bool ParticleKit::make_particle_type(const std::string& name, ParticleSettings settings) {
  if (auto it = types_.find(name); it != types_.end()) {
    it->second.scene = scene_;
    return false;
  }
  check_life(log_, name, settings);
  auto& type = types_[name];
  type.settings = std::make_shared<const ParticleSettings>(std::move(settings));
  type.scene = scene_;
  return true;
}

bool ParticleKit::has_particle_type(const std::string& name) const { return types_.count(name) > 0; }

const ParticleSettings* ParticleKit::particle_type(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.settings.get();
}

bool ParticleKit::change_particle_type(const std::string& name, const std::function<void(ParticleSettings&)>& change) {
  auto it = types_.find(name);
  if (it == types_.end()) {
    log_.debug(kTag, "no particle type " + name + " to change");
    return false;
  }
  // Copy on write: living particles keep the settings they were born with.
  auto copy = *it->second.settings;
  change(copy);
  // The callback may have set any life time, so the check is made again before the copy is shared.
  check_life(log_, name, copy);
  it->second.settings = std::make_shared<const ParticleSettings>(std::move(copy));
  return true;
}

bool ParticleKit::delete_particle_type(const std::string& name) {
  auto it = types_.find(name);
  if (it == types_.end()) return false;
  drop_clips(it->second);
  types_.erase(it);
  return true;
}

// For a name whose emitter is still in the display tree, the settings argument is ignored and the
// same emitter comes back with its scene renewed. A replaced emitter keeps the listener on its
// link, so the ends of its remaining particles are still reported.
ParticleEmitterPtr ParticleKit::make_emitter(const std::string& name, const EmitterSettings& settings) {
  if (auto found = emitter(name)) {
    if (!found->removed()) {
      found->link_->scene = scene_;
      return found;
    }
    // Its group left the display tree, and a removed node can never be put
    // back: a new emitter takes the name (the old one's particles live on).
    found->running_ = false;
    emitters_.erase(name);
  }
  auto em = std::make_shared<ParticleEmitter>(name);
  em->link_->scene = scene_;
  em->x = settings.x;
  em->y = settings.y;
  em->rotation = settings.rotation;
  em->shape = settings.shape;
  em->radius = settings.radius;
  em->looping = settings.looping;
  if (settings.parent) settings.parent->insert(em);
  emitters_[name] = em;
  return em;
}

ParticleEmitterPtr ParticleKit::emitter(const std::string& name) const {
  auto it = emitters_.find(name);
  return it == emitters_.end() ? nullptr : it->second;
}

bool ParticleKit::has_emitter(const std::string& name) const { return emitters_.count(name) > 0; }

bool ParticleKit::attach(const std::string& emitter_name, const std::string& type, double rate, double duration,
                         double delay) {
  auto em = emitter(emitter_name);
  if (!em || !has_particle_type(type)) {
    log_.debug(kTag, "cannot attach " + type + " to " + emitter_name + ": unknown " + (em ? "type" : "emitter"));
    return false;
  }
  // Rate and delay are raised to at least 0, but the duration stays as given: zero or less means a
  // burst, or an endless stream when the emitter loops.
  em->attached_.push_back({type, std::max(0.0, rate), duration, std::max(0.0, delay)});
  // A type in use by an emitter lives as long as that emitter's scene.
  auto& t = types_.find(type)->second;
  t.scene = std::max(t.scene, em->link_->scene);
  return true;
}

// Both clocks and the emitted counts go back to zero, so starting a running emitter begins it
// again, bursts included.
bool ParticleKit::start_emitter(const std::string& name) {
  auto em = emitter(name);
  if (!em) {
    log_.debug(kTag, "no emitter " + name + " to start");
    return false;
  }
  em->running_ = true;
  em->elapsed_ = 0;
  em->total_ = 0;
  for (auto& at : em->attached_) at.emitted = 0;
  return true;
}

bool ParticleKit::stop_emitter(const std::string& name) {
  auto em = emitter(name);
  if (em) em->running_ = false;
  return em != nullptr;
}

// Matches by name, so particles left by a replaced emitter of the same name go too. Listeners are
// not told about particles removed here.
void ParticleKit::clear_particles(const std::string& emitter_name) {
  std::erase_if(particles_, [&](Particle& p) {
    if (p.emitter->name != emitter_name) return false;
    if (p.node) p.node->removeSelf();
    return true;
  });
}

bool ParticleKit::delete_emitter(const std::string& name) {
  auto em = emitter(name);
  if (!em) return false;
  clear_particles(name);
  // The list of ended particles in step() may still hold this link. Emptying its listener silences
  // the ends not yet reported when a listener deletes its own emitter.
  em->link_->listener = nullptr;
  em->running_ = false;
  em->removeSelf();
  emitters_.erase(name);
  return true;
}

bool ParticleKit::set_emitter_listener(const std::string& name, ParticleListener fn) {
  auto em = emitter(name);
  if (!em) {
    log_.debug(kTag, "no emitter " + name + " for a listener");
    return false;
  }
  em->link_->listener = std::move(fn);
  return true;
}

// Indices shift whenever particles are removed, so an index is good until the next step or clear.
// One out of range gives an empty view.
std::string_view ParticleKit::particle_emitter(size_t i) const {
  return i < particles_.size() ? std::string_view(particles_[i].emitter->name) : std::string_view();
}

Point ParticleKit::particle_position(size_t i) const {
  return i < particles_.size() ? Point{particles_[i].x, particles_[i].y} : Point{};
}

std::shared_ptr<ImageNode> ParticleKit::particle_node(size_t i) const {
  return i < particles_.size() ? particles_[i].node : nullptr;
}

void ParticleKit::clear() {
  for (auto& p : particles_)
    if (p.node) p.node->removeSelf();
  particles_.clear();
  for (auto& [name, em] : emitters_) {
    em->link_->listener = nullptr;
    em->running_ = false;
    em->removeSelf();
  }
  emitters_.clear();
  for (auto& [name, type] : types_) drop_clips(type);
  types_.clear();
}

// Keeps what belongs to the current scene or a later one: with scene_ at 3, an emitter of scene 2
// goes and one of scene 3 stays. Particles are judged by their emitter's scene, and no listener
// hears of them.
void ParticleKit::clear_earlier_scenes() {
  std::erase_if(particles_, [&](Particle& p) {
    if (p.emitter->scene >= scene_) return false;
    if (p.node) p.node->removeSelf();
    return true;
  });
  std::erase_if(emitters_, [&](auto& entry) {
    auto& em = entry.second;
    if (em->link_->scene >= scene_) return false;
    em->link_->listener = nullptr;
    em->running_ = false;
    em->removeSelf();
    return true;
  });
  for (auto it = types_.begin(); it != types_.end();) {
    if (it->second.scene >= scene_) {
      ++it;
      continue;
    }
    drop_clips(it->second);
    it = types_.erase(it);
  }
}

// The first reading just sets the starting point. Readings of 1000 and then 1016 step by 16 ms; a
// clock that stands still or runs back steps nothing, and the next step counts from the new
// reading.
void ParticleKit::update(double now_ms) {
  double last = last_update_;
  last_update_ = now_ms;
  if (last <= 0 || now_ms <= last) return;
  step(now_ms - last);
}

void ParticleKit::step(double ms) {
  if (ms <= 0) return;
  const double s = ms / 1000.0;
  std::vector<std::pair<std::shared_ptr<detail::EmitterLink>, ParticleEnd>> ended;
  // The test also moves the particle. Ends are collected rather than reported here, because a
  // listener could change particles_ during the walk. Emission comes later, so a newborn does not
  // age in the step that made it.
  std::erase_if(particles_, [&](Particle& p) {
    if (advance(p, s)) return false;
    if (p.node) p.node->removeSelf();
    ended.push_back({p.emitter, {p.emitter->name, p.x, p.y}});
    return true;
  });
  // Emitters may be deleted by listeners below, so emission goes first and
  // works on a snapshot.
  std::vector<ParticleEmitterPtr> running;
  for (auto& [name, em] : emitters_)
    if (em->running_) running.push_back(em);
  for (auto& em : running) {
    if (em->removed()) {
      em->running_ = false;
      continue;
    }
    emit_due(*em, ms);
  }
  // A listener may delete or clear its emitter, or set another listener,
  // which drops the function it runs in: each call runs on a copy.
  for (auto& [link, end] : ended)
    if (ParticleListener fn = link->listener) fn(end);
}

namespace {
// Particles due from one attachment `t` ms into its window.
int due_count(double rate, double duration, double t, bool continuous) {
  if (t < 0 || rate <= 0) return 0;
  if (continuous) return int(std::floor(t * rate / 1000.0)) + 1;
  if (duration <= 0) return int(std::lround(rate));  // a burst
  int total = int(std::ceil(rate * duration / 1000.0 - 1e-9));
  return std::min(total, int(std::floor(t * rate / 1000.0)) + 1);
}
}  // namespace

void ParticleKit::emit_due(ParticleEmitter& em, double ms) {
  em.elapsed_ += ms;
  em.total_ += ms;
  // Continuous attachments (looping, no duration) run on the time since the
  // start; the others restart with every cycle.
  double cycle = 0;
  for (auto& at : em.attached_)
    if (!(em.looping && at.duration <= 0)) cycle = std::max(cycle, at.delay + std::max(0.0, at.duration));
  // Runs once for each cycle the step reaches. With a cycle of 1000 and elapsed_ at 1200, the
  // first pass emits the rest of the old cycle, and the second emits what is due 200 ms into the
  // next.
  for (;;) {
    for (auto& at : em.attached_) {
      bool continuous = em.looping && at.duration <= 0;
      int due = due_count(at.rate, at.duration, (continuous ? em.total_ : em.elapsed_) - at.delay, continuous);
      if (due > at.emitted) emit(em, at, due - at.emitted);
    }
    // A looping emitter with nothing but continuous attachments has a cycle of 0 and must leave
    // here, or the loop would not end.
    if (em.elapsed_ < cycle || (em.looping && cycle <= 0)) return;
    if (!em.looping) {
      em.running_ = false;
      return;
    }
    // Subtracting keeps the overshoot, so cycles do not drift with the step length. Continuous
    // attachments keep their count because they run on total_.
    em.elapsed_ -= cycle;
    for (auto& at : em.attached_)
      if (at.duration > 0) at.emitted = 0;
  }
}

void ParticleKit::emit(ParticleEmitter& em, ParticleEmitter::Attached& at, int count) {
  // Counted even when the type is gone, so a type made again under that name does not release the
  // missed particles all at once.
  at.emitted += count;
  auto it = types_.find(at.type);
  if (it == types_.end()) return;  // the type was deleted: nothing to emit
  for (int i = 0; i < count; ++i) spawn(em, it->second);
}

// Finds or makes the box that clips a type's images to its draw area. One box serves all images
// with the same group and area; a box that has left the display tree is not reused.
Group& ParticleKit::image_parent(Type& type, const GroupPtr& group) {
  const ParticleSettings& S = *type.settings;
  if (!S.drawArea) return *group;
  const Bounds& a = *S.drawArea;
  for (const Clip& c : type.clips)
    if (c.group.lock() == group && !c.box->removed() && c.area.xMin == a.xMin && c.area.yMin == a.yMin &&
        c.area.xMax == a.xMax && c.area.yMax == a.yMax)
      return *c.box;
  // The area's corners in the group's coordinates, and their bounding box.
  Point corners[] = {group->contentToLocal(a.xMin, a.yMin), group->contentToLocal(a.xMax, a.yMin),
                     group->contentToLocal(a.xMin, a.yMax), group->contentToLocal(a.xMax, a.yMax)};
  Bounds local{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Point& p : corners) {
    local.xMin = std::min(local.xMin, p.x), local.yMin = std::min(local.yMin, p.y);
    local.xMax = std::max(local.xMax, p.x), local.yMax = std::max(local.yMax, p.y);
  }
  auto box = std::make_shared<Container>(local.width(), local.height());
  // A box is placed by its centre: local x from 100 to 300 gives width 200 and x = 200.
  box->x = (local.xMin + local.xMax) / 2;
  box->y = (local.yMin + local.yMax) / 2;
  group->insert(box);
  type.clips.push_back({group, a, box});
  return *box;
}

void ParticleKit::drop_clips(Type& type) {
  for (Clip& c : type.clips) c.box->removeSelf();
  type.clips.clear();
}

void ParticleKit::spawn(ParticleEmitter& em, Type& type) {
  const ParticleSettings& S = *type.settings;
  // The type's own group comes first, then the emitter's parent, then the default. If the chosen
  // one was removed there is no further fallback: the particle gets no image but still moves, ends
  // and is reported.
  GroupPtr group = S.drawGroup.lock();
  if (!group) group = as_group(em.parent());
  if (!group) group = default_group_.lock();
  if (group && group->removed()) group = nullptr;  // its room is gone: nothing to draw into

  // The same draws in the same order for every particle, so one seed gives
  // one stream whatever the settings.
  size_t image = S.images.empty() ? 0 : size_t(random_.range(0, int64_t(S.images.size()) - 1));
  double u = random_.fraction(), v = random_.fraction();
  // Centred on the emitter's direction: a variation of 40 and a fraction of 0.25 turn the particle
  // by -10 degrees.
  double spread = (random_.fraction() - 0.5) * S.directionVariation;
  double speed = S.velocityStart + random_.fraction() * S.velocityVariation;
  double rotation = S.rotationStart + random_.fraction() * S.rotationVariation;
  double scale = std::min(S.scaleStart + random_.fraction() * S.scaleVariation, S.scaleMax);
  double alpha = std::min(S.alphaStart + random_.fraction() * S.alphaVariation, S.alphaMax);

  // Offset in the emitter's own coordinates, where its direction is up (-y).
  Point offset;
  switch (em.shape) {
    case EmissionShape::Point: break;
    case EmissionShape::Line: offset = {(u - 0.5) * em.radius, 0}; break;
    case EmissionShape::Circle:
    case EmissionShape::Disc: {
      // The square root spreads particles evenly over the disc's area: v = 0.25 lands at half the
      // radius, the circle that holds a quarter of the area.
      double r = em.shape == EmissionShape::Circle ? em.radius : em.radius * std::sqrt(v);
      double a = u * 2 * std::numbers::pi;
      offset = {r * std::cos(a), r * std::sin(a)};
      break;
    }
  }
  // Emitter coordinates -> drawing group coordinates.
  Affine m = em.content_transform();
  if (group) m = group->content_transform().inverse() * m;
  Point pos = m.apply(offset);
  // Degrees clockwise from up: (sin d, -cos d).
  double dx = std::sin(spread / kDegrees), dy = -std::cos(spread / kDegrees);
  // A direction takes the matrix without its translation. Normalizing it keeps scaled emitters or
  // groups from changing the speed, which counts in the drawing group's units.
  double wx = m.a * dx + m.c * dy, wy = m.b * dx + m.d * dy;
  double len = std::hypot(wx, wy);
  if (len > 0) wx /= len, wy /= len;

  Particle p;
  p.s = type.settings;
  p.emitter = em.link_;
  p.x = pos.x;
  p.y = pos.y;
  p.vx = wx * speed;
  p.vy = wy * speed;
  // atan2 gives 0 for rightward motion, while rotation 0 means up, hence the 90: moving up is -90
  // + 90 = 0. Without speed there is no direction to face, so the drawn rotation stands.
  p.rotation = S.faceMotion && speed != 0 ? std::atan2(p.vy, p.vx) * kDegrees + 90 : rotation;
  p.scale = std::max(0.0, scale);
  p.alpha = std::clamp(alpha, 0.0, 1.0);
  if (group) {
    p.node = make_image(images_, S.images.empty() ? std::string() : S.images[image], S.imageWidth, S.imageHeight);
    p.node->blendMode = S.blendMode;
    p.node->fill = S.tint;
    if (S.touchable) {
      // place() sets the visibility anew at each step, so hiding the image in the listener would
      // not last; this flag keeps it hidden. The touched particle itself lives on to its normal
      // end.
      p.touched = std::make_shared<bool>(false);
      p.node->add_touch_listener([touched = std::weak_ptr<bool>(p.touched)](TouchEvent& e) {
        if (auto t = touched.lock()) *t = true;
        if (e.target) e.target->isVisible = false;
        return true;
      });
    }
    Group& parent = image_parent(type, group);
    // The particle stays in group coordinates and its image is shifted into the box: x = 250 in a
    // box centred at 200 puts the image at 50.
    if (&parent != group.get()) p.offset = {parent.x, parent.y};
    parent.insert(p.node);
    p.group = group;
  }
  place(p);  // one born outside the screen ends at its first update
  particles_.push_back(std::move(p));
}

// Returns false when the particle is over. One that ends by age has not moved in this step, so its
// end is reported where it was last placed; the other ends report the new position.
bool ParticleKit::advance(Particle& p, double s) {
  const ParticleSettings& S = *p.s;
  p.age += s * 1000.0;
  if (p.age >= S.lifeTime) return false;

  if (S.velocityChange != 0) {
    double speed = std::hypot(p.vx, p.vy);
    if (speed > 0) {
      // Changes the speed along the present direction and stops at 0 instead of reversing: speed
      // 100 with a change of -50 is 95 after 0.1 s.
      double k = std::max(0.0, speed + S.velocityChange * s) / speed;
      p.vx *= k, p.vy *= k;
    }
  }
  p.vy += S.weight * kWeightScale * s;
  p.x += p.vx * s;
  p.y += p.vy * s;
  if (!S.faceMotion)
    p.rotation += S.rotationChange * s;
  else if (p.vx != 0 || p.vy != 0)
    p.rotation = std::atan2(p.vy, p.vx) * kDegrees + 90;

  // Shrinking takes over from growing once its delay has passed, and the sign of scaleOutSpeed
  // does not matter. Reaching scale 0 by shrinking ends the particle.
  double ds = S.scaleOutSpeed != 0 && p.age >= S.scaleOutDelay ? -std::abs(S.scaleOutSpeed) : S.scaleInSpeed;
  if (ds > 0)
    p.scale = std::max(p.scale, std::min(p.scale + ds * s, S.scaleMax));
  else if (ds < 0 && (p.scale += ds * s) <= 0)
    return false;

  // Fading in applies until the fade-out delay has passed. An alpha of 0.5 with a fadeOutSpeed of
  // 2 is gone after 250 ms, which ends the particle.
  if (S.fadeOutSpeed != 0 && p.age >= S.fadeOutDelay) {
    if ((p.alpha -= std::abs(S.fadeOutSpeed) * s) <= 0) return false;
  } else if (S.fadeInSpeed > 0) {
    p.alpha = std::max(p.alpha, std::min(p.alpha + S.fadeInSpeed * s, S.alphaMax));
  }

  return place(p);
}

// Copies the particle's state to its image, if it has one, and answers whether the particle may
// stay.
bool ParticleKit::place(Particle& p) {
  if (p.node) {
    ImageNode& n = *p.node;
    n.x = p.x - p.offset.x;
    n.y = p.y - p.offset.y;
    n.rotation = p.rotation;
    n.xScale = n.yScale = p.scale;
    n.alpha = p.alpha;
    n.isVisible = !(p.touched && *p.touched);
  }
  const ParticleSettings& S = *p.s;
  if (!S.killOutsideScreen) return true;
  auto group = p.group.lock();
  Point c = group ? group->localToContent(p.x, p.y) : Point{p.x, p.y};
  // Lets the image slide out before the particle ends: 40 by 20 at scale 1.5 widens the screen by
  // 30 on each side.
  double margin = std::max(S.imageWidth, S.imageHeight) * p.scale / 2;
  Bounds b{screen_.xMin - margin, screen_.yMin - margin, screen_.xMax + margin, screen_.yMax + margin};
  return b.contains(c.x, c.y);
}

}  // namespace pf
