// Reading the generated pictures pixel by pixel.
#pragma once

#include <filesystem>
#include <memory>

#include <SDL.h>
#include <SDL_image.h>

namespace restest {

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// The picture in RGBA order, one byte a channel; empty when it does not load.
inline Surface load_rgba(const std::filesystem::path& p) {
  Surface raw(IMG_Load(p.c_str()), SDL_FreeSurface);
  if (!raw) return Surface(nullptr, SDL_FreeSurface);
  return Surface(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
}

// The four channels of the pixel (x, y), which must lie in the picture.
inline const Uint8* pixel(const SDL_Surface* s, int x, int y) {
  return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
}

}  // namespace restest
