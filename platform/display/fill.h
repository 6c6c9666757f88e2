#pragma once
// Where a rectangle's image fill lands (see ImageFill in look.h). Along each
// axis the image spans scale x the rectangle, centred and then shifted by
// offset x the rectangle; with repeat it tiles across the whole rectangle,
// without it the image's edge pixels stretch to the rectangle's edges.
#include <vector>

#include "platform/display/look.h"

namespace pf {

// A piece of the rectangle and the part of the image it shows (0..1; a
// piece of zero width in uv stretches one edge column or row).
struct FillPiece {
  Bounds rect;
  Bounds uv;
};

// The pieces that cover `box`; none when a scale is not above 0. Tiles are
// capped at 4096 per axis.
std::vector<FillPiece> fill_pieces(const Bounds& box, const ImageFill& f);

}  // namespace pf
