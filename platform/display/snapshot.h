#pragma once
// Off-screen canvases. A snapshot is an image node whose picture is drawn
// on the CPU from two groups that are not part of the display tree:
//
//   group   what the picture shows; invalidate() redraws the picture from
//           it afresh (cleared to clearColor first);
//   canvas  what is added onto the picture as it stands; invalidate_canvas()
//           draws it on top, then in "discard" mode drops it and in
//           "append" mode moves it into `group`, so it stays part of later
//           full redraws.
//
// Both groups have their origin at the snapshot's centre, in points. Redraws
// are requested, not done at once: they happen at the next update() (every
// runtime frame, see update_on_frames), so everything added in the same
// frame shows together. A node whose look has the erasing blend
// (set_erase_blend) clears what it covers, which is how a brush wipes the
// canvas; the cost of a stroke follows the brush, not the canvas.
#include <memory>
#include <string>

#include "platform/display/node.h"
#include "platform/display/raster.h"

namespace pf {

class Display;

enum class CanvasMode { Discard, Append };

class Snapshot : public ImageNode {
 public:
  // w x h points drawn at `pixels_per_point` (the display's content scale).
  Snapshot(double w, double h, double pixels_per_point = 1);

  const GroupPtr& group() const { return group_; }
  const GroupPtr& canvas() const { return canvas_; }
  CanvasMode canvasMode = CanvasMode::Append;
  // "discard" or "append"; any other text keeps the mode (a debug line is
  // the caller's).
  bool set_canvas_mode(const std::string& mode);
  Rgbaf clearColor{0, 0, 0, 0};

  // Requests a full redraw from `group`.
  void invalidate() { full_ = true; }
  // Requests drawing `canvas` onto the picture.
  void invalidate_canvas() { canvas_due_ = true; }
  // Empties the picture and both groups at once.
  void clear();
  // Does the requested redraws; true when the picture changed.
  bool update();

  // The picture (texture() of the image node), pixels_per_point x size.
  Texture& pixels() { return *texture; }
  double pixels_per_point() const { return ppp_; }
  // Picture pixels per point and centre offset: group coords -> pixels.
  Affine group_to_pixels() const;

 private:
  void on_removed() override;
  GroupPtr group_, canvas_;
  double ppp_;
  bool full_ = false, canvas_due_ = false;
};

// A snapshot of w x h points at the display's content scale, in `parent`
// (null: the stage).
std::shared_ptr<Snapshot> new_snapshot(Display& display, Group* parent, double w, double h);

}  // namespace pf
