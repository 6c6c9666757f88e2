#pragma once
// How the animation facilities get their images: particles and skeleton
// attachments are ImageNodes of a given path and size. The game hands in the
// display facility's image factory; without one a plain ImageNode of that
// path and size is made (it draws as a placeholder).
#include <functional>
#include <memory>
#include <string>

#include "platform/display/node.h"

namespace pf {

class Display;

using ImageMaker = std::function<std::shared_ptr<ImageNode>(const std::string& path, double width, double height)>;

// Makes the image through `maker` when there is one, else a placeholder node.
std::shared_ptr<ImageNode> make_image(const ImageMaker& maker, const std::string& path, double width, double height);

// A maker that loads prefix + path + suffix through the display facility
// (for a character: its image folder and ".png"). The display must outlive it.
ImageMaker display_image_maker(Display& display, std::string prefix = "", std::string suffix = "");

}  // namespace pf
