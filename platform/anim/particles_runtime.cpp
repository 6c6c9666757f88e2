// The kit's automatic per-frame update, kept apart so that code which
// steps the kit itself needs no runtime.
#include "platform/anim/particles.h"
#include "platform/runtime/runtime.h"

namespace pf {

void ParticleKit::start_auto_update(Runtime& runtime) {
  if (auto_runtime_ == &runtime) return;
  stop_auto_update();
  auto_runtime_ = &runtime;
  last_update_ = 0;  // the first frame takes the time base: a stopped span is not aged
  ListenerId id = runtime.add_frame_listener([this](double now_ms) { update(now_ms); });
  stop_auto_ = [&runtime, id] { runtime.remove_frame_listener(id); };
}

}  // namespace pf
