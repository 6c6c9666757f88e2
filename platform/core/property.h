#pragma once
// Anything whose numeric properties can be read and written by name: display
// nodes (x, y, xScale, alpha, maskX, ...), audio channel volumes, corner
// offsets. Tweens drive their targets through this interface and hold them
// weakly, so a target that goes away simply ends its tweens.
#include <string_view>

namespace pf {

class Tweenable {
 public:
  virtual ~Tweenable() = default;
  // False when the object has no such property.
  virtual bool get_property(std::string_view name, double& out) const = 0;
  virtual bool set_property(std::string_view name, double value) = 0;
  // True once the object was removed: tweens on it drop themselves quietly.
  virtual bool tween_target_gone() const { return false; }
};

}  // namespace pf
