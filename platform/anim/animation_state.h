#pragma once
// Plays a skeleton's animations on numbered tracks: set or queue animations
// with loop and delay, mix from one to the next, and tell listeners when an
// entry starts, ends, completes a run, and when a keyed event passes.
// Times are seconds. Headless: update() needs no skeleton, so events can be
// tested on the virtual clock; apply() poses a skeleton.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/anim/skeleton.h"
#include "platform/core/ids.h"

namespace pf {

// Mix times between animations of one skeleton.
class AnimationStateData {
 public:
  // Null data: no animations (everything asked for is unknown).
  explicit AnimationStateData(SkeletonDataPtr data) : data_(data ? std::move(data) : SkeletonData::empty()) {}
  const SkeletonData& skeleton_data() const { return *data_; }
  // Used between animations that have no mix of their own.
  double default_mix = 0;
  // Mix time from `from` to `to`; false (and a debug line) when a name is unknown.
  bool set_mix(const std::string& from, const std::string& to, double seconds, Log& log);
  double mix(const std::string& from, const std::string& to) const;

 private:
  SkeletonDataPtr data_;
  std::map<std::pair<std::string, std::string>, double> mixes_;
};

struct TrackEntry {
  std::shared_ptr<const Animation> animation;
  bool loop = false;
  double delay = 0;  // queued: seconds after the start of the entry before it
  double time = 0;   // seconds since it started (negative while it waits)
  double mix_time = 0, mix_duration = 0;  // blending in over the one before
  bool ended = false;  // a non-looping entry that has run its whole length
  bool fresh = true;   // nothing of it has been passed yet
  const std::string& name() const { return animation->name; }
  // The animation time that time() shows (wrapped when looping).
  double animation_time() const;
};

struct AnimationEvent {
  enum Type { Start, End, Complete, Event } type = Start;
  int track = 0;
  std::string animation;
  EventData event;  // Event only
};
using AnimationListener = std::function<void(const AnimationEvent&)>;

class AnimationState {
 public:
  AnimationState(std::shared_ptr<const AnimationStateData> data, Log& log);

  // Replaces whatever plays or waits on the track; the new animation starts
  // from its beginning, mixed over the one it replaces. Unknown names: a
  // debug line, false, nothing changes.
  bool set_animation(int track, const std::string& name, bool loop);
  // Queues behind the last queued or playing entry. delay <= 0: it starts
  // when that one has run its whole length less the mix time between the
  // two (plus `delay`); delay > 0: that many seconds after that one starts.
  // On an empty track it starts at once (after a positive delay).
  bool add_animation(int track, const std::string& name, bool loop, double delay = 0);
  void clear_track(int track);
  void clear_tracks();
  // The playing entry, or nullptr; valid until the next call that changes
  // the track.
  const TrackEntry* current(int track) const;
  size_t queued(int track) const;

  // Advances every track by `seconds`, starts due queued entries, drops a
  // finished non-looping entry at the first update after its end, and tells
  // the listeners (in time order) what happened.
  void update(double seconds);
  // Poses the skeleton: from the setup pose, each track's entry (blended
  // with the one it mixes from). Tracks without an entry leave the pose as
  // it was. Call update_world_transform afterwards. A skeleton of other
  // data is left alone (a debug line).
  void apply(Skeleton& skeleton) const;

  ListenerId add_listener(AnimationListener fn);
  void remove_listener(ListenerId id);

 private:
  struct Track {
    std::unique_ptr<TrackEntry> current, from;
    std::deque<std::unique_ptr<TrackEntry>> queue;
  };
  std::unique_ptr<TrackEntry> entry(const std::string& name, bool loop);
  Track* track(int index, bool create);
  void begin(int index, Track& t, std::unique_ptr<TrackEntry> next, double at);
  // Events and completions of `e` between track times `from` and `to`.
  void pass(int index, TrackEntry& e, double from, double to);
  void post(AnimationEvent::Type type, int index, const TrackEntry& e, EventData event = {});
  void drain();

  std::shared_ptr<const AnimationStateData> data_;
  Log& log_;
  std::vector<Track> tracks_;
  std::vector<std::pair<ListenerId, AnimationListener>> listeners_;
  ListenerId next_listener_ = 1;
  std::vector<AnimationEvent> pending_;
  bool draining_ = false;
};

}  // namespace pf
