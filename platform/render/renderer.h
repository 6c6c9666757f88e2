#pragma once
// pf::Renderer: draws the display tree.
//
//   auto r = make_renderer({.mode = RendererMode::Offscreen}, display, log);
//   r->frame();                      // clear, draw the stage, show
//   r->screenshot("/tmp/shot.png");  // PNG of the stage as it stands now
//   auto px = r->capture();          // the same pixels in memory (tests)
//
// Back ends: NullRenderer (logic tests: draws and costs nothing; capture is
// null, screenshot false) and SdlRenderer (SDL_Renderer in a window, or in a
// hidden window of SDL's "offscreen" video driver; it asks for an
// accelerated renderer first and falls back to the software one). When no
// SDL renderer can be made, make_renderer logs it and returns the null one.
//
// The content area is drawn at the display's contentScale, centred in the
// window; the bars beyond it are cleared to black and otherwise left to the
// game. Children draw in insertion order.
#include <memory>
#include <string>

#include "platform/display/effects.h"
#include "platform/display/texture.h"

namespace pf {

class Display;
class Log;
class Node;

enum class RendererMode { Null, Offscreen, Window };

struct RendererOptions {
  RendererMode mode = RendererMode::Null;
  std::string title = "";     // window title
  bool software = false;      // skip the accelerated renderer
  bool vsync = false;         // window: wait for the display's refresh
};

class Renderer {
 public:
  Renderer(Display& display, Log& log) : display_(display), log_(log) {}
  virtual ~Renderer() = default;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // One frame of the stage: begin(), draw(stage), present().
  void frame();
  // Clears the target (and follows a resized window).
  virtual void begin() = 0;
  // Draws `root` and its subtree in content coordinates (root's parent
  // space) onto the target.
  virtual void draw(const Node& root) = 0;
  // Shows what was drawn.
  virtual void present() = 0;
  // The stage drawn now, as pixels (window size); null when nothing draws.
  virtual std::shared_ptr<Texture> capture() = 0;
  // Writes capture() as a PNG file; false (and a debug line) when there is
  // nothing to write or the file cannot be written.
  bool screenshot(const std::string& path);
  // "null", or the SDL renderer's name ("software", "opengl", ...).
  virtual std::string name() const = 0;

  // Filter effects this renderer knows by name (effects.h), and the running
  // time in seconds that time-dependent effects see (the runtime sets it
  // before every frame).
  FilterEffects& effects() { return effects_; }
  double running_time = 0;

 protected:
  Display& display_;
  Log& log_;
  FilterEffects effects_;
};

// The renderer for `options`: null, off-screen or window; the null one when
// an SDL renderer cannot be made.
std::unique_ptr<Renderer> make_renderer(const RendererOptions& options, Display& display, Log& log);

}  // namespace pf
