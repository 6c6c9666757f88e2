/*
 * Chooses the back end, falling back from SDL to one that draws nothing, and holds the steps back
 * ends share: a frame's fixed order and saving a capture as PNG.
 */
#include "platform/render/renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/core/log.h"
#include "platform/display/display.h"
#include "platform/render/look_drawers.h"
#include "platform/render/null_renderer.h"
#include "platform/render/sdl_renderer.h"

namespace pf {

void Renderer::frame() {
  begin();
  draw(*display_.stage());
  present();
}

bool Renderer::screenshot(const std::string& path) {
  // With SDL this draws and presents a whole new frame, so it also advances the counter that ages
  // mask layers.
  auto pixels = capture();
  if (!pixels) {
    log_.debug("RENDER", "no screenshot: the " + name() + " renderer draws no pixels");
    return false;
  }
  if (IMG_SavePNG(pixels->surface, path.c_str()) != 0) {
    log_.debug("RENDER", "cannot write screenshot " + path + ": " + IMG_GetError());
    return false;
  }
  return true;
}

std::unique_ptr<Renderer> make_renderer(const RendererOptions& options, Display& display, Log& log) {
  if (options.mode != RendererMode::Null) {
    auto sdl = std::make_unique<SdlRenderer>(options, display, log);
    if (sdl->ok()) {
      // Must follow construction: it wraps the image and rect drawers that the SdlRenderer
      // constructor registers last.
      install_look_drawers(*sdl);
      return sdl;
    }
    log.debug("RENDER", "no SDL renderer; drawing nothing");
  }
  return std::make_unique<NullRenderer>(display, log);
}

}  // namespace pf
