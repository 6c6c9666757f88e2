#pragma once
// Test fixtures for display and render tests: a fresh temporary folder and
// PNG files written into it at test time.
#include <SDL_image.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/display/texture.h"

namespace pf::testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "duster-display-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

// Writes a w x h PNG at `file` (folders made) whose pixels come from `colour`.
inline bool write_png(const std::string& file, int w, int h, const std::function<Rgba(int x, int y)>& colour) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  auto t = Texture::blank(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->set_pixel(x, y, colour(x, y));
  return IMG_SavePNG(t->surface, file.c_str()) == 0;
}

inline bool write_png(const std::string& file, int w, int h, Rgba solid) {
  return write_png(file, w, h, [solid](int, int) { return solid; });
}

// The bytes of a real w x h PNG of one colour (for servers that answer with
// an image that must decode); empty when it could not be made.
inline std::string png_bytes(int w, int h, Rgba solid = {255, 0, 0, 255}) {
  TempDir dir;
  const std::string file = dir.file("image.png");
  if (!write_png(file, w, h, solid)) return {};
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of a real 1 x 1 PNG whose header declares w x h pixels (its CRC
// mended): a tiny file that a decoder would take for a huge picture.
inline std::string png_declaring(uint32_t w, uint32_t h) {
  std::string png = png_bytes(1, 1);
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = char(w >> (24 - 8 * i));
    png[20 + i] = char(h >> (24 - 8 * i));
  }
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = char(crc >> (24 - 8 * i));
  return png;
}

}  // namespace pf::testing
