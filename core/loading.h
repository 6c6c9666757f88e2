#pragma once
// The loading indicator: dots that turn while a list loads. The caller
// places the object and ends the animation by destroying it.
#include "core/lib_object.h"

namespace duster {

// An object whose items.sprite plays the 18-frame, 720 ms loop of
// "cross_v3/loading.png". The parameter record is accepted and not read.
ObjectPtr new_loading_dots(App& app, const pf::Json& params = nullptr);

}  // namespace duster
