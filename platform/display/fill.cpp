/*
 * Cuts a rectangle into pieces, each with the part of the image it shows: segments divides one
 * axis at a time, and fill_pieces pairs every vertical strip with every horizontal one.
 */
#include "platform/display/fill.h"

#include <algorithm>
#include <cmath>

namespace pf {

namespace {

constexpr int kMaxTiles = 4096;

// A stretch of the rectangle (in 0..1 of its side) and the image
// coordinates it shows.
struct Segment {
  double a, b, ua, ub;
};

std::vector<Segment> segments(double scale, double offset, bool repeat) {
  std::vector<Segment> out;
  // This form turns away NaN too; an axis without strips leaves fill_pieces with an empty result.
  if (!(scale > 0)) return out;
  double u0 = 0.5 + offset - 0.5 * scale;  // where the image (or tile 0) starts
  auto image_at = [&](double u) { return (u - u0) / scale; };
  if (!repeat) {
    double s = std::clamp(u0, 0.0, 1.0), e = std::clamp(u0 + scale, 0.0, 1.0);
    // Beyond the image the coordinate stays at its edge: scale 0.5 and offset 0 give 0 to 0.25
    // held at 0, 0.25 to 0.75 showing 0 to 1, and the rest held at 1.
    if (s > 0) out.push_back({0, s, 0, 0});
    if (e > s) out.push_back({s, e, image_at(s), image_at(e)});
    if (e < 1) out.push_back({e, 1, 1, 1});
    return out;
  }
  // Range of tiles touching 0..1: scale 0.5 and offset 0 put u0 at 0.25, so k runs from -1 to 1,
  // and tile -1 shows its half from 0.5 to 1.
  double first = std::floor(-u0 / scale), last = std::ceil((1 - u0) / scale);
  last = std::min(last, first + kMaxTiles);
  for (double k = first; k < last; ++k) {
    double s = std::max(0.0, u0 + k * scale), e = std::min(1.0, u0 + (k + 1) * scale);
    if (e > s) out.push_back({s, e, image_at(s) - k, image_at(e) - k});
  }
  return out;
}

}  // namespace

std::vector<FillPiece> fill_pieces(const Bounds& box, const ImageFill& f) {
  std::vector<FillPiece> out;
  auto xs = segments(f.scaleX, f.x, f.repeat), ys = segments(f.scaleY, f.y, f.repeat);
  double w = box.width(), h = box.height();
  for (auto& sy : ys)
    for (auto& sx : xs)
      out.push_back({{box.xMin + sx.a * w, box.yMin + sy.a * h, box.xMin + sx.b * w, box.yMin + sy.b * h},
                     {sx.ua, sy.ua, sx.ub, sy.ub}});
  return out;
}

}  // namespace pf
