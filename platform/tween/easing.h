#pragma once
// Easing curves: each maps the time fraction of a tween (0..1) to the
// fraction of the way from the start value to the end value. Every curve but
// "continuousLoop" gives exactly 0 at 0 and exactly 1 at 1; "continuousLoop"
// goes there and back (1 at the half, exactly 0 again at the end).
#include <string_view>

namespace pf {

using Easing = double (*)(double t);

namespace easing {

double linear(double t);
double inSine(double t);
double outSine(double t);
double inOutSine(double t);
double inQuad(double t);
double outQuad(double t);
double inOutQuad(double t);
double inCubic(double t);
double outCubic(double t);
double inOutCubic(double t);
double inQuart(double t);
double outQuart(double t);
double inOutQuart(double t);
double inExpo(double t);
double outExpo(double t);
double inOutExpo(double t);
double inBack(double t);
double outBack(double t);
double inOutBack(double t);
double inBounce(double t);
double outBounce(double t);
double inOutBounce(double t);
// Linear to the end value in the first half, back to the start in the second.
double continuousLoop(double t);

// The curve of that name ("linear", "outQuad", "inOutSine", "continuousLoop",
// ...), or nullptr for an unknown name (tweens treat nullptr as linear).
Easing by_name(std::string_view name);

}  // namespace easing
}  // namespace pf
