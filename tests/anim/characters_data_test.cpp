// The five characters' generated data, read and played by the runtime.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/anim/animation_state.h"
#include "platform/anim/skeleton.h"

namespace pf {
namespace {

TEST(CharacterData, EverySpeciesReadsPlaysAndNamesImagesThatExist) {
  const std::string res = DUSTER_RESOURCE_DIR;
  struct Species {
    const char* name;
    const char* folder;
  } species[] = {{"cow", "cow/"}, {"dog", "dog/dog/"}, {"elephant", "elephant/"}, {"fox", "fox/fox/"},
                 {"panda", "panda/panda/"}};
  for (const auto& sp : species) {
    SCOPED_TRACE(sp.name);
    Log log;
    log.set_capture(true);
    std::string dir = res + "/images/characters/";
    auto data = SkeletonData::read_file(dir + sp.name + "/" + sp.name + ".json", 0.25, log);
    ASSERT_TRUE(data);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    EXPECT_TRUE(data->find_animation("walk"));

    // Every attachment a slot can show (its setup one and those its
    // animations key), in any skin, names an image of the species' folder.
    Skeleton skeleton(data, log);
    std::set<std::pair<int, std::string>> shown;
    for (size_t slot = 0; slot < data->slots.size(); ++slot) shown.insert({int(slot), data->slots[slot].attachment});
    for (const auto& [name, animation] : data->animations)
      for (const auto& tl : animation->slots)
        for (const auto& key : tl.keys)
          if (key.name) shown.insert({tl.slot, *key.name});
    int found = 0;
    for (const auto& [slot, attachment] : shown)
      for (const auto& [name, skin] : data->skins)
        if (const Attachment* a = skin->attachment(slot, attachment)) {
          ++found;
          EXPECT_TRUE(std::filesystem::exists(dir + sp.folder + a->image + ".png")) << a->image;
        }
    EXPECT_GT(found, 5);

    // Every animation plays to its end; each keyed event fires once.
    auto mixes = std::make_shared<AnimationStateData>(data);
    AnimationState state(mixes, log);
    size_t events = 0, keyed = 0;
    state.add_listener([&](const AnimationEvent& e) { events += e.type == AnimationEvent::Event; });
    for (const auto& [name, animation] : data->animations) {
      keyed += animation->events.size();
      state.set_animation(0, name, false);
      for (double t = 0; t <= animation->duration + 0.1; t += 1 / 60.0) {
        state.update(1 / 60.0);
        state.apply(skeleton);
        skeleton.update_world_transform();
      }
    }
    EXPECT_EQ(events, keyed);
    EXPECT_TRUE(log.lines().empty());
  }
}

}  // namespace
}  // namespace pf
