// Reads skeleton data from our JSON format (docs/formats/skeleton.md).
#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/anim/skeleton.h"
#include "platform/data/json.h"

namespace pf {

namespace {

using nlohmann::json;
constexpr const char* kTag = "SKELETON";

// A missing key, a value of another type, or a `j` that is no object all give the fallback, so
// callers need no checks of their own.
double num(const json& j, const char* key, double fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : fallback;
}

// A whole number, clamped into int's range.
int whole(const json& j, const char* key, int fallback) {
  // Converting an out-of-range double to int is undefined, hence the clamp: 1e12 becomes INT_MAX.
  // v == v is false only for NaN. Fractions are cut off, so 2.9 gives 2.
  double v = num(j, key, fallback);
  return v == v ? int(std::clamp(v, double(INT_MIN), double(INT_MAX))) : fallback;
}

std::string text(const json& j, const char* key, const std::string& fallback = "") {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// "rrggbbaa" (or "rrggbb") hex; anything else is white.
Color color(const std::string& hex) {
  // Six digits leave alpha at 255, opaque: "80ff00" gives about 0.5, 1, 0 and alpha 1.
  unsigned r = 255, g = 255, b = 255, a = 255;
  if (hex.size() == 8) std::sscanf(hex.c_str(), "%2x%2x%2x%2x", &r, &g, &b, &a);
  if (hex.size() == 6) std::sscanf(hex.c_str(), "%2x%2x%2x", &r, &g, &b);
  return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
}

// A missing or malformed curve reads as linear and does not fail the file.
Curve curve(const json& key) {
  auto it = key.find("curve");
  if (it == key.end()) return {};
  if (it->is_string() && *it == "stepped") return {Curve::Stepped, {}};
  // The types are checked first because converting a non-number would throw, and parse would then
  // give up the whole file.
  if (it->is_array() && it->size() == 4 && std::all_of(it->begin(), it->end(), [](const json& v) { return v.is_number(); }))
    return Curve::bezier((*it)[0], (*it)[1], (*it)[2], (*it)[3]);
  return {};
}

// Builds SkeletonData from a parsed document, resolving bone and slot names to indices. Trouble in
// the bones fails the whole file, because everything else hangs on them; a bad slot, attachment or
// timeline is logged and left out.
class Reader {
 public:
  Reader(double scale, Log& log) : scale_(scale), log_(log) {}

  std::shared_ptr<SkeletonData> read(const json& root) {
    if (!root.is_object()) {
      reject("not a JSON object");
      return nullptr;
    }
    auto d = std::make_shared<SkeletonData>();
    if (auto s = root.find("skeleton"); s != root.end() && s->is_object()) d->name = text(*s, "name");
    // The order matters: slots look up bones, skins look up slots, and animations look up bones,
    // slots and the events' default values.
    if (!read_bones(root, *d)) return nullptr;
    read_slots(root, *d);
    read_skins(root, *d);
    read_events(root, *d);
    read_animations(root, *d);
    return d;
  }

 private:
  // Returns false so that read_bones can log and fail in one statement.
  bool reject(const std::string& why) {
    log_.debug(kTag, "bad skeleton data: " + why);
    return false;
  }
  void skip(const std::string& what) { log_.debug(kTag, "skipped " + what); }

  bool read_bones(const json& root, SkeletonData& d) {
    auto bones = root.find("bones");
    if (bones == root.end() || !bones->is_array() || bones->empty()) return reject("no bones");
    for (const auto& jb : *bones) {
      BoneData b;
      b.name = text(jb, "name");
      if (b.name.empty()) return reject("a bone without a name");
      // The first bone is the root, whatever parent it names. Each later one must name a bone
      // already read, so a parent's index is always lower than its child's, as
      // Skeleton::update_world_transform requires.
      if (!d.bones.empty()) {
        b.parent = d.find_bone(text(jb, "parent"));
        if (b.parent < 0) return reject("bone " + b.name + " has no known parent");
      }
      // Only lengths take the reader's scale: at 0.5 an x of 40 becomes 20, while angles and scale
      // factors stay as written.
      b.x = num(jb, "x", 0) * scale_;
      b.y = num(jb, "y", 0) * scale_;
      b.rotation = num(jb, "rotation", 0);
      b.scaleX = num(jb, "scaleX", 1);
      b.scaleY = num(jb, "scaleY", 1);
      b.length = num(jb, "length", 0) * scale_;
      d.bones.push_back(std::move(b));
    }
    return true;
  }

  void read_slots(const json& root, SkeletonData& d) {
    auto slots = root.find("slots");
    if (slots == root.end() || !slots->is_array()) return;
    for (const auto& js : *slots) {
      SlotData s;
      s.name = text(js, "name");
      s.bone = d.find_bone(text(js, "bone"));
      // A slot without a "bone" text also ends here, since no bone has an empty name. Skipped
      // slots take no index, so skins and animations must find slots by name, not by their
      // position in the file.
      if (s.name.empty() || s.bone < 0) {
        skip("slot " + s.name + " without a known bone");
        continue;
      }
      // Not checked against the skins, which are read later; a name that no skin has leaves the
      // slot empty when posed.
      s.attachment = text(js, "attachment");
      s.color = color(text(js, "color", "ffffffff"));
      d.slots.push_back(std::move(s));
    }
  }

  void read_skins(const json& root, SkeletonData& d) {
    if (auto skins = root.find("skins"); skins != root.end() && skins->is_object()) {
      for (const auto& [skin_name, jskin] : skins->items()) {
        auto skin = std::make_shared<Skin>(skin_name);
        if (jskin.is_object())
          for (const auto& [slot_name, jslot] : jskin.items()) read_slot_attachments(d, *skin, slot_name, jslot);
        // Entered even when nothing in it was usable, so that choosing the skin by name still
        // succeeds.
        d.skins[skin_name] = skin;
      }
    }
    d.default_skin = d.find_skin("default");
    // The new skin goes into the map as well, so finding "default" by name gives the same object
    // as default_skin.
    if (!d.default_skin) d.default_skin = d.skins["default"] = std::make_shared<Skin>("default");
  }

  void read_slot_attachments(const SkeletonData& d, Skin& skin, const std::string& slot_name, const json& jslot) {
    int slot = d.find_slot(slot_name);
    if (slot < 0 || !jslot.is_object()) {
      skip("skin " + skin.name() + ": unknown slot " + slot_name);
      return;
    }
    for (const auto& [name, ja] : jslot.items()) {
      Attachment a;
      a.name = name;
      // Without an "image" text the attachment's own name serves as the image name.
      a.image = text(ja, "image", name);
      a.x = num(ja, "x", 0) * scale_;
      a.y = num(ja, "y", 0) * scale_;
      a.rotation = num(ja, "rotation", 0);
      a.scaleX = num(ja, "scaleX", 1);
      a.scaleY = num(ja, "scaleY", 1);
      a.width = num(ja, "width", 0) * scale_;
      a.height = num(ja, "height", 0) * scale_;
      // Width and height have no usable default: a missing one reads as 0 and drops the
      // attachment. An entry that is not an object ends here too.
      if (!(a.width > 0 && a.height > 0)) {
        skip("attachment " + name + " of skin " + skin.name() + ": no size");
        continue;
      }
      skin.set_attachment(slot, std::move(a));
    }
  }

  void read_events(const json& root, SkeletonData& d) {
    auto events = root.find("events");
    if (events == root.end() || !events->is_object()) return;
    // These values are the defaults that read_event_keys copies into each key of the same name.
    for (const auto& [name, je] : events->items())
      d.events[name] = {name, whole(je, "int", 0), text(je, "string")};
  }

  void read_animations(const json& root, SkeletonData& d) {
    auto anims = root.find("animations");
    if (anims == root.end() || !anims->is_object()) return;
    for (const auto& [name, ja] : anims->items()) {
      if (!ja.is_object()) {
        skip("animation " + name);
        continue;
      }
      auto a = std::make_shared<Animation>();
      a->name = name;
      // Collects the latest key time over the three readers below, so they must run before the
      // duration is set.
      double last = 0;
      read_bone_timelines(d, ja, *a, last);
      read_slot_timelines(d, ja, *a, last);
      read_event_keys(d, ja, *a, last);
      // A given duration wins even over later keys. With the last key at 1.2 s, no "duration"
      // gives 1.2, and a "duration" of 2 holds the last pose for 0.8 s.
      a->duration = std::max(0.0, num(ja, "duration", last));
      d.animations[name] = a;
    }
  }

  // Keys of one timeline, sorted by time; `last` grows to the latest time.
  template <class Key, class Make>
  std::vector<Key> keys(const json& jkeys, double& last, Make make) {
    std::vector<Key> out;
    if (!jkeys.is_array()) return out;
    for (const auto& jk : jkeys) {
      if (!jk.is_object()) continue;
      Key k = make(jk);
      // The time is set here for all key types, so `make` can leave it at 0. Negative times become
      // 0.
      k.time = std::max(0.0, num(jk, "time", 0));
      last = std::max(last, k.time);
      out.push_back(std::move(k));
    }
    // Stable, because two keys at one time make a jump and their file order counts: with 10 then
    // 20 at 1 s, value_at approaches 10 before that time and starts from 20 at it.
    std::stable_sort(out.begin(), out.end(), [](const Key& x, const Key& y) { return x.time < y.time; });
    return out;
  }

  void read_bone_timelines(const SkeletonData& d, const json& ja, Animation& a, double& last) {
    auto bones = ja.find("bones");
    if (bones == ja.end() || !bones->is_object()) return;
    for (const auto& [bone_name, jb] : bones->items()) {
      int bone = d.find_bone(bone_name);
      if (bone < 0 || !jb.is_object()) {
        skip("animation " + a.name + ": unknown bone " + bone_name);
        continue;
      }
      struct Kind {
        const char* key;
        BoneTimeline::Kind kind;
        const char* first;
        const char* second;
        double fallback, scale;
      };
      // The fallbacks are the values that change nothing in Animation::apply: 0 where it adds to
      // the setup pose, 1 where it multiplies. Only translation is a length, so only it takes
      // scale_.
      const Kind kinds[] = {{"rotate", BoneTimeline::Rotate, "angle", "", 0, 1},
                            {"translate", BoneTimeline::Translate, "x", "y", 0, scale_},
                            {"scale", BoneTimeline::Scale, "x", "y", 1, 1}};
      for (const Kind& k : kinds) {
        auto jt = jb.find(k.key);
        if (jt == jb.end()) continue;
        BoneTimeline tl{k.kind, bone, keys<BoneKey>(*jt, last, [&](const json& jk) {
                          return BoneKey{0, num(jk, k.first, k.fallback) * k.scale,
                                         num(jk, k.second, k.fallback) * k.scale, curve(jk)};
                        })};
        // Empty timelines are dropped, since value_at reads the first and last key.
        if (!tl.keys.empty()) a.bones.push_back(std::move(tl));
      }
    }
  }

  void read_slot_timelines(const SkeletonData& d, const json& ja, Animation& a, double& last) {
    auto slots = ja.find("slots");
    if (slots == ja.end() || !slots->is_object()) return;
    for (const auto& [slot_name, js] : slots->items()) {
      int slot = d.find_slot(slot_name);
      // The contains test must come before js["attachment"] below: on a const object, operator[]
      // with a missing key is undefined.
      if (slot < 0 || !js.is_object() || !js.contains("attachment")) {
        skip("animation " + a.name + ": slot timeline of " + slot_name);
        continue;
      }
      AttachmentTimeline tl{slot, keys<AttachmentKey>(js["attachment"], last, [](const json& jk) {
                              AttachmentKey k;
                              // A null or missing name leaves nullopt, which empties the slot from
                              // that time on.
                              if (auto n = jk.find("name"); n != jk.end() && n->is_string()) k.name = n->get<std::string>();
                              return k;
                            })};
      if (!tl.keys.empty()) a.slots.push_back(std::move(tl));
    }
  }

  void read_event_keys(const SkeletonData& d, const json& ja, Animation& a, double& last) {
    auto events = ja.find("events");
    if (events == ja.end()) return;
    a.events = keys<EventKey>(*events, last, [&](const json& jk) {
      EventKey k;
      k.event.name = text(jk, "name");
      auto known = d.events.find(k.event.name);
      // Starts from the event's defaults, which the key's own fields then override: with a default
      // int of 3, a key without "int" keeps 3 and one with 5 gives 5. An unknown event keeps its
      // name and is not dropped.
      if (known != d.events.end()) k.event = known->second;
      k.event.intValue = whole(jk, "int", k.event.intValue);
      k.event.stringValue = text(jk, "string", k.event.stringValue);
      return k;
    });
  }

  double scale_;
  Log& log_;
};

}  // namespace

std::shared_ptr<SkeletonData> SkeletonData::parse(const std::string& json_text, double scale, Log& log) {
  // Written as a negation so that NaN is caught as well as zero and negative scales.
  if (!(scale > 0)) {
    log.debug(kTag, "scale " + std::to_string(scale) + " is not positive: reading at 1");
    scale = 1;
  }
  std::string why;
  const auto root = parse_json(json_text, &why);
  if (!root) {
    log.debug(kTag, "bad skeleton data: " + why);
    return nullptr;
  }
  // Turns a JSON type or access error during reading into a debug line and nullptr, so callers
  // have one kind of failure to handle.
  try {
    return Reader(scale, log).read(*root);
  } catch (const json::exception& e) {
    log.debug(kTag, std::string("bad skeleton data: ") + e.what());
    return nullptr;
  }
}

std::shared_ptr<SkeletonData> SkeletonData::read_file(const std::string& path, double scale, Log& log) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log.debug(kTag, "no skeleton file " + path);
    return nullptr;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  auto data = parse(buf.str(), scale, log);
  // The name appears in the skeleton's debug lines about unknown skins and slots, so unnamed data
  // is identified by its path.
  if (data && data->name.empty()) data->name = path;
  return data;
}

}  // namespace pf
