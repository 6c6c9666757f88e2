#pragma once
// Per-frame updates of display nodes that move on their own (sprites,
// snapshots), without the display module depending on the runtime.
#include <memory>

#include "platform/core/ids.h"

namespace pf {

// Calls node->update() on every runtime frame for as long as the node lives
// (sprites, snapshots); the frame listener removes itself once the node is
// gone or removed. `Rt` is the Runtime (a template so that the display
// module does not link the runtime).
template <class Rt, class N>
void update_on_frames(Rt& rt, const std::shared_ptr<N>& node) {
  auto id = std::make_shared<ListenerId>(0);
  std::weak_ptr<N> weak = node;
  *id = rt.add_frame_listener([&rt, weak, id](double) {
    auto n = weak.lock();
    if (!n || n->removed()) return rt.remove_frame_listener(*id);
    n->update();
  });
}

}  // namespace pf
