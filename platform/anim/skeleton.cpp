/*
 * Poses a hierarchy of bones and shows an image in each slot that has an attachment.
 * Animation::apply writes local bone values and slot attachments into a Skeleton;
 * update_world_transform then chains the local matrices from parent to child and, once a display
 * group exists, draw turns them into image node fields. So after drawing is enabled, a change of
 * pose, skin or slot shows only at the next update_world_transform. Slots hold bare pointers into
 * skins, which the skeleton keeps alive through its data and its list of used skins.
 */
#include "platform/anim/skeleton.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/anim/bezier.h"

namespace pf {

namespace {

constexpr double kRadians = std::numbers::pi / 180.0;
constexpr const char* kTag = "SKELETON";

// translate(x, y) * rotate(degrees clockwise) * scale(sx, sy)
Affine pose_matrix(double x, double y, double rotation, double sx, double sy) {
  // With y down, a positive angle turns clockwise: at 90 degrees the x axis (1, 0) maps to (0, 1),
  // which points down.
  double c = std::cos(rotation * kRadians), s = std::sin(rotation * kRadians);
  return {c * sx, s * sx, -s * sy, c * sy, x, y};
}

}  // namespace

// --- Skin -------------------------------------------------------------------

void Skin::set_attachment(int slot, Attachment a) {
  // The key copies the name before the move below may empty it.
  auto key = std::make_pair(slot, a.name);
  attachments_[key] = std::move(a);
}

const Attachment* Skin::attachment(int slot, const std::string& name) const {
  auto it = attachments_.find({slot, name});
  return it == attachments_.end() ? nullptr : &it->second;
}

void Skin::add_skin(const Skin& other) {
  if (&other == this) return;
  // Existing map entries are overwritten in place, so slots pointing at them stay valid and see
  // the new values.
  for (const auto& [key, a] : other.attachments_) attachments_[key] = a;
}

// --- Curves and timelines ---------------------------------------------------

Curve Curve::bezier(double cx1, double cy1, double cx2, double cy2) {
  // Control x values outside 0..1 would make time run backwards.
  cx1 = std::clamp(cx1, 0.0, 1.0);
  // Only x is limited. The y values may lie outside 0..1, which lets a value overshoot its key and
  // come back.
  cx2 = std::clamp(cx2, 0.0, 1.0);
  Curve c;
  c.kind = Bezier;
  c.samples = BezierCurve(std::vector<Point>{{0, 0}, {cx1, cy1}, {cx2, cy2}, {1, 1}}).sample(24);
  return c;
}

double Curve::apply(double t) const {
  switch (kind) {
    case Linear: return t;
    // Fraction 0 holds the earlier key's value until the next key's time.
    case Stepped: return 0;
    case Bezier: break;
  }
  // The search needs samples ascending in x. Between samples (0.4, 0.2) and (0.6, 0.5), t = 0.5
  // gives 0.2 + 0.3 * 0.1 / 0.2 = 0.35.
  auto it = std::lower_bound(samples.begin(), samples.end(), t, [](const Point& p, double v) { return p.x < v; });
  if (it == samples.begin()) return samples.front().y;
  if (it == samples.end()) return samples.back().y;
  const Point& lo = *(it - 1);
  const Point& hi = *it;
  double span = hi.x - lo.x;
  return span > 0 ? lo.y + (hi.y - lo.y) * (t - lo.x) / span : hi.y;
}

namespace {

// The timeline's (a, b) at time t: held before the first and after the last
// key, eased between keys by the earlier key's curve.
std::pair<double, double> value_at(const std::vector<BoneKey>& keys, double t) {
  if (t <= keys.front().time) return {keys.front().a, keys.front().b};
  if (t >= keys.back().time) return {keys.back().a, keys.back().b};
  // Here t lies strictly between the first and last key times, so next has a key before it and
  // k1.time > t >= k0.time keeps the divisor positive. Linear keys of 10 at 1 s and 30 at 3 s give
  // 15 at 1.5 s.
  auto next = std::upper_bound(keys.begin(), keys.end(), t, [](double v, const BoneKey& k) { return v < k.time; });
  const BoneKey& k0 = *(next - 1);
  const BoneKey& k1 = *next;
  double f = k0.curve.apply((t - k0.time) / (k1.time - k0.time));
  return {k0.a + (k1.a - k0.a) * f, k0.b + (k1.b - k0.b) * f};
}

}  // namespace

void Animation::apply(Skeleton& skeleton, double t) const {
  auto& pose = skeleton.bones();
  for (const auto& tl : bones) {
    if (tl.keys.empty()) continue;
    // The index is not checked: the animation must belong to the same data as the skeleton.
    Bone& bone = pose[tl.bone];
    const BoneData& setup = *bone.data;
    auto [a, b] = value_at(tl.keys, t);
    switch (tl.kind) {
      // Values are set from the setup pose, not added to the current one, so applying the same t
      // twice gives the same pose. Angles blend as plain numbers: halfway from 170 to -170 is 0,
      // not 180.
      case BoneTimeline::Rotate: bone.rotation = setup.rotation + a; break;
      case BoneTimeline::Translate: bone.x = setup.x + a, bone.y = setup.y + b; break;
      case BoneTimeline::Scale: bone.scaleX = setup.scaleX * a, bone.scaleY = setup.scaleY * b; break;
    }
  }
  auto& shown = skeleton.slots();
  for (const auto& tl : slots) {
    auto next = std::upper_bound(tl.keys.begin(), tl.keys.end(), t,
                                 [](double v, const AttachmentKey& k) { return v < k.time; });
    if (next == tl.keys.begin()) continue;  // before the first key: unchanged
    // The last key at or before t decides. Its name is looked up through the current skin, and a
    // name found in neither skin empties the slot.
    const auto& name = (next - 1)->name;
    shown[tl.slot].attachment = name ? skeleton.get_attachment(tl.slot, *name) : nullptr;
  }
}

// --- SkeletonData lookups ---------------------------------------------------

int SkeletonData::find_bone(const std::string& n) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == n) return int(i);
  return -1;
}

