// Image files judged before they are decoded: the declared size against the
// bound, and whether a file is whole.
#include "platform/display/image_file.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "platform/display/display.h"
#include "tests/display/test_images.h"

namespace pf {
namespace {

using testing::png_bytes;
using testing::png_declaring;
using testing::TempDir;

std::string jpeg_bytes(const TempDir& dir) {
  auto t = Texture::blank(40, 30);
  const std::string file = dir.file("made.jpg");
  if (IMG_SaveJPG(t->surface, file.c_str(), 90) != 0) return {};
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ImageFile, SizeBoundAndWholeness) {
  TempDir dir;
  const std::string png = png_bytes(30, 20, {9, 8, 7, 255});
  const std::string jpeg = jpeg_bytes(dir);
  ASSERT_GT(png.size(), 60u);
  ASSERT_GT(jpeg.size(), 100u);
  std::string flipped = png;
  flipped[png.size() - 20] ^= 0x55;  // inside the image data
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<ImageSize> size;
    bool refused, damaged;
    const char* why;  // part of the reason, when damaged
  } cases[] = {
      {"whole PNG", png, ImageSize{30, 20}, false, false, ""},
      {"whole JPEG", jpeg, ImageSize{40, 30}, false, false, ""},
      {"PNG cut in its data", png.substr(0, png.size() / 2), ImageSize{30, 20}, false, true, "cut short"},
      {"PNG without its IEND", png.substr(0, png.size() - 12), ImageSize{30, 20}, false, true, "before its IEND"},
      {"PNG signature then junk", png.substr(0, 8) + std::string(300, 'x'), std::nullopt, true, true, "not a PNG"},
      {"PNG with a changed byte", flipped, ImageSize{30, 20}, false, true, "CRC"},
      {"PNG with bytes after IEND", png + "tail", ImageSize{30, 20}, false, true, "after its IEND"},
      {"JPEG cut short", jpeg.substr(0, jpeg.size() - 40), ImageSize{40, 30}, false, true, "end marker"},
      {"12000 x 12000 declared", png_declaring(12000, 12000), ImageSize{12000, 12000}, true, true, "above the bound"},
      {"9000 x 10 declared", png_declaring(9000, 10), ImageSize{9000, 10}, true, true, "above the bound"},
      {"0 x 5 declared", png_declaring(0, 5), ImageSize{0, 5}, true, true, "0 x 5 pixels"},
      {"text", "<html>not found</html>", std::nullopt, true, true, "not a PNG"},
      {"empty", "", std::nullopt, true, true, "not a PNG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.file("case.img");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    const auto size = image_file_size(file);
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (size) {
      EXPECT_EQ(std::pair(size->width, size->height), std::pair(c.size->width, c.size->height));
    }
    EXPECT_EQ(image_file_refused(file).has_value(), c.refused);
    const auto damage = image_file_damage(file);
    ASSERT_EQ(damage.has_value(), c.damaged);
    if (damage) {
      EXPECT_NE(damage->find(c.why), std::string::npos) << *damage;
    }
  }
  // The largest pictures that pass: a full side, and the whole bound.
  for (auto [w, h] : {std::pair{kMaxImageSide, 16}, std::pair{4096, 4096}}) {
    std::ofstream(dir.file("edge.png"), std::ios::binary | std::ios::trunc) << png_declaring(w, h);
    EXPECT_FALSE(image_file_refused(dir.file("edge.png"))) << w << " x " << h;
  }
}

TEST(ImageFile, AHugeDeclaredSizeIsNeverDecodedAndDrawsAsAPlaceholder) {
  TempDir resources, documents;
  std::ofstream(documents.file("huge.png"), std::ios::binary) << png_declaring(12000, 12000);
  std::string error;
  EXPECT_FALSE(Texture::load(documents.file("huge.png"), error));
  EXPECT_NE(error.find("12000 x 12000 pixels, above the bound"), std::string::npos) << error;

  Log log;
  log.set_capture(true);
  Display d(log, resources.path(), documents.path(), 480, 320);
  auto img = d.new_image(nullptr, "huge.png", 40, 40, ImageBase::Documents);
  EXPECT_TRUE(img->placeholder());
  size_t lines = 0;
  for (const auto& l : log.lines())
    lines += l.find("cannot read image huge.png: it declares 12000 x 12000") != std::string::npos;
  EXPECT_EQ(lines, 1u);
}

// Found by fuzzing: the decoder reads a PNG whose ancillary chunk runs past
// the file's end on and on from stale bytes, and never returns. Such a file
// is refused before it reaches the decoder, wherever it comes from.
TEST(ImageFile, APngCutInsideAChunkIsNeverDecoded) {
  TempDir dir;
  const std::string ihdr = png_bytes(30, 20).substr(0, 33);  // signature and IHDR
  for (const char* type : {"tRNS", "tEXt"}) {
    SCOPED_TRACE(type);
    std::ofstream(dir.file("cut.png"), std::ios::binary | std::ios::trunc)
        << ihdr + std::string("\x00\x20\x01\x00", 4) + type + std::string(300, 'x');
    std::string error;
    EXPECT_FALSE(Texture::load(dir.file("cut.png"), error));
    EXPECT_NE(error.find("cut short inside a chunk"), std::string::npos) << error;
  }
}

// Found by fuzzing: a file that starts and ends like a JPEG and holds
// "<svg" went to the library's vector decoder, which leaked on it. Only the
// decoder of the file's own kind reads it.
TEST(ImageFile, AFileThatOnlyLooksLikeAJpegGoesToNoOtherDecoder) {
  TempDir dir;
  const unsigned char bytes[] = {0xff, 0xd8, 0xff, 0xff, 0xcb, 0x0d, 0x08, 0x05, 0x1b, 0x74, 0x01,
                                 0x01, 0x60, 0x3c, 0x73, 0x76, 0x67, 0x4f, 0x03, 0x00, 0xff, 0xd9};
  std::ofstream(dir.file("odd.jpg"), std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  std::string error;
  EXPECT_FALSE(Texture::load(dir.file("odd.jpg"), error));  // and, under the sanitizers, leaks nothing
  EXPECT_NE(error.find("it does not decode ("), std::string::npos) << error;
}

}  // namespace
}  // namespace pf
