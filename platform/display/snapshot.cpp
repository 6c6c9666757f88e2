/*
 * Keeps an off-screen picture that is repainted from two private groups. Requests only set flags;
 * update() then paints group_ on a cleared picture if a full redraw is due, adds canvas_ on top,
 * empties canvas_ and reports the texture as changed.
 */
#include "platform/display/snapshot.h"

#include <cmath>

#include "platform/display/display.h"

namespace pf {

Snapshot::Snapshot(double w, double h, double pixels_per_point)
    : group_(std::make_shared<Group>()), canvas_(std::make_shared<Group>()), ppp_(pixels_per_point > 0 ? pixels_per_point : 1) {
  set_size(w, h);
  // Rounded up so that a fractional size keeps its last partial pixel: 10.3 points at 2 pixels per
  // point gives 21 pixels.
  texture = Texture::blank(static_cast<int>(std::ceil(w * ppp_)), static_cast<int>(std::ceil(h * ppp_)));
}

bool Snapshot::set_canvas_mode(const std::string& mode) {
  if (mode == "discard") canvasMode = CanvasMode::Discard;
  else if (mode == "append") canvasMode = CanvasMode::Append;
  else return false;
  return true;
}

Affine Snapshot::group_to_pixels() const {
  return Affine::translate(texture->width / 2.0, texture->height / 2.0) * Affine::scale(ppp_, ppp_);
}

void Snapshot::clear() {
  if (removed_) return;
  while (group_->numChildren()) group_->child(0)->removeSelf();
  while (canvas_->numChildren()) canvas_->child(0)->removeSelf();
  // Always transparent, unlike a full redraw, which starts from clearColor.
  fill_all(*texture, {});
  texture->changed();
  full_ = canvas_due_ = false;
}

bool Snapshot::update() {
  if (removed_ || (!full_ && !canvas_due_)) return false;
  Affine to_pixels = group_to_pixels();
  if (full_) {
    fill_all(*texture, to_rgba(clearColor));
    draw_tree(*texture, *group_, to_pixels);
  }
  if (canvas_due_ || full_) {
    // Drawn children leave the canvas: dropped, or kept in the group.
    draw_tree(*texture, *canvas_, to_pixels);
    // Must follow both draws: children moved into group_ earlier would be painted twice in a full
    // redraw. Each pass takes child 0 out of the canvas, which ends the loop.
    while (canvas_->numChildren()) {
      NodePtr c = canvas_->child(0);
      if (canvasMode == CanvasMode::Append) group_->insert(c);
      else c->removeSelf();
    }
  }
  full_ = canvas_due_ = false;
  texture->changed();
  return true;
}

void Snapshot::on_removed() {
  group_->removeSelf();
  canvas_->removeSelf();
}

std::shared_ptr<Snapshot> new_snapshot(Display& display, Group* parent, double w, double h) {
  auto s = std::make_shared<Snapshot>(w, h, display.contentScale());
  (parent ? *parent : *display.stage()).insert(s);
  return s;
}

}  // namespace pf