int SkeletonData::find_slot(const std::string& n) const {
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].name == n) return int(i);
  return -1;
}

SkinPtr SkeletonData::find_skin(const std::string& n) const {
  auto it = skins.find(n);
  return it == skins.end() ? nullptr : it->second;
}

std::shared_ptr<const Animation> SkeletonData::find_animation(const std::string& n) const {
  auto it = animations.find(n);
  return it == animations.end() ? nullptr : it->second;
}

// --- Skeleton ---------------------------------------------------------------

void Bone::set_to_setup_pose() {
  x = data->x, y = data->y, rotation = data->rotation, scaleX = data->scaleX, scaleY = data->scaleY;
}

std::shared_ptr<SkeletonData> SkeletonData::empty() {
  auto d = std::make_shared<SkeletonData>();
  // get_attachment uses default_skin without a null check, so even empty data needs one.
  d->default_skin = d->skins["default"] = std::make_shared<Skin>("default");
  return d;
}

Skeleton::Skeleton(SkeletonDataPtr data, Log& log) : data_(std::move(data)), log_(log) {
  if (!data_) {
    log_.debug(kTag, "a skeleton without data: nothing to draw");
    data_ = SkeletonData::empty();
  }
  bones_.resize(data_->bones.size());
  // Bones and slots point into the data's vectors, which data_ keeps alive and which must not be
  // resized afterwards.
  for (size_t i = 0; i < bones_.size(); ++i) bones_[i].data = &data_->bones[i];
  slots_.resize(data_->slots.size());
  for (size_t i = 0; i < slots_.size(); ++i) slots_[i].data = &data_->slots[i];
  shown_.assign(slots_.size(), nullptr);
  set_to_setup_pose();
  update_world_transform();
}

Skeleton::~Skeleton() {
  // A caller may hold the group too, so releasing our pointer alone might leave it in the display
  // tree.
  if (group_) group_->removeSelf();
}

Bone* Skeleton::find_bone(const std::string& name) {
  int i = data_->find_bone(name);
  return i < 0 ? nullptr : &bones_[i];
}

Slot* Skeleton::find_slot(const std::string& name) {
  int i = data_->find_slot(name);
  return i < 0 ? nullptr : &slots_[i];
}

void Skeleton::set_to_setup_pose() {
  set_bones_to_setup_pose();
  set_slots_to_setup_pose();
}

void Skeleton::set_bones_to_setup_pose() {
  for (auto& b : bones_) b.set_to_setup_pose();
}

