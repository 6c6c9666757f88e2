#pragma once
// The scene manager: named scenes, each with a view group under the stage,
// living through the phases create, show ("will", "did"), hide ("will",
// "did") and destroy.
//
// A change to another scene runs, in this order: the new scene's create
// (when it is not loaded), the old scene's hide "will", the new scene's show
// "will", the transition, the old scene's hide "did" (its view is then
// hidden), the new scene's show "did". With "crossFade" both views exist for
// the whole fade: the old view fades out while the new one fades in.
//
// The previous scene is the one that the latest change left, for as long as
// it stays loaded. A game that removes each scene once it is hidden (from its
// hide "did") therefore sees a previous scene exactly while a change is under
// way: a back press during the cross-fade finds one, a back press after it
// finds none.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/display/node.h"
#include "platform/tween/tweens.h"

namespace pf {

class Log;

class Scene {
 public:
  virtual ~Scene() = default;
  const std::string& name() const { return name_; }
  // The scene's view, made before create and removed after destroy.
  const GroupPtr& view() const { return view_; }

  // The phases; each runs through the runtime's error guard.
  virtual void create() {}
  virtual void show(const std::string& phase) {}  // "will", then "did"
  virtual void hide(const std::string& phase) {}  // "will", then "did"
  virtual void destroy() {}

 private:
  friend class Scenes;
  std::string name_;
  GroupPtr view_;
};

class Scenes {
 public:
  using Factory = std::function<std::shared_ptr<Scene>()>;

  // Puts the group that holds every scene view into `parent` (the stage).
  Scenes(const GroupPtr& parent, Tweens& tweens, Log* log = nullptr);
  ~Scenes();
  Scenes(const Scenes&) = delete;
  Scenes& operator=(const Scenes&) = delete;

  // Registers a scene under a name (replacing an earlier factory of that
  // name); the factory runs each time the scene is loaded.
  void add(const std::string& name, Factory factory);
  template <class T>
  void add(const std::string& name) {
    add(name, [] { return std::make_shared<T>(); });
  }

  // Goes to the named scene with `effect` "crossFade" over `time_ms`, or at
  // once with no effect (an unknown effect gives a debug line and changes at
  // once). A change under way is first completed at once. False, with a
  // debug line, for an unknown name or the scene already current.
  bool go_to(const std::string& name, const std::string& effect = "", double time_ms = 0);
  // Removes a loaded scene: its destroy phase runs and its view goes; the
  // next go_to loads it afresh. Unknown or unloaded names do nothing.
  void remove(const std::string& name);

  // The current scene (the one shown, or being changed to), or null.
  Scene* current() const;
  const std::string& current_name() const { return current_; }
  // The scene the latest change left, while it is loaded; "" otherwise.
  const std::string& previous_name() const { return previous_; }
  // A loaded scene by name, or null.
  Scene* scene(const std::string& name) const;
  bool changing() const { return change_.has_value(); }
  // The group that holds every scene view.
  const GroupPtr& root() const { return root_; }

  // Every exception that escapes a phase goes here (the runtime's error
  // handler); without one it propagates.
  void set_error_sink(std::function<void(std::exception_ptr)> sink) { sink_ = std::move(sink); }
  // Called with the scene's name just before a loaded scene's create runs.
  void set_before_create(std::function<void(const std::string&)> fn) { before_create_ = std::move(fn); }

 private:
  struct Entry {
    Factory factory;
    std::shared_ptr<Scene> scene;  // null while not loaded
  };
  struct Change {
    uint64_t id;
    std::shared_ptr<Scene> from, to;
    TweenHandle fade;
  };
  std::shared_ptr<Scene> load(const std::string& name, Entry& entry);
  bool loaded(const std::shared_ptr<Scene>& s) const;
  std::shared_ptr<Scene> loaded_scene(const std::string& name) const;
  void finish_change();
  void phase(const std::shared_ptr<Scene>& s, const std::function<void(Scene&)>& fn);
  void guard(const std::function<void()>& fn);
  void debug(const std::string& text);

  GroupPtr root_;
  Tweens& tweens_;
  Log* log_;
  std::map<std::string, Entry> entries_;
  std::string current_, previous_;
  std::optional<Change> change_;
  uint64_t next_change_ = 1;
  std::function<void(std::exception_ptr)> sink_;
  std::function<void(const std::string&)> before_create_;
};

}  // namespace pf
