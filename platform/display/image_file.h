#pragma once
// What an image file says about itself before anything decodes it: the
// pixel size its header declares, and whether the file is whole. Files come
// from servers and caches too, and a decoder allocates what the header asks
// for (a 420 KB PNG can declare 12000 x 12000 pixels, 576 MB of RGBA), so
// every decode from a file is preceded by the size check, and a downloaded
// image is checked whole before it is kept.
//
// - Only PNG and JPEG are read (the formats of the game's pictures and of
//   the servers' creatives); any other file is refused.
// - The bound is well above any picture of the game (the largest resource
//   is 2048 x 856) or any full-screen creative (2732 x 2048 on the largest
//   tablet): at most kMaxImageSide pixels a side and kMaxImagePixels in all
//   (64 MB of RGBA).
// - A PNG is whole when every chunk is complete with its CRC right, from
//   IHDR to an IEND that ends the file; a JPEG when it ends with its end
//   marker. A file cut short or with junk after the PNG signature is not.
#include <cstdint>
#include <optional>
#include <string>

namespace pf {

inline constexpr int kMaxImageSide = 8192;
inline constexpr int64_t kMaxImagePixels = int64_t(4096) * 4096;

struct ImageSize {
  int64_t width = 0, height = 0;
};

// What the file's first bytes say it is.
enum class ImageKind { none, png, jpeg };
ImageKind image_file_kind(const std::string& file);

// The size that the header of a PNG or JPEG file declares; nothing when the
// file is neither or its header is cut short.
std::optional<ImageSize> image_file_size(const std::string& file);

// Why the file must not be decoded, or nothing when it may: not a PNG or
// JPEG, no pixels, or more than the bound. Reads only the header.
std::optional<std::string> image_file_refused(const std::string& file);

// Why the file is not a whole image that may be decoded, or nothing when it
// is (the checks above, then the whole file as described). Decodes nothing.
std::optional<std::string> image_file_damage(const std::string& file);

}  // namespace pf
