#pragma once
// The skeletal-animation runtime: skeleton data read from our JSON format
// (docs/formats/skeleton.md), skins of image attachments, and skeletons that
// pose their bones and draw their slots as ImageNodes in a display group.
// Coordinates are the display tree's: y down, degrees clockwise.
// The animation state that drives a skeleton is in animation_state.h.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/anim/image_maker.h"
#include "platform/core/log.h"
#include "platform/display/node.h"

namespace pf {

struct BoneData {
  std::string name;
  int parent = -1;  // index into the bones, -1 for the root
  double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, length = 0;
};

struct SlotData {
  std::string name;
  int bone = 0;
  std::string attachment;  // setup attachment, "" for none
  Color color{1, 1, 1, 1};
};

// An image attachment, already at the data's scale.
struct Attachment {
  std::string name;
  std::string image;  // file name without ".png", relative to the image folder
  double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  double width = 0, height = 0;
};

// Attachments by slot and name.
class Skin {
 public:
  explicit Skin(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  void set_attachment(int slot, Attachment a);
  // nullptr when the skin has none for that slot and name.
  const Attachment* attachment(int slot, const std::string& name) const;
  // Copies every attachment of `other`; one for the same slot and name
  // replaces what was there.
  void add_skin(const Skin& other);
  size_t size() const { return attachments_.size(); }

 private:
  std::string name_;
  std::map<std::pair<int, std::string>, Attachment> attachments_;
};
using SkinPtr = std::shared_ptr<Skin>;

struct EventData {
  std::string name;
  int intValue = 0;
  std::string stringValue;
};

// How a key eases toward the next one.
struct Curve {
  enum Kind { Linear, Stepped, Bezier } kind = Linear;
  // Bezier: samples of the cubic from (0, 0) to (1, 1), as (time, value)
  // fractions, used to map a time fraction to a value fraction.
  std::vector<Point> samples;
  static Curve bezier(double cx1, double cy1, double cx2, double cy2);
  double apply(double t) const;
};

struct BoneKey {
  double time = 0;
  double a = 0, b = 0;  // angle, or x and y
  Curve curve;
};
struct BoneTimeline {
  enum Kind { Rotate, Translate, Scale } kind = Rotate;
  int bone = 0;
  std::vector<BoneKey> keys;  // sorted by time
};
struct AttachmentKey {
  double time = 0;
  std::optional<std::string> name;  // nullopt empties the slot
};
struct AttachmentTimeline {
  int slot = 0;
  std::vector<AttachmentKey> keys;
};
struct EventKey {
  double time = 0;
  EventData event;
};

class Skeleton;

struct Animation {
  std::string name;
  double duration = 0;  // seconds
  std::vector<BoneTimeline> bones;
  std::vector<AttachmentTimeline> slots;
  std::vector<EventKey> events;  // sorted by time
  // Poses the keyed bones and slots at animation time `t` (seconds), from
  // the setup pose. Unkeyed bones and slots are left alone.
  void apply(Skeleton& skeleton, double t) const;
};

class SkeletonData {
 public:
  // Reads our JSON format at `scale` (lengths, positions and sizes are
  // multiplied by it). Malformed data: a debug line and nullptr.
  static std::shared_ptr<SkeletonData> parse(const std::string& json_text, double scale, Log& log);
  static std::shared_ptr<SkeletonData> read_file(const std::string& path, double scale, Log& log);
  // No bones, slots or animations: what a skeleton or state given no data
  // works on, so that missing data draws and plays nothing.
  static std::shared_ptr<SkeletonData> empty();

  std::string name;
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;  // in draw order
  std::map<std::string, SkinPtr> skins;
  SkinPtr default_skin;  // never null (empty when the data has none)
  std::map<std::string, EventData> events;
  std::map<std::string, std::shared_ptr<const Animation>> animations;

  // -1 / nullptr when there is no such entry.
  int find_bone(const std::string& name) const;
  int find_slot(const std::string& name) const;
  SkinPtr find_skin(const std::string& name) const;
  std::shared_ptr<const Animation> find_animation(const std::string& name) const;
};
using SkeletonDataPtr = std::shared_ptr<const SkeletonData>;

struct Bone {
  const BoneData* data = nullptr;
  double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // local pose
  Affine world;  // set by update_world_transform
  void set_to_setup_pose();
};

struct Slot {
  const SlotData* data = nullptr;
  const Attachment* attachment = nullptr;
  Color color{1, 1, 1, 1};
};

// One posed instance of skeleton data (null data: an empty skeleton, with a
// debug line). Headless until enable_drawing.
class Skeleton {
 public:
  Skeleton(SkeletonDataPtr data, Log& log);
  ~Skeleton();
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  const SkeletonData& data() const { return *data_; }
  // The posed bones and slots, in the data's order (slots in draw order).
  std::vector<Bone>& bones() { return bones_; }
  std::vector<Slot>& slots() { return slots_; }
  // nullptr when the data has no such bone or slot.
  Bone* find_bone(const std::string& name);
  Slot* find_slot(const std::string& name);

  void set_to_setup_pose();
  void set_bones_to_setup_pose();
  // Every slot shows its setup attachment (looked up in the current skin,
  // else the default skin) and its setup colour.
  void set_slots_to_setup_pose();

  // Makes `skin` current (an empty SkinPtr: the default skin only). Slots
  // keep their attachment names and now take them from the new skin where it
  // has them.
  void set_skin(SkinPtr skin);
  // By name from the data; unknown names: a debug line and false.
  bool set_skin(const std::string& name);
  const SkinPtr& skin() const { return skin_; }
  // The attachment of that slot and name in the current skin, else in the
  // default skin, else nullptr.
  const Attachment* get_attachment(int slot, const std::string& name) const;
  // Shows that attachment in the slot (empties it when neither skin has it,
  // or when `name` is empty). False for an unknown slot.
  bool set_attachment(const std::string& slot, const std::string& name);

  // Computes every bone's world matrix from the local poses and, when
  // drawing, places the slots' images (making each the first time it shows).
  void update_world_transform();

  // Creates the display group that shows the skeleton: one ImageNode per
  // slot with an attachment, in draw order, made through `images` with the
  // attachment's image name and size. Returns the group (the same one when
  // called again).
  GroupPtr enable_drawing(ImageMaker images = {});
  // The display group, or nullptr while headless.
  const GroupPtr& group() const { return group_; }

 private:
  void draw();

  SkeletonDataPtr data_;
  Log& log_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;
  SkinPtr skin_;
  GroupPtr group_;
  ImageMaker images_;
  // Images already made, by slot and attachment; the image name and size
  // are kept because a skin may replace an attachment in place.
  struct Drawn {
    std::string image;
    double width = 0, height = 0;
    std::shared_ptr<ImageNode> node;
  };
  std::map<std::pair<int, const Attachment*>, Drawn> drawn_;
  std::vector<ImageNode*> shown_;    // per slot: the image in the group, if any
  std::vector<SkinPtr> used_skins_;  // keeps the attachments slots point to alive
};

}  // namespace pf
