/*
 * Builds a figure from a skeleton file and moves it on: the skeleton holds the pose, the animation
 * state the time line, and update() carries one into the other. Keyed events that the animations
 * pass reach speak(), which asks for the sound of that name. Looks are changed by newSkin, then
 * addSkin for each part, then applySkin. When the skeleton file cannot be read, `skeleton` and
 * `state` stay null, the shadow remains, and animating or dressing the character has no visible
 * effect.
 */
#include "core/lib_character.h"

#include "core/app.h"
#include "core/debug_tools.h"
#include "core/sounds.h"
#include "platform/anim/image_maker.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/storage/storage.h"

namespace duster {

namespace {
constexpr const char* kTag = "CHARACTER";
constexpr const char* kRoot = "images/characters/";

// The image folder of a species' attachments.
std::string image_folder(const std::string& species) {
  // These three keep their images one folder deeper: fox gives fox/fox/, cow gives cow/.
  if (species == "dog" || species == "fox" || species == "panda") return species + "/" + species + "/";
  return species + "/";
}
}  // namespace

const std::map<std::string, std::vector<std::string>>& animation_aliases() {
  static const std::map<std::string, std::vector<std::string>> aliases = {
      {"hello", {"hello_1", "hello_2", "hello_3"}},
      {"idle", {"idle_1", "idle_2"}},
      {"idle_happy", {"idle_happy_1", "idle_happy_2"}},
      {"idle_sad", {"idle_sad_1", "idle_sad_2"}},
      {"lose", {"loose_1", "loose_2"}},
      {"random", {"random_1", "random_2", "random_3", "random_4", "random_5", "random_6"}},
      {"walk", {"walk"}},
      {"win", {"winning_1", "winning_2", "winning_3"}}};
  return aliases;
}

Character::Character(App& a, std::string species, double scale) : Object(a, false, 0, 0), species_(std::move(species)) {
  auto& rt = app.rt;
  auto& d = rt.display();
  auto shadow = add_item("shadow", d.new_image(nullptr, std::string(kRoot) + "shadow_ch.png", 162 * scale, 20 * scale));
  if (species_ == "fox") {
    shadow->x = -12;
    shadow->xScale = 0.75;
  }
  const std::string file = rt.storage().resource_dir().string() + "/" + kRoot + species_ + "/" + species_ + ".json";
  // The skeleton is read at a quarter of `scale`: at scale 2 the factor is 0.5, while the shadow
  // above is 324 by 40.
  auto data = pf::SkeletonData::read_file(file, 0.25 * scale, rt.log());
  if (!data) {
    app.log(kTag, "no skeleton data for " + species_);
    return;
  }
  skeleton = std::make_unique<pf::Skeleton>(data, rt.log());
  auto group = skeleton->enable_drawing(pf::display_image_maker(d, std::string(kRoot) + image_folder(species_), ".png"));
  insert(group);
  skeleton->set_to_setup_pose();
  auto mixes = std::make_shared<pf::AnimationStateData>(data);
  mixes->default_mix = 0;
  mixes->set_mix("walk2", "idle", 0.5, rt.log());
  state = std::make_unique<pf::AnimationState>(mixes, rt.log());
  state->add_listener([this](const pf::AnimationEvent& e) {
    if (e.type == pf::AnimationEvent::Event) speak(e.event);
  });
}

Character::~Character() = default;

std::string Character::resolve(const std::string& name) {
  const auto& aliases = animation_aliases();
  auto it = aliases.find(name);
  if (it == aliases.end()) return name;
  const auto& v = it->second;
  // The variant is drawn once per call, so a looping "idle" repeats the one it got. The upper
  // bound is the last index: three variants ask for 0 to 2.
  return v[size_t(app.rt.random().range(0, int64_t(v.size()) - 1))];
}

void Character::setAnimation(const std::string& name, bool loop) {
  animation = name;
  if (state) state->set_animation(0, resolve(name), loop);
}

void Character::addAnimation(const std::string& name, bool loop) {
  animation = name;
  if (state) state->add_animation(0, resolve(name), loop);
}

void Character::addAttachment(const std::string& slot, const std::string& attachment) {
  if (skeleton && !skeleton->set_attachment(slot, attachment)) skeleton->set_attachment(slot, "");
}

// Makes a new object rather than emptying the old one, which the skeleton may still be wearing.
void Character::newSkin() { combined_ = std::make_shared<pf::Skin>("combined"); }

void Character::addSkin(const std::string& name) {
  if (!skeleton) return;
  if (!combined_) newSkin();
  if (auto skin = skeleton->data().find_skin(name)) combined_->add_skin(*skin);
  else app.log(kTag, species_ + " has no skin " + name);
}

void Character::applySkin() {
  if (!skeleton || !combined_) return;
  skeleton->set_skin(combined_);
  // Slots take the new skin's attachments from the setup pose; the animated pose returns at the
  // next update().
  skeleton->set_to_setup_pose();
}

void Character::update(double seconds) {
  if (!skeleton || !state) return;
  // Order matters: time moves first, then the pose is set from it, then the world transforms are
  // worked out from the pose.
  state->update(seconds);
  state->apply(*skeleton);
  skeleton->update_world_transform();
}

void Character::speak(const pf::EventData& e) {
  if (!app.sounds) return;
  const bool free = e.stringValue == "free_channel";
  const int ch = f().sound_channel;
  app.sounds->play_event_sound(e.name, free, ch > 0 ? std::optional<int>(ch) : std::nullopt);
  if (app.setting("debug_osd") && app.debug())
    app.log(kTag, e.name + " (" + std::to_string(e.intValue) + ")");
}

void Character::start_auto_update() {
  // The time base starts now, so the first step is one frame, not the whole
  // time since launch (which would fire every keyed event in that span).
  time_base_ = app.rt.clock().now_ms();
  // The listener holds a bare `this` and checks the weak pointer first, since a character can be
  // freed without destroy() having removed the listener. shared_from_this() needs a shared owner,
  // so this step cannot move into the constructor.
  std::weak_ptr<Object> weak = std::static_pointer_cast<Object>(shared_from_this());
  frame_listener_ = app.rt.add_frame_listener([weak, this](double now) {
    if (weak.expired()) return;
    const double seconds = (now - time_base_) / 1000.0;
    time_base_ = now;
    update(seconds);
  });
}

void Character::on_destroy() {
  // Object::destroy() calls this each time, even when repeated; the zeroed id makes a second run
  // do nothing.
  if (frame_listener_) {
    app.rt.remove_frame_listener(frame_listener_);
    frame_listener_ = 0;
  }
}

CharacterPtr new_character(App& app, const std::string& species, double scale, bool auto_update) {
  auto c = std::make_shared<Character>(app, species, scale);
  if (auto_update) c->start_auto_update();
  c->load();
  return c;
}

}  // namespace duster
