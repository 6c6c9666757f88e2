#pragma once
// Animated characters: the fox, the customers (cow, elephant, panda) and the
// garden's dog. A character is an object holding a shadow and the skeleton's
// display group; it plays animations by name or by an alias that picks a
// random variant, wears a combined skin, and speaks through the audio
// service when its animations pass keyed events.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/lib_object.h"
#include "platform/anim/animation_state.h"
#include "platform/anim/skeleton.h"

namespace duster {

// Aliases and their variants ("idle" -> "idle_1", "idle_2"...).
const std::map<std::string, std::vector<std::string>>& animation_aliases();

class Character : public Object {
 public:
  Character(App& app, std::string species, double scale);
  ~Character() override;

  const std::string& species() const { return species_; }
  std::unique_ptr<pf::Skeleton> skeleton;
  std::unique_ptr<pf::AnimationState> state;
  // The name last given to setAnimation / addAnimation (before aliases).
  std::optional<std::string> animation;
  // The voice channel; unset (0 in the node's fields) speaks on 32.

  void setAnimation(const std::string& name, bool loop = false);
  void addAnimation(const std::string& name, bool loop = false);
  void addAttachment(const std::string& slot, const std::string& attachment);
  void newSkin();
  void addSkin(const std::string& skin);
  void applySkin();
  void load() { update(0); }
  void update(double seconds);

  void on_destroy() override;

 private:
  friend std::shared_ptr<Character> new_character(App&, const std::string&, double, bool);
  std::string resolve(const std::string& name);
  void speak(const pf::EventData& e);
  void start_auto_update();

  std::string species_;
  pf::SkinPtr combined_;
  pf::ListenerId frame_listener_ = 0;
  double time_base_ = 0;
};
using CharacterPtr = std::shared_ptr<Character>;

// A character of `species` at `scale`; with auto_update it advances itself
// on every frame, starting from the frame after its creation.
CharacterPtr new_character(App& app, const std::string& species, double scale = 1, bool auto_update = false);

}  // namespace duster
