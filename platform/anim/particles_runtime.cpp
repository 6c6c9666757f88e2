// The kit's automatic per-frame update, kept apart so that code which
// steps the kit itself needs no runtime.
#include "platform/anim/particles.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"

namespace pf {

void ParticleKit::start_auto_update(Runtime& runtime) {
  if (auto_runtime_ == &runtime) return;
  stop_auto_update();
  auto_runtime_ = &runtime;
  last_update_ = 0;  // the first frame takes the time base: a stopped span is not aged
  ListenerId id = runtime.add_frame_listener([this](double now_ms) { update(now_ms); });
  // Particles leave "the screen" where the window ends, which on a wide or
  // tall screen lies beyond the content area; it moves with the window.
  Display& d = runtime.display();
  auto follow = [this, &d] { set_screen({d.visibleLeft(), d.visibleTop(), d.visibleRight(), d.visibleBottom()}); };
  follow();
  ListenerId sized = d.add_size_listener(follow);
  // Each scene loaded from now on begins a new scene of the kit, so that the
  // scene it replaces clears only its own emitters (clear_earlier_scenes).
  runtime.scenes().set_before_create([this](const std::string&) { begin_scene(); });
  stop_auto_ = [&runtime, id, sized] {
    runtime.remove_frame_listener(id);
    runtime.display().remove_size_listener(sized);
    runtime.scenes().set_before_create(nullptr);
  };
}

}  // namespace pf
