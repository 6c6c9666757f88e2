#pragma once
// `doodle`: the scratch-off eraser. Dirt images are drawn into a full-screen
// off-screen canvas; a round brush wipes them along the finger while a grid
// of 5-point cells, filled from each image's coverage mask
// ("images/doodles/<image>"), counts how much dirt is gone.
//
// Coordinates ("the doodle's frame"): the doodle's local coordinates plus
// the screen centre, which are content coordinates while nothing above the
// doodle moves. add_image positions and the grid use this frame.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/lib_object.h"

namespace pf {
class Snapshot;
}

namespace duster {

class BottomProgressBar;

// One dirt image as drawn (and redrawn after a resume).
struct DoodleImage {
  std::string dir, image;  // folder, name without ".png"
  double w = 0, h = 0;
  double x = 0, y = 0;  // centre in the doodle's frame
  double alpha = 1;
  std::optional<double> rotation;  // degrees, about the top-left corner
};

class Doodle : public Object {
 public:
  // r: brush radius in points; bar: the room's progress bar (may be empty).
  Doodle(App& app, double r, std::weak_ptr<BottomProgressBar> bar);
  const char* kind() const override { return "doodle"; }

  const double r;
  // cleared / dirt / (progress_needed_factor or 0.9); 1 with no dirt at all.
  double progress = 0;
  std::optional<double> progress_needed_factor;
  std::shared_ptr<pf::Snapshot> snapshot;

  // Builds the grid, the canvas and the listeners (run by new_doodle).
  void create();
  // Stops listening to system events and releases the grid and histories.
  void on_destroy() override;
  // on_destroy, then fades out in 500 ms and destroys itself. From then on
  // `touch` does nothing and answers false.
  void remove();
  bool removing() const { return removing_; }
  // "applicationResume": restore; "applicationSuspend": the stroke ends.
  void system(const std::string& type);
  // Stroke input from a tool's listener (target = the tool). True when this
  // event wiped at least one cell.
  bool touch(pf::TouchEvent& e);
  // Stamps the brush along the newest stroke segment.
  void draw_line();
  // Wipes the cells within r of (x, y) (frame) and reports the progress.
  void doodle(double x, double y);
  // Redraws the canvas from the images and the stamps (not on "itunes").
  void restore();
  // Draws one image record into the canvas.
  void draw_image(const DoodleImage& rec);
  // Draws a dirt image and marks the dirt cells of its mask; a missing or
  // unreadable mask is skipped with a debug line.
  void add_image(const std::string& dir, std::string image, double w, double h, double x, double y,
                 std::optional<double> alpha = std::nullopt, std::optional<double> rotation = std::nullopt);

  // --- State (read by tests and room scenes) ---
  int dirt_cells = 0, cleared_cells = 0;
  std::vector<DoodleImage> drawn_images;
  std::vector<pf::Point> erase_history;    // stamp centres, local points
  std::vector<pf::Point> stroke_points;    // raw points of the stroke
  std::vector<pf::Point> smoothed_points;  // smoothed stamp centres
  // The grid cell at (column, row) = (nearest(x/5), nearest(y/5)): 1 dirt,
  // 0 clean; nullopt outside the screen.
  std::optional<int> cell(int col, int row) const;

 private:
  uint8_t* cell_ptr(int col, int row);
  void stamp(pf::Point c);
  void update_progress();
  std::weak_ptr<BottomProgressBar> bar_;
  bool removing_ = false;
  pf::ListenerId system_listener_ = 0;
  int row0_ = 0, col0_ = 0, rows_ = 0, cols_ = 0;
  std::vector<uint8_t> grid_;
  double cx_ = 0, cy_ = 0;  // the screen centre
};
using DoodlePtr = std::shared_ptr<Doodle>;

// nearest(v): v rounded to the nearest whole number, halves upward.
inline int nearest(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The picture a mask is made for.
struct MaskSource {
  std::string dir, image;  // folder, name (".png" may be given or not)
  double width = 0, height = 0;
};
// doodle_to_json: the developer tool that makes coverage masks. The image
// is drawn over white at the screen's top-left corner (scaled down to fit
// the screen when it is larger), sampled every 5 points, 2.5 points into
// each cell: 0 where the sample is pure white, else 1. The rows are saved
// in the documents folder under the image's name and returned; nothing when
// the image cannot be read or has no size. Nothing in the game calls it.
std::optional<std::vector<std::vector<int>>> doodle_to_json(App& app, const MaskSource& source);

// new_doodle: a doodle of brush radius r, created, at the screen centre;
// the caller inserts it where it wants it.
DoodlePtr new_doodle(App& app, double r, std::weak_ptr<BottomProgressBar> bar);

}  // namespace duster
