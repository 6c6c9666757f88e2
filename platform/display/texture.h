#pragma once
// Pixels of an image, kept on the CPU so that logic without a renderer can
// read them (masks, the eraser's canvas), and uploaded by a renderer on
// first draw. Once uploaded, an image read from a file that nothing on the
// CPU has read or written lets its pixels go (the renderer keeps its copy);
// a later read takes them from the file again and keeps them from then on. The format is fixed: 32-bit RGBA, byte order R, G, B, A in
// memory (SDL_PIXELFORMAT_RGBA32), straight (not premultiplied) alpha.
//
//   auto t = Texture::load("images/a.png", err);   // null + err when unreadable
//   auto c = Texture::blank(64, 64);               // transparent canvas
//   Rgba p = t->pixel(3, 4);  t->set_pixel(3, 4, {255, 0, 0, 255});
//   t->changed();  // after writing pixels: renderers upload them again
#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/node.h"

struct SDL_Surface;

namespace pf {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

struct Texture {
  // Reads a PNG or JPEG file; null (and `error` set) when it cannot, when
  // its header declares more pixels than the bound, or when it is not whole
  // (image_file.h).
  static std::shared_ptr<Texture> load(const std::string& file, std::string& error);
  // A transparent texture of w x h pixels (at least 1 x 1).
  static std::shared_ptr<Texture> blank(int w, int h);
  // Takes over `surface` (any format; converted to RGBA32). Null on failure.
  static std::shared_ptr<Texture> adopt(SDL_Surface* surface);

  explicit Texture(SDL_Surface* rgba32);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Pixel at (x, y); transparent black outside the texture.
  Rgba pixel(int x, int y) const;
  // Writes one pixel (ignored outside); call changed() when done.
  void set_pixel(int x, int y, Rgba p);
  // Row y of `width` pixels (4 bytes each); null outside, or when released
  // pixels cannot be read from their file again.
  uint8_t* row(int y) const;

  // For renderers: the surface with the pixels (read again from the file
  // when they were released), without keeping them for good; null when
  // they cannot be had.
  SDL_Surface* pixels_for_upload() const;
  // Frees the CPU pixels when they can be read from the file again and
  // nothing read or wrote them; true when they went.
  bool release_pixels();
  bool has_pixels() const { return surface != nullptr; }
  // Marks the pixels as modified so that renderers upload them again.
  void changed() { ++version; }

  // Owned; RGBA32. Null while released (see release_pixels): use row() or
  // pixels_for_upload(), which bring them back.
  mutable SDL_Surface* surface;
  int width, height;     // pixels
  std::string file;      // the file it was read from ("" for canvases)
  uint64_t version = 0;  // bumped by changed()
  // Set by the first read or write on the CPU: the pixels stay from then on.
  mutable bool keep_pixels = false;
  // The renderer's GPU copy, built on first draw and rebuilt when `version`
  // moves on.
  std::unique_ptr<RenderCache> gpu;
};

}  // namespace pf
