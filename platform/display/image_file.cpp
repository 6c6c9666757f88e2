/*
 * Judges PNG and JPEG files by their bytes without decoding a pixel. Each public call opens the
 * file itself; kind_of sniffs the first bytes and rewinds, so the format readers start from a
 * known place. The header readers yield a declared size, size_refused turns that into a reason or
 * nothing, and image_file_damage runs this cheap check before it walks the file. For the refusals
 * an empty optional means no objection; for sizes it means none could be read.
 */
#include "platform/display/image_file.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>

namespace pf {

namespace {

// No byte here is NUL, so the view gets all 8 from the literal. png_damage also uses its size as
// the offset of the first chunk.
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// Big-endian: 00 00 01 00 gives 256. The casts come before the shifts, since a promoted int would
// overflow for a first byte of 0x80 or more.
uint32_t be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t be16(const unsigned char* p) { return uint32_t(p[0]) << 8 | p[1]; }

bool read(std::ifstream& in, unsigned char* into, size_t n) {
  in.read(reinterpret_cast<char*>(into), std::streamsize(n));
  return size_t(in.gcount()) == n;
}

using Kind = ImageKind;

Kind kind_of(std::ifstream& in) {
  std::array<unsigned char, 8> head{};
  in.read(reinterpret_cast<char*>(head.data()), 8);
  const size_t got = size_t(in.gcount());
  // A file under 8 bytes leaves the stream failed, and the rewind below would then do nothing.
  in.clear();
  in.seekg(0);
  if (got == 8 && std::string_view(reinterpret_cast<const char*>(head.data()), 8) == kPngSignature) return Kind::png;
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Kind::jpeg;
  return Kind::none;
}

// The IHDR chunk right after the signature.
std::optional<ImageSize> png_size(std::ifstream& in) {
  // The 8 signature bytes, then the chunk's length at 8, its type at 12, width at 16 and height at
  // 20.
  std::array<unsigned char, 24> h{};
  if (!read(in, h.data(), h.size()) || be32(&h[8]) != 13 ||
      std::string_view(reinterpret_cast<const char*>(&h[12]), 4) != "IHDR")
    return std::nullopt;
  return ImageSize{be32(&h[16]), be32(&h[20])};
}

// The frame header (any SOF marker) among the segments after SOI.
std::optional<ImageSize> jpeg_size(std::ifstream& in) {
  in.seekg(2);
  for (;;) {
    unsigned char m[2];
    if (!read(in, m, 1) || m[0] != 0xFF) return std::nullopt;
    do {
      if (!read(in, &m[1], 1)) return std::nullopt;
    } while (m[1] == 0xFF);  // fill bytes
    const unsigned char marker = m[1];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;           // no frame before the data
    unsigned char len[2];
    if (!read(in, len, 2) || be16(len) < 2) return std::nullopt;
    // C4, C8 and CC lie in the SOF range but are no frame headers.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      unsigned char f[5];  // precision, height, width
      // The length counts its own 2 bytes, so these 5 need at least 7.
      if (be16(len) < 7 || !read(in, f, 5)) return std::nullopt;
      return ImageSize{be16(&f[3]), be16(&f[1])};
    }
    // The 2 length bytes are already read: a length of 16 skips 14.
    in.seekg(std::streamoff(be16(len) - 2), std::ios::cur);
  }
}

std::optional<std::string> size_refused(const std::optional<ImageSize>& size) {
  if (!size) return "not a PNG or JPEG file, or its header is cut short";
  const std::string dims = std::to_string(size->width) + " x " + std::to_string(size->height) + " pixels";
  if (size->width < 1 || size->height < 1) return "it declares " + dims;
  // The sides are tested before the product. 8192 x 2048 is exactly the pixel bound and passes;
  // 8192 x 2049 does not.
  if (size->width > kMaxImageSide || size->height > kMaxImageSide || size->width * size->height > kMaxImagePixels)
    return "it declares " + dims + ", above the bound of " + std::to_string(kMaxImageSide) + " a side and " +
           std::to_string(kMaxImagePixels) + " in all";
  return std::nullopt;
}

// Every chunk whole and its CRC right, up to an IEND that ends the file.
std::optional<std::string> png_damage(std::ifstream& in) {
  in.seekg(std::streamoff(kPngSignature.size()));
  // Chunks pass through this buffer piece by piece, so a huge declared length never sets how much
  // memory is used.
  std::array<unsigned char, 64 * 1024> buf{};
  for (bool first = true;; first = false) {
    unsigned char head[8];
    if (!read(in, head, 8)) return "cut short before its IEND chunk";
    const uint32_t len = be32(head);
    const std::string_view type(reinterpret_cast<const char*>(&head[4]), 4);
    if (len > 0x7FFFFFFF) return "a chunk of impossible length";
    if (first && type != "IHDR") return "it does not begin with IHDR";
    // A chunk's CRC covers its type and data, not its length.
    uLong crc = crc32(crc32(0L, Z_NULL, 0), &head[4], 4);
    for (uint32_t left = len; left > 0;) {
      const uint32_t n = std::min<uint32_t>(left, uint32_t(buf.size()));
      if (!read(in, buf.data(), n)) return "cut short inside a chunk";
      crc = crc32(crc, buf.data(), n);
      left -= n;
    }
    unsigned char stored[4];
    if (!read(in, stored, 4)) return "cut short inside a chunk";
    if (be32(stored) != uint32_t(crc)) return "a chunk fails its CRC";
    if (type == "IEND") {
      char extra;
      return in.read(&extra, 1) ? std::optional<std::string>("bytes after its IEND chunk") : std::nullopt;
    }
  }
}

std::optional<std::string> jpeg_damage(std::ifstream& in) {
  // In a file shorter than 2 bytes this seek fails, and so does the read after it.
  in.seekg(-2, std::ios::end);
  unsigned char end[2];
  if (!read(in, end, 2) || end[0] != 0xFF || end[1] != 0xD9) return "cut short before its end marker";
  return std::nullopt;
}

}  // namespace

ImageKind image_file_kind(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return in ? kind_of(in) : Kind::none;
}

std::optional<ImageSize> image_file_size(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  switch (kind_of(in)) {
    case Kind::png:
      return png_size(in);
    case Kind::jpeg:
      return jpeg_size(in);
    case Kind::none:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> image_file_refused(const std::string& file) { return size_refused(image_file_size(file)); }

std::optional<std::string> image_file_damage(const std::string& file) {
  if (auto why = image_file_refused(file)) return why;
  std::ifstream in(file, std::ios::binary);
  if (!in) return "cannot be read";
  // Files of neither kind were refused above, so what is not PNG here is taken as JPEG.
  return kind_of(in) == Kind::png ? png_damage(in) : jpeg_damage(in);
}

}  // namespace pf
