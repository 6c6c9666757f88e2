#pragma once
// The game's three filter effects: two waving flags (one swaying mostly up
// and down, one mostly sideways) and a water ripple. Each maps a pixel's
// texture coordinates, the running time and the node's four parameters
// (amount, intensity, speed, offset) to where the image is read, and is
// redrawn every frame.
#include "platform/display/effects.h"

namespace duster::shaders {

// "filter.custom.flag_shader": u' = u + 0.1 a sin(i v + (t + o) s), then
// v' = v + 0.75 a cos(i u' + (t + o) s).
pf::EffectDef shader_flag();
// "filter.custom.flag_shader_h": the same with the factors 0.75 and 0.1
// exchanged.
pf::EffectDef shader_flag_h();
// "filter.custom.water_shader": a ripple that ignores its parameters.
pf::EffectDef shader_water();

}  // namespace duster::shaders
