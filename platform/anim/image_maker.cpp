#include "platform/anim/image_maker.h"

#include "platform/display/display.h"

namespace pf {

std::shared_ptr<ImageNode> make_image(const ImageMaker& maker, const std::string& path, double width, double height) {
  if (maker) {
    if (auto node = maker(path, width, height)) return node;
  }
  auto node = std::make_shared<ImageNode>();
  node->path = path;
  node->set_size(width, height);
  return node;
}

ImageMaker display_image_maker(Display& display, std::string prefix, std::string suffix) {
  return [&display, prefix = std::move(prefix), suffix = std::move(suffix)](const std::string& path, double w, double h) {
    // Made on the stage; the caller's insert moves it where it belongs.
    return display.new_image(nullptr, prefix + path + suffix, w, h);
  };
}

}  // namespace pf
