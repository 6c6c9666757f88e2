#include "platform/display/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

namespace pf {

std::shared_ptr<Texture> Texture::load(const std::string& file, std::string& error) {
  SDL_Surface* s = IMG_Load(file.c_str());
  if (!s) {
    error = IMG_GetError();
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
  SDL_FreeSurface(surface);
}

uint8_t* Texture::row(int y) const {
  if (y < 0 || y >= height) return nullptr;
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
