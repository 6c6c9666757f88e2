// The five characters' data holds what the game asks of it: the animation
// and skin names its callers use, an image for every attachment, and voice
// events that name sounds that exist.
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "tests/resources/index.h"
#include "tests/resources/sound_names.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Names = std::vector<std::string>;

// Paths sit below images/characters and differ from the folder that holds the species' json: the
// dog, fox and panda images lie one level deeper. The lookup uses at(), which throws for a species
// without an entry, so a species added to the suite needs one here too.
const std::map<std::string, std::string> kImageFolder = {
    {"cow", "cow/"}, {"dog", "dog/dog/"}, {"elephant", "elephant/"}, {"fox", "fox/fox/"}, {"panda", "panda/panda/"}};

// The variants of the aliases that the characters resolve, for every species
// that plays them.
const Names kAliasVariants = {"hello_1", "hello_2", "hello_3", "idle_1", "idle_2", "idle_happy_1", "idle_happy_2",
                              "idle_sad_1", "idle_sad_2", "loose_1", "loose_2", "random_1", "random_2",
                              "random_3", "random_4", "random_5", "random_6", "walk", "winning_1", "winning_2",
                              "winning_3"};
// Asked of the fox on top of kAliasVariants.
const Names kFoxOwn = {"walk2", "splash_1", "splash_2", "splash_3", "splash_4", "splash_5", "losing_1", "losing_2"};
// Asked of the dog in place of kAliasVariants, not in addition to it.
const Names kDogOwn = {"sad_1",       "sad_2",       "sad_random_1", "sad_random_3", "well_done_1",
                       "well_done_2", "well_done_3", "winning",      "happy_1",      "happy_2"};

// The initial gives the three body skins, so "c" yields c1, c2 and c3, followed by the pupils and
// then the addons. "default" is not in the result.
Names customer_skins(const std::string& initial, const Names& addons) {
  Names out = {initial + "1", initial + "2", initial + "3", "pupil_1", "pupil_2", "pupil_3"};
  out.insert(out.end(), addons.begin(), addons.end());
  return out;
}

// Exceptions are off, so text that is not JSON comes back as a discarded value, for which
// is_object() is false. Callers assert is_object() before they index into the result.
json load(const std::string& species) {
  auto p = restest::res_dir() / "images/characters" / species / (species + ".json");
  return json::parse(restest::read_file(p), nullptr, false);
}

// Regular files only, as paths relative to the resource folder with forward slashes on every
// platform.
std::set<std::string> made_files() {
  std::set<std::string> out;
  for (auto& f : fs::recursive_directory_iterator(restest::res_dir()))
    if (f.is_regular_file()) out.insert(fs::relative(f.path(), restest::res_dir()).generic_string());
  return out;
}

class Characters : public ::testing::TestWithParam<std::string> {};

TEST_P(Characters, DataHoldsWhatTheGameAsksFor) {
  const auto& species = GetParam();
  auto data = load(species);
  ASSERT_TRUE(data.is_object()) << species << ".json is missing or not JSON";

  Names anims = species == "dog" ? kDogOwn : kAliasVariants;
  if (species == "fox") anims.insert(anims.end(), kFoxOwn.begin(), kFoxOwn.end());
  // If "animations" is absent, operator[] inserts a null, and contains() on null is false: each
  // name is then reported as lacking instead of the test throwing.
  for (auto& a : anims) EXPECT_TRUE(data["animations"].contains(a)) << species << " lacks animation " << a;

  // The dog and fox keep this list; the three customers replace it.
  Names skins = {"default"};
  if (species == "cow") skins = customer_skins("c", {"top_1", "top_2", "top_3", "top_4", "necklace_1", "necklace_2", "necklace_3"});
  if (species == "elephant") skins = customer_skins("e", {"apron_1", "apron_2", "top_1", "top_2", "top_3", "shoes_1", "bowtie"});
  if (species == "panda") skins = customer_skins("p", {"glasses_1", "glasses_2", "top_1", "top_2", "top_3"});
  for (auto& s : skins) EXPECT_TRUE(data["skins"].contains(s)) << species << " lacks skin " << s;

  // A skin dresses a slot under the name the slot shows in the setup pose,
  // so that applying the combined skin shows it and a later skin replaces it.
  std::map<std::string, std::string> setup;
  for (auto& slot : data["slots"])
    if (slot.contains("attachment")) setup[slot["name"].get<std::string>()] = slot["attachment"].get<std::string>();
  for (auto& [skin, by_slot] : data["skins"].items())
    for (auto& [slot, atts] : by_slot.items()) {
      // A slot with no setup attachment has no name to match. Skipping it also keeps setup[slot]
      // below from inserting an empty one.
      if (!setup.count(slot)) continue;
      EXPECT_TRUE(atts.contains(setup[slot])) << species << " skin " << skin << " dresses " << slot
                                              << " without its setup attachment " << setup[slot];
    }
}

TEST_P(Characters, EveryAttachmentHasItsImages) {
  const auto& species = GetParam();
  auto data = load(species);
  ASSERT_TRUE(data.is_object());
  std::set<std::string> bones, slots;
  // Bones are gathered first because each slot is checked against them as it is read.
  for (auto& b : data["bones"]) bones.insert(b["name"].get<std::string>());
  for (auto& s : data["slots"]) {
    slots.insert(s["name"].get<std::string>());
    EXPECT_TRUE(bones.count(s["bone"].get<std::string>())) << species << " slot " << s["name"];
  }
  auto folder = restest::res_dir() / "images/characters" / kImageFolder.at(species);
  // The nesting is skin name, then slot name, then attachment name.
  for (auto& [skin, by_slot] : data["skins"].items())
    for (auto& [slot, atts] : by_slot.items()) {
      EXPECT_TRUE(slots.count(slot)) << species << " skin " << skin << " dresses unknown slot " << slot;
      for (auto& [name, att] : atts.items()) {
        // An attachment without an "image" field uses its own name: "hat" alone would need hat.png
        // and hat-hd.png.
        auto image = att.value("image", name);
        EXPECT_TRUE(fs::exists(folder / (image + ".png"))) << species << ": " << image;
        EXPECT_TRUE(fs::exists(folder / (image + "-hd.png"))) << species << ": " << image << "-hd";
        // A missing width reads as null, and get<double>() then throws, which ends the test for
        // this species.
        EXPECT_GT(att["width"].get<double>(), 0);
        EXPECT_GT(att["height"].get<double>(), 0);
      }
    }
}

TEST_P(Characters, VoiceEventsNameRealSounds) {
  const auto& species = GetParam();
  auto data = load(species);
  ASSERT_TRUE(data.is_object());
  // Built from the files on disk, so an event passes only if its sound is there.
  auto sounds = restest::sound_names(made_files());
  int events = 0;
  for (auto& [anim, a] : data["animations"].items()) {
    if (!a.contains("events")) continue;
    for (auto& ev : a["events"]) {
      ++events;
      auto name = ev["name"].get<std::string>();
      EXPECT_TRUE(data["events"].contains(name)) << species << "/" << anim << ": undeclared event " << name;
      EXPECT_TRUE(restest::is_sound_or_set(sounds, name)) << species << "/" << anim << ": " << name << " names no sound";
    }
  }
  // Without any events the checks above would never run and the test would pass empty.
  EXPECT_GT(events, 0) << species << " never speaks";
}

// Each test runs once per species, loading the data afresh.
INSTANTIATE_TEST_SUITE_P(Species, Characters, ::testing::Values("cow", "dog", "elephant", "fox", "panda"));

}  // namespace
