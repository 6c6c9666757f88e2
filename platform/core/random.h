#pragma once
// The app's one seedable random source. Every draw the game makes goes
// through it, so a seeded test sees the same game every time.
#include <cstdint>
#include <random>

namespace pf {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : engine_(seed) {}
  void seed(uint64_t s) { engine_.seed(s); }
  // Whole number in [lo, hi], both included; lo when hi < lo.
  int64_t range(int64_t lo, int64_t hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int64_t>(lo, hi)(engine_);
  }
  // 1..n inclusive, like the scripting engines' random(n).
  int64_t upto(int64_t n) { return range(1, n); }
  // Fraction in [0, 1).
  double fraction() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
  // Fraction in [lo, hi).
  double real(double lo, double hi) { return lo + (hi - lo) * fraction(); }
  std::mt19937_64& engine() { return engine_; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace pf
