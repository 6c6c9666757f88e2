/*
 * Builds the easing curves from a few basic shapes and finds them by name. Most shapes are written
 * as "in" curves, from which out_of and in_out derive the other forms by reflection. The shapes
 * are template arguments, so each combination is a plain function whose address fits the Easing
 * type and the name table.
 */
#include "platform/tween/easing.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace pf::easing {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kBack = 1.70158;  // overshoot of the back curves (about 10 %)

// Pins the ends so that a tween lands exactly on its start and end values.
template <double (*F)(double)>
double pinned(double t) {
  // Fractions outside 0..1 are held at the ends too. The exact 1 matters to Tweens::set_all, which
  // compares with 1.0 to store the end value unrounded.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return F(t);
}

// In-out from an "in" curve: the first half runs it, the second mirrors it.
template <double (*In)(double)>
double in_out(double t) {
  // With quad_in, 0.25 gives 0.25 / 2 = 0.125 and 0.75 gives 1 - 0.25 / 2 = 0.875; both halves
  // meet at 0.5.
  return t < 0.5 ? In(2 * t) / 2 : 1 - In(2 - 2 * t) / 2;
}
template <double (*In)(double)>
double out_of(double t) {
  // Turns the curve by half a turn, so a slow start becomes a slow end: quad_in at 0.25 gives 1 -
  // 0.5625 = 0.4375.
  return 1 - In(1 - t);
}

double sine_in(double t) { return 1 - std::cos(t * kPi / 2); }
double quad_in(double t) { return t * t; }
double cubic_in(double t) { return t * t * t; }
double quart_in(double t) { return t * t * t * t; }
// Scaled so that it meets 0 and 1 without the classic 0.001 jump.
double expo_in(double t) {
  // This is the value of the power at t = 0 (2^-10); subtracting it and dividing by the rest
  // stretches the curve to the full 0..1.
  constexpr double floor = 1.0 / 1024;
  return (std::pow(2.0, 10 * t - 10) - floor) / (1 - floor);
}
// Negative until t reaches kBack / (kBack + 1), about 0.63, so a property first moves away from
// its end value; the out form passes the end instead.
double back_in(double t) { return t * t * ((kBack + 1) * t - kBack); }
double bounce_out(double t) {
  // Since n is d squared, each parabola reaches 1 where the next begins: at t = 2 / d the second
  // gives 0.25 + 0.75. The subtracted offsets are the low points of the later arcs.
  constexpr double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) return t -= 1.5 / d, n * t * t + 0.75;
  if (t < 2.5 / d) return t -= 2.25 / d, n * t * t + 0.9375;
  return t -= 2.625 / d, n * t * t + 0.984375;
}
double bounce_in(double t) { return 1 - bounce_out(1 - t); }
double plain(double t) { return t; }

}  // namespace

double linear(double t) { return pinned<plain>(t); }
double inSine(double t) { return pinned<sine_in>(t); }
double outSine(double t) { return pinned<out_of<sine_in>>(t); }
double inOutSine(double t) { return pinned<in_out<sine_in>>(t); }
double inQuad(double t) { return pinned<quad_in>(t); }
double outQuad(double t) { return pinned<out_of<quad_in>>(t); }
double inOutQuad(double t) { return pinned<in_out<quad_in>>(t); }
double inCubic(double t) { return pinned<cubic_in>(t); }
double outCubic(double t) { return pinned<out_of<cubic_in>>(t); }
double inOutCubic(double t) { return pinned<in_out<cubic_in>>(t); }
double inQuart(double t) { return pinned<quart_in>(t); }
double outQuart(double t) { return pinned<out_of<quart_in>>(t); }
double inOutQuart(double t) { return pinned<in_out<quart_in>>(t); }
double inExpo(double t) { return pinned<expo_in>(t); }
double outExpo(double t) { return pinned<out_of<expo_in>>(t); }
double inOutExpo(double t) { return pinned<in_out<expo_in>>(t); }
double inBack(double t) { return pinned<back_in>(t); }
double outBack(double t) { return pinned<out_of<back_in>>(t); }
double inOutBack(double t) { return pinned<in_out<back_in>>(t); }
double inBounce(double t) { return pinned<bounce_in>(t); }
double outBounce(double t) { return pinned<bounce_out>(t); }
double inOutBounce(double t) { return pinned<in_out<bounce_in>>(t); }

double continuousLoop(double t) {
  // Not wrapped in pinned, which would return 1 at the end. A fraction of 0.75 gives 0.5 on the
  // way back.
  if (t <= 0 || t >= 1) return 0;
  return t <= 0.5 ? 2 * t : 2 - 2 * t;
}

Easing by_name(std::string_view name) {
  static constexpr std::pair<std::string_view, Easing> kTable[] = {
      {"linear", linear},       {"inSine", inSine},         {"outSine", outSine},
      {"inOutSine", inOutSine}, {"inQuad", inQuad},         {"outQuad", outQuad},
      {"inOutQuad", inOutQuad}, {"inCubic", inCubic},       {"outCubic", outCubic},
      {"inOutCubic", inOutCubic}, {"inQuart", inQuart},     {"outQuart", outQuart},
      {"inOutQuart", inOutQuart}, {"inExpo", inExpo},       {"outExpo", outExpo},
      {"inOutExpo", inOutExpo}, {"inBack", inBack},         {"outBack", outBack},
      {"inOutBack", inOutBack}, {"inBounce", inBounce},     {"outBounce", outBounce},
      {"inOutBounce", inOutBounce}, {"continuousLoop", continuousLoop},
  };
  for (const auto& [n, f] : kTable)
    if (n == name) return f;
  return nullptr;
}

}  // namespace pf::easing