void Skeleton::set_slots_to_setup_pose() {
  for (size_t i = 0; i < slots_.size(); ++i) {
    const SlotData& d = *slots_[i].data;
    slots_[i].color = d.color;
    slots_[i].attachment = d.attachment.empty() ? nullptr : get_attachment(int(i), d.attachment);
  }
}

void Skeleton::set_skin(SkinPtr skin) {
  // Former skins are kept because drawn_ is keyed by attachment address: a freed address could be
  // reused and match the wrong image.
  if (skin && std::find(used_skins_.begin(), used_skins_.end(), skin) == used_skins_.end()) used_skins_.push_back(skin);
  skin_ = std::move(skin);
  // A slot whose name is in neither skin becomes empty, and a later skin change does not bring it
  // back, since the name is lost with the pointer.
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].attachment) slots_[i].attachment = get_attachment(int(i), slots_[i].attachment->name);
}

bool Skeleton::set_skin(const std::string& name) {
  auto skin = data_->find_skin(name);
  if (!skin) {
    log_.debug(kTag, "unknown skin " + name + " in " + data_->name);
    return false;
  }
  set_skin(skin);
  return true;
}

const Attachment* Skeleton::get_attachment(int slot, const std::string& name) const {
  if (skin_)
    if (const Attachment* a = skin_->attachment(slot, name)) return a;
  return data_->default_skin->attachment(slot, name);
}

bool Skeleton::set_attachment(const std::string& slot, const std::string& name) {
  int i = data_->find_slot(slot);
  if (i < 0) {
    log_.debug(kTag, "unknown slot " + slot + " in " + data_->name);
    return false;
  }
  slots_[i].attachment = name.empty() ? nullptr : get_attachment(i, name);
  return true;
}

void Skeleton::update_world_transform() {
  for (auto& b : bones_) {
    Affine local = pose_matrix(b.x, b.y, b.rotation, b.scaleX, b.scaleY);
    // The parent's world matrix must already be up to date, so parents have to precede their
    // children in the data.
    b.world = b.data->parent < 0 ? local : bones_[b.data->parent].world * local;
  }
  if (group_) draw();
}

GroupPtr Skeleton::enable_drawing(ImageMaker images) {
  // On later calls `images` is ignored.
  if (!group_) {
    group_ = std::make_shared<Group>();
    images_ = std::move(images);
    draw();
  }
  return group_;
}

void Skeleton::draw() {
  int index = 0;  // where the next shown image belongs in the group
  for (size_t i = 0; i < slots_.size(); ++i) {
    const Slot& slot = slots_[i];
    const Attachment* a = slot.attachment;
    std::shared_ptr<ImageNode> want;
    if (a) {
      Drawn& d = drawn_[{int(i), a}];
      // Placement is recomputed on each draw, so only a changed image name or size needs a new
      // node.
      if (!d.node || d.image != a->image || d.width != a->width || d.height != a->height)
        d = {a->image, a->width, a->height, make_image(images_, a->image, a->width, a->height)};
      want = d.node;
      Affine m = bones_[slot.data->bone].world * pose_matrix(a->x, a->y, a->rotation, a->scaleX, a->scaleY);
      ImageNode& n = *want;
      n.x = m.tx;
      n.y = m.ty;
      // Splits the matrix into a turn and two scales. xScale is never negative, so a mirror ends
      // up in yScale: scaleX -1 becomes half a turn with yScale -1. A zero xScale would divide by
      // zero, hence the 0.
      n.rotation = std::atan2(m.b, m.a) / kRadians;
      n.xScale = std::hypot(m.a, m.b);
      n.yScale = n.xScale > 0 ? (m.a * m.d - m.b * m.c) / n.xScale : 0;
      // The slot's alpha goes into the node's alpha alone; putting it into the fill as well would
      // apply it twice.
      n.fill = {slot.color.r, slot.color.g, slot.color.b, 1};
      n.alpha = slot.color.a;
    }
    // The group is touched only when a slot's image changes. Earlier slots are already settled, so
    // if slots 0 and 2 are showing and slot 1 gains an image, it goes in at index 1, between them.
    if (shown_[i] != want.get()) {
      if (shown_[i]) group_->detach(shown_[i]);
      if (want) group_->insert(size_t(index), want);
      shown_[i] = want.get();
    }
    if (want) ++index;
  }
}

}  // namespace pf
