/*
 * Plays animations on numbered tracks and poses a skeleton from them. `set_animation`,
 * `add_animation` and `clear_track` change a track's current entry and queue, `update` moves the
 * times on, and `apply` only reads the result, so it belongs after `update` in a frame. Events are
 * collected in `pending_` while tracks change and handed to the listeners by `drain` at the end of
 * the call.
 */
#include "platform/anim/animation_state.h"

#include <algorithm>
#include <cmath>

namespace pf {

namespace {
constexpr const char* kTag = "SKELETON";
constexpr int kMaxTracks = 16;

struct LocalPose {
  double x, y, rotation, scaleX, scaleY;
};

std::vector<LocalPose> save(const std::vector<Bone>& bones) {
  std::vector<LocalPose> out;
  out.reserve(bones.size());
  for (const auto& b : bones) out.push_back({b.x, b.y, b.rotation, b.scaleX, b.scaleY});
  return out;
}

// `pose` must come from `save` on the same bone list, since entries are matched by index.
void restore(std::vector<Bone>& bones, const std::vector<LocalPose>& pose) {
  for (size_t i = 0; i < bones.size(); ++i) {
    const LocalPose& p = pose[i];
    bones[i].x = p.x, bones[i].y = p.y, bones[i].rotation = p.rotation;
    bones[i].scaleX = p.scaleX, bones[i].scaleY = p.scaleY;
  }
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }
}  // namespace

bool AnimationStateData::set_mix(const std::string& from, const std::string& to, double seconds, Log& log) {
  if (!data_->find_animation(from) || !data_->find_animation(to)) {
    log.debug(kTag, "mix between unknown animations " + from + " and " + to);
    return false;
  }
  // The pair is ordered: a mix from A to B says nothing about B to A. Negative times become 0, and
  // a second call for the pair replaces the first.
  mixes_[{from, to}] = std::max(0.0, seconds);
  return true;
}

double AnimationStateData::mix(const std::string& from, const std::string& to) const {
  auto it = mixes_.find({from, to});
  // A stored 0 counts as set and wins over `default_mix`.
  return it == mixes_.end() ? default_mix : it->second;
}

double TrackEntry::animation_time() const {
  double d = animation->duration;
  double t = std::max(0.0, time);
  // With a duration of 1, a time of 2.5 gives 0.5 when looping and 1 otherwise, so a finished
  // entry holds its last pose. A zero duration must not reach fmod, which would give NaN.
  if (loop && d > 0) return std::fmod(t, d);
  return std::min(t, d);
}

AnimationState::AnimationState(std::shared_ptr<const AnimationStateData> data, Log& log)
    : data_(std::move(data)), log_(log) {}

std::unique_ptr<TrackEntry> AnimationState::entry(const std::string& name, bool loop) {
  auto anim = data_->skeleton_data().find_animation(name);
  if (!anim) {
    log_.debug(kTag, "unknown animation " + name + " in " + data_->skeleton_data().name);
    return nullptr;
  }
  auto e = std::make_unique<TrackEntry>();
  e->animation = std::move(anim);
  e->loop = loop;
  return e;
}

AnimationState::Track* AnimationState::track(int index, bool create) {
  if (index < 0 || index >= kMaxTracks) {
    log_.debug(kTag, "no track " + std::to_string(index));
    return nullptr;
  }
  if (size_t(index) >= tracks_.size()) {
    if (!create) return nullptr;
    tracks_.resize(index + 1);
  }
  return &tracks_[index];
}

void AnimationState::post(AnimationEvent::Type type, int index, const TrackEntry& e, EventData event) {
  pending_.push_back({type, index, e.name(), std::move(event)});
}

// Makes `next` the track's entry, `at` seconds into the current entry's
// time; the current one ends and, with a mix time, is blended out.
void AnimationState::begin(int index, Track& t, std::unique_ptr<TrackEntry> next, double at) {
  if (t.current) {
    post(AnimationEvent::End, index, *t.current);
    // Both names are read before `t.current` is moved from. Only two entries are ever blended: an
    // older outgoing one is dropped here even if its mix was not over.
    next->mix_duration = data_->mix(t.current->name(), next->name());
    if (next->mix_duration > 0) {
      t.current->time = at;
      t.from = std::move(t.current);
    } else {
      t.from.reset();
    }
  }
  t.current = std::move(next);
  post(AnimationEvent::Start, index, *t.current);
}

bool AnimationState::set_animation(int index, const std::string& name, bool loop) {
  auto e = entry(name, loop);
  // The name is resolved first, so an unknown animation neither creates a track nor disturbs the
  // one playing.
  Track* t = e ? track(index, true) : nullptr;
  if (!t) return false;
  t->queue.clear();
  begin(index, *t, std::move(e), t->current ? t->current->time : 0);
  drain();
  return true;
}

bool AnimationState::add_animation(int index, const std::string& name, bool loop, double delay) {
  auto e = entry(name, loop);
  Track* t = e ? track(index, true) : nullptr;
  if (!t) return false;
  if (!t->current) {
    // On an empty track the delay becomes negative time: 0.5 starts the entry at -0.5, and `apply`
    // skips it until it reaches 0. Its Start event still goes out now.
    e->time = -std::max(0.0, delay);
    begin(index, *t, std::move(e), 0);
    drain();
    return true;
  }
  const TrackEntry& last = t->queue.empty() ? *t->current : *t->queue.back();
  // A delay of 0 or less counts from the end of the previous entry, less the mix, so the blend
  // ends as that entry does. Duration 2 and mix 0.3 give 1.7 for delay 0 and 1.2 for delay -0.5.
  if (delay <= 0) {
    double mix = data_->mix(last.name(), e->name());
    delay = std::max(0.0, last.animation->duration - mix) + delay;
  }
  e->delay = std::max(0.0, delay);
  t->queue.push_back(std::move(e));
  return true;
}

void AnimationState::clear_track(int index) {
  Track* t = track(index, false);
  if (!t) return;
  if (t->current) post(AnimationEvent::End, index, *t->current);
  *t = Track{};
  drain();
}

void AnimationState::clear_tracks() {
  for (size_t i = 0; i < tracks_.size(); ++i) clear_track(int(i));
}

const TrackEntry* AnimationState::current(int index) const {
  return index >= 0 && size_t(index) < tracks_.size() ? tracks_[index].current.get() : nullptr;
}

size_t AnimationState::queued(int index) const {
  return index >= 0 && size_t(index) < tracks_.size() ? tracks_[index].queue.size() : 0;
}

// Posts the events of `e` between two of its times. The interval is open at `from`, so a key on
// the border of two updates fires once; `fresh` lets a key at the very start fire as well.
void AnimationState::pass(int index, TrackEntry& e, double from, double to) {
  const Animation& a = *e.animation;
  const double d = a.duration;
  const bool first = e.fresh;
  e.fresh = false;
  // Keys at `t` fire when from < t <= to, and at the very start also t == from.
  auto in = [&](double t) { return (t > from || (first && t == from)) && t <= to; };
  if (!e.loop || d <= 0) {
    for (const auto& k : a.events)
      if (k.time <= d && in(k.time)) post(AnimationEvent::Event, index, e, k.event);
    if (in(d)) post(AnimationEvent::Complete, index, e);
    return;
  }
  // Walks each run of the loop the interval touches. With duration 1, going from 0.9 to 2.1 visits
  // runs 0, 1 and 2 and posts Complete at 1 and at 2.
  for (double run = std::floor(std::max(0.0, from) / d); run * d <= to; ++run) {
    double base = run * d;
    for (const auto& k : a.events)
      if (k.time <= d && in(base + k.time)) post(AnimationEvent::Event, index, e, k.event);
    if (in(base + d)) post(AnimationEvent::Complete, index, e);
  }
}

void AnimationState::update(double seconds) {
  seconds = std::max(0.0, seconds);
  for (size_t i = 0; i < tracks_.size(); ++i) {
    Track& t = tracks_[i];
    int index = int(i);
    if (!t.current) continue;
    // An ended entry is removed one update after it ended, so an `apply` in between still shows
    // its last pose. With a queue it stays, holding that pose until the next entry is due.
    if (t.current->ended && t.queue.empty()) {
      post(AnimationEvent::End, index, *t.current);
      t.current.reset();
      t.from.reset();
      continue;
    }
    double from = t.current->time, to = from + seconds;
    // The time by which the mix moves on: all of it, or what is left after a
    // queued entry took over.
    double mixing = seconds;
    // One long step may pass several entries. From 0.9 with a step of 0.5 and a delay of 1.0, the
    // old entry runs to 1.0 and the next starts with the remaining 0.4.
    while (!t.queue.empty() && to >= t.queue.front()->delay) {
      double at = t.queue.front()->delay;
      pass(index, *t.current, from, at);
      auto next = std::move(t.queue.front());
      t.queue.pop_front();
      begin(index, t, std::move(next), at);
      to -= at;
      from = 0;
      mixing = to;
    }
    if (t.from) {
      // The outgoing entry keeps moving during the mix, but `pass` is not called for it any more,
      // so its keys no longer raise events.
      t.from->time += mixing;
      t.current->mix_time += mixing;
    }
    if (t.from && t.current->mix_time >= t.current->mix_duration) t.from.reset();
    pass(index, *t.current, from, to);
    t.current->time = to;
    if (!t.current->loop && to >= t.current->animation->duration) t.current->ended = true;
  }
  // Delivery waits until the loop is over, so a listener that starts or clears an animation cannot
  // change a track while it is being updated.
  drain();
}

void AnimationState::apply(Skeleton& skeleton) const {
  if (&skeleton.data() != &data_->skeleton_data()) {
    log_.debug(kTag, "animations of " + data_->skeleton_data().name + " not applied to " + skeleton.data().name);
    return;  // bone and slot numbers would not match
  }
  bool posed = false;
  for (const Track& t : tracks_) {
    const TrackEntry* e = t.current.get();
    if (!e || e->time < 0) continue;
    auto& bones = skeleton.bones();
    // Reset once, before the first active track; later tracks then pose on top of earlier ones.
    // With no active track the skeleton keeps the pose it had.
    if (!posed) skeleton.set_bones_to_setup_pose();
    posed = true;
    if (!t.from) {
      e->animation->apply(skeleton, e->animation_time());
      continue;
    }
    // Pose of the outgoing entry, then of the incoming one, blended.
    auto base = save(bones);
    t.from->animation->apply(skeleton, t.from->animation_time());
    auto out = save(bones);
    // Both entries must start from the same pose, that of the tracks below, or bones the incoming
    // animation leaves alone would carry over the outgoing one's values.
    restore(bones, base);
    e->animation->apply(skeleton, e->animation_time());
    double w = e->mix_duration > 0 ? std::clamp(e->mix_time / e->mix_duration, 0.0, 1.0) : 1;
    for (size_t i = 0; i < bones.size(); ++i) {
      Bone& b = bones[i];
      const LocalPose& o = out[i];
      // From 350 to 10 degrees the difference of -340 becomes 20, so a weight of 0.25 gives 355
      // instead of swinging back through 265.
      double turn = std::remainder(b.rotation - o.rotation, 360.0);  // the short way round
      b.rotation = o.rotation + turn * w;
      b.x = lerp(o.x, b.x, w), b.y = lerp(o.y, b.y, w);
      b.scaleX = lerp(o.scaleX, b.scaleX, w), b.scaleY = lerp(o.scaleY, b.scaleY, w);
    }
  }
}

ListenerId AnimationState::add_listener(AnimationListener fn) {
  listeners_.push_back({next_listener_, std::move(fn)});
  return next_listener_++;
}

void AnimationState::remove_listener(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void AnimationState::drain() {
  if (draining_) return;  // a listener's own calls are delivered by the outer loop
  draining_ = true;
  try {
    // Listeners may post more events, so the loop goes by index, rereads the size and works on a
    // copy of the event.
    for (size_t i = 0; i < pending_.size(); ++i) {
      AnimationEvent ev = pending_[i];
      // A copy lets listeners add or remove listeners during the call; a removed one may still get
      // this event but not the next.
      auto listeners = listeners_;
      for (auto& [id, fn] : listeners)
        if (fn) fn(ev);
    }
  } catch (...) {
    // The runtime's error handler gets it; the state stays usable.
    pending_.clear();
    draining_ = false;
    throw;
  }
  pending_.clear();
  draining_ = false;
}

}  // namespace pf
