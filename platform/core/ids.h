#pragma once
#include <cstdint>

namespace pf {
// Identifies a registered listener (bus, frame, touch, key, system).
using ListenerId = uint64_t;
}  // namespace pf
