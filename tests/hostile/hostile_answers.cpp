/*
 * Builds awkward input for parsers and decoders: list text, compressed streams and a blank
 * picture. compressed() runs head, chunk and tail through one deflate stream, then joins the
 * pieces by hand with the header and check value of the chosen wrapper, so the expanded text is
 * never held whole. blank_png() gives it a single row as the chunk and puts the result in a PNG.
 */
#include "tests/hostile/hostile_answers.h"

#include <zlib.h>

#include <stdexcept>

namespace duster::test::hostile {

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string repeated(std::string_view entry, size_t n) {
  std::string out;
  out.reserve((entry.size() + 1) * n);
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ',';
    out += entry;
  }
  return out;
}

namespace {

// Raw deflate of `data` with `flush`, appended to `out`.
void deflate_into(z_stream& z, std::string_view data, int flush, std::string& out) {
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  char buf[65536];
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    // Only a stream error throws. When the output exactly filled the buffer, the extra call may
    // find nothing to do and return Z_BUF_ERROR, which just ends the loop.
    if (deflate(&z, flush) == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
    out.append(buf, sizeof buf - z.avail_out);
  } while (z.avail_out == 0 || z.avail_in > 0);
}

void put_be32(std::string& out, uLong v) {
  for (int shift : {24, 16, 8, 0}) out += char((v >> shift) & 0xff);
}
void put_le32(std::string& out, uLong v) {
  for (int shift : {0, 8, 16, 24}) out += char((v >> shift) & 0xff);
}

}  // namespace

std::string compressed(Wrapper wrapper, std::string_view head, std::string_view chunk, size_t times,
                       std::string_view tail) {
  z_stream z{};
  // Negative window bits give raw deflate without header or trailer; both are written below.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  std::string h, c, again, t;
  deflate_into(z, head, Z_FULL_FLUSH, h);
  deflate_into(z, chunk, Z_FULL_FLUSH, c);
  // The first copy follows the head, the second follows a chunk; equal bytes show that the copy
  // can be repeated.
  deflate_into(z, chunk, Z_FULL_FLUSH, again);
  deflate_into(z, tail, Z_FINISH, t);
  deflateEnd(&z);
  if (c != again) throw std::runtime_error("a chunk does not compress the same after a full flush");

  const auto bytes = [](std::string_view s) { return reinterpret_cast<const Bytef*>(s.data()); };
  // The check value of the whole expanded text, combined copy by copy.
  const bool gzip = wrapper == Wrapper::gzip;
  auto check = [&](uLong v, std::string_view s) { return gzip ? crc32(v, bytes(s), uInt(s.size())) : adler32(v, bytes(s), uInt(s.size())); };
  const uLong start = gzip ? crc32(0, nullptr, 0) : adler32(0, nullptr, 0);
  uLong sum = check(start, head);
  const uLong of_chunk = check(start, chunk);
  // Combining needs only the chunk's check value and length, so the cost grows with the number of
  // copies, not their size.
  for (size_t i = 0; i < times; ++i)
    sum = gzip ? crc32_combine(sum, of_chunk, z_off_t(chunk.size())) : adler32_combine(sum, of_chunk, z_off_t(chunk.size()));
  sum = gzip ? crc32_combine(sum, check(start, tail), z_off_t(tail.size()))
             : adler32_combine(sum, check(start, tail), z_off_t(tail.size()));

  std::string out;
  // 18 is gzip's 10-byte header and 8-byte trailer; zlib needs only 6.
  out.reserve(h.size() + c.size() * times + t.size() + 18);
  if (gzip) out.append("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
  else out.append("\x78\xda", 2);
  out += h;
  for (size_t i = 0; i < times; ++i) out += c;
  out += t;
  if (gzip) {
    put_le32(out, sum);
    // The gzip trailer keeps the length modulo 2^32.
    put_le32(out, uLong((head.size() + chunk.size() * times + tail.size()) & 0xffffffffu));
  } else {
    put_be32(out, sum);
  }
  return out;
}

namespace {
void png_chunk(std::string& out, const char* type, std::string_view data) {
  // The length counts the data alone, while the CRC also covers the four type letters.
  put_be32(out, uLong(data.size()));
  std::string body = std::string(type, 4) + std::string(data);
  out += body;
  put_be32(out, crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
}
}  // namespace

std::string blank_png(int w, int h) {
  std::string ihdr;
  put_be32(ihdr, uLong(w));
  put_be32(ihdr, uLong(h));
  ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
  // One row: the filter byte, then w black pixels.
  const std::string row(size_t(w) + 1, '\0');
  std::string out("\x89PNG\r\n\x1a\n", 8);
  png_chunk(out, "IHDR", ihdr);
  // For w = 3 and h = 2 the 4-byte row is written twice, expanding to 8 bytes.
  png_chunk(out, "IDAT", compressed(Wrapper::zlib, "", row, size_t(h), ""));
  png_chunk(out, "IEND", "");
  return out;
}

}  // namespace duster::test::hostile
