#include "platform/audio/sound_probe.h"

#include <algorithm>
#include <cstdint>

namespace pf {

namespace {

uint64_t le(std::string_view b, size_t at, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::optional<double> wav(std::string_view b) {
  uint64_t byte_rate = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string_view id = b.substr(at, 4);
    const uint64_t size = le(b, at + 4, 4);
    const size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= b.size()) byte_rate = le(b, body + 8, 4);
    if (id == "data") {
      if (byte_rate == 0) return std::nullopt;
      // A truncated file plays what it holds.
      const uint64_t held = std::min<uint64_t>(size, b.size() - body);
      return 1000.0 * static_cast<double>(held) / static_cast<double>(byte_rate);
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

// Ogg page: "OggS", version, flags, granule (8 bytes at 6), serial, seq,
// crc, segment count at 26, segment table, then the packet data.
std::optional<double> ogg(std::string_view b) {
  if (b.size() < 28) return std::nullopt;
  const size_t segments = static_cast<unsigned char>(b[26]);
  const size_t packet = 27 + segments;
  if (packet + 19 > b.size()) return std::nullopt;
  double rate = 0, skip = 0;
  if (b.substr(packet, 7) == "\x01vorbis") {
    rate = static_cast<double>(le(b, packet + 12, 4));
  } else if (b.substr(packet, 8) == "OpusHead") {
    rate = 48000;  // Opus granules always count 48 kHz samples
    skip = static_cast<double>(le(b, packet + 10, 2));
  }
  if (rate <= 0) return std::nullopt;
  for (size_t at = b.rfind("OggS"); at != std::string_view::npos;) {
    const uint64_t granule = at + 14 <= b.size() ? le(b, at + 6, 8) : UINT64_MAX;
    // UINT64_MAX marks a page on which no packet ends.
    if (granule != UINT64_MAX) return std::max(0.0, 1000.0 * (static_cast<double>(granule) - skip) / rate);
    if (at == 0) break;
    at = b.rfind("OggS", at - 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> probe_sound_duration_ms(std::string_view b) {
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WAVE") return wav(b);
  if (b.substr(0, 4) == "OggS") return ogg(b);
  return std::nullopt;
}

}  // namespace pf
