/*
 * Builds an object that owns one sprite, cut from a sheet, hooked to the frame updates and started
 * at once, so the caller has nothing to start.
 */
#include "core/loading.h"

#include "core/app.h"
#include "platform/display/display.h"
#include "platform/display/on_frames.h"
#include "platform/display/sprite.h"
#include "platform/runtime/runtime.h"

namespace duster {

ObjectPtr new_loading_dots(App& app, const pf::Json&) {
  app.log("LIB_LOADING", "new_loading_dots");
  auto obj = new_object(app);
  auto& rt = app.rt;
  // Two columns and nine rows of 100 x 100 frames, row by row.
  std::vector<pf::SheetFrame> frames;
  // Odd k takes the left column, and the integer division puts two k in a row: k = 18 lands at x
  // 106, y 2 + 104 * 8 = 834, and its frame ends exactly at the sheet's 206 x 934.
  for (int k = 1; k <= 18; ++k) frames.push_back({k % 2 ? 2.0 : 106.0, 2.0 + 104 * ((k - 1) / 2), 100, 100});
  const std::string path = "cross_v3/loading.png";
  auto sheet = std::make_shared<pf::ImageSheet>(rt.display().texture(path), path, frames, 206, 934);
  pf::SpriteSequence seq{"loading", {}, 720, 0};
  for (int k = 1; k <= 18; ++k) seq.frames.push_back(k);
  auto sprite = std::make_shared<pf::Sprite>(sheet, std::vector<pf::SpriteSequence>{seq}, rt.clock(), rt.log());
  obj->add_item("sprite", sprite);
  pf::update_on_frames(rt, sprite);
  sprite->play();
  return obj;
}

}  // namespace duster
