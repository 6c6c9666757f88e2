/*
 * Builds the effect definitions whose kernels shift the point an image is read from; both flags
 * come from one builder and differ only in name and factors.
 */
#include "shaders/shaders.h"

#include <cmath>

namespace duster::shaders {

namespace {
const std::array<std::string, 4> kParams{"amount", "intensity", "speed", "offset"};

pf::EffectDef flag(const char* name, double fu, double fv) {
  pf::EffectDef d;
  d.name = name;
  d.timeDependent = true;
  d.paramNames = kParams;
  d.defaults = {0.25, 1, 1, 0};
  d.kernel = [fu, fv](double u, double v, double t, const pf::EffectParams& p) {
    const double a = p[0], i = p[1], s = p[2], o = p[3];
    const double u2 = u + fu * a * std::sin(i * v + (t + o) * s);
    // Takes the already shifted `u2`, so the order of these two lines matters. With the default
    // amount 0.25 and a factor of 0.75, v moves by at most 0.1875.
    const double v2 = v + fv * a * std::cos(i * u2 + (t + o) * s);
    return pf::Point{u2, v2};
  };
  return d;
}
}  // namespace

pf::EffectDef shader_flag() { return flag("flag_shader", 0.1, 0.75); }
pf::EffectDef shader_flag_h() { return flag("flag_shader_h", 0.75, 0.1); }

pf::EffectDef shader_water() {
  pf::EffectDef d;
  d.name = "water_shader";
  d.timeDependent = true;
  d.paramNames = kParams;
  d.defaults = {0, 1, 1, 0};
  d.kernel = [](double u, double v, double t, const pf::EffectParams&) {
    // The two waves together shift u by at most 0.019, and those below shift v by at most 0.00269.
    const double du = 0.01 * std::cos(-2 * t + 60 * v) + 0.009 * std::cos(-2.3 * t + 5 * v);
    const double dv = 0.0025 * std::sin(-3 * t + 30 * u) + 0.00019 * std::sin(-2.7 * t + 7 * u);
    return pf::Point{u + du, v + dv};
  };
  return d;
}

}  // namespace duster::shaders
