#include "platform/display/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "platform/display/image_file.h"

namespace pf {

namespace {
// The file's pixels by the decoder of its kind alone: SDL_image's sniffing
// of every format it knows would hand a file that merely starts like a
// JPEG to other decoders (one of which leaks on junk).
SDL_Surface* decode(const std::string& file) {
  const ImageKind kind = image_file_kind(file);
  if (kind == ImageKind::none) return nullptr;
  SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
  if (!rw) return nullptr;
  SDL_Surface* s = kind == ImageKind::png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
  SDL_RWclose(rw);
  return s;
}
}  // namespace

std::shared_ptr<Texture> Texture::load(const std::string& file, std::string& error) {
  // The decoder would allocate whatever the header declares, and reads a
  // PNG cut short past its end without noticing (a cut chunk can keep it
  // reading stale bytes for good): only a whole file within the bound is
  // decoded.
  if (auto why = image_file_damage(file)) {
    error = *why;
    return nullptr;
  }
  SDL_Surface* s = decode(file);
  if (!s) {
    error = std::string("it does not decode (") + IMG_GetError() + ")";
    return nullptr;
  }
  auto t = adopt(s);
  if (!t) {
    error = SDL_GetError();
    return nullptr;
  }
  t->file = file;
  return t;
}

std::shared_ptr<Texture> Texture::blank(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), std::max(h, 1), 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, 0);
  return std::make_shared<Texture>(s);
}

std::shared_ptr<Texture> Texture::adopt(SDL_Surface* surface) {
  if (!surface) return nullptr;
  if (surface->format->format == SDL_PIXELFORMAT_RGBA32) return std::make_shared<Texture>(surface);
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  return converted ? std::make_shared<Texture>(converted) : nullptr;
}

Texture::Texture(SDL_Surface* rgba32) : surface(rgba32), width(rgba32->w), height(rgba32->h) {}

Texture::~Texture() {
  gpu.reset();  // before the pixels it was made from
  if (surface) SDL_FreeSurface(surface);
}

SDL_Surface* Texture::pixels_for_upload() const {
  if (surface || file.empty()) return surface;
  // A file that changed its size since is not these pixels.
  const auto size = image_file_size(file);
  if (!size || size->width != width || size->height != height || image_file_damage(file)) return nullptr;
  SDL_Surface* s = decode(file);
  SDL_Surface* rgba = s && s->format->format != SDL_PIXELFORMAT_RGBA32 ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0) : s;
  if (rgba != s && s) SDL_FreeSurface(s);
  if (rgba && (rgba->w != width || rgba->h != height)) {
    SDL_FreeSurface(rgba);
    rgba = nullptr;
  }
  surface = rgba;
  return surface;
}

bool Texture::release_pixels() {
  if (!surface || keep_pixels || file.empty() || version != 0) return false;
  SDL_FreeSurface(surface);
  surface = nullptr;
  return true;
}

uint8_t* Texture::row(int y) const {
  if (y < 0 || y >= height) return nullptr;
  if (!pixels_for_upload()) return nullptr;
  keep_pixels = true;
  return static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
}

Rgba Texture::pixel(int x, int y) const {
  uint8_t* r = row(y);
  if (!r || x < 0 || x >= width) return {};
  const uint8_t* p = r + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

void Texture::set_pixel(int x, int y, Rgba p) {
  uint8_t* r = row(y);
  if (!r || x < 0 || x >= width) return;
  uint8_t* q = r + 4 * x;
  q[0] = p.r, q[1] = p.g, q[2] = p.b, q[3] = p.a;
}

}  // namespace pf
