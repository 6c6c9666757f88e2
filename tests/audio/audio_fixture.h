#pragma once
// Sound files made on the spot and a clock that moves frame by frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/time/clock.h"

namespace pf::test {

// A 16-bit mono PCM WAV file of `ms` of silence.
inline std::string wav_bytes(double ms, int rate = 8000) {
  const uint32_t data = static_cast<uint32_t>(rate * ms / 1000.0) * 2;
  std::string b;
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  b += "RIFF";
  u32(36 + data);
  b += "WAVEfmt ";
  u32(16);
  u16(1);                     // PCM
  u16(1);                     // mono
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * 2));  // byte rate
  u16(2);                     // block align
  u16(16);                    // bits
  b += "data";
  u32(data);
  b.append(data, '\0');
  return b;
}

class SoundFolder {
 public:
  SoundFolder() {
    char tmpl[] = "/tmp/duster-audio-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~SoundFolder() { std::filesystem::remove_all(path_); }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string p = path_ + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Records every completion callback.
struct Ends {
  struct End {
    int channel;
    bool completed;
    double at_ms;
  };
  std::vector<End> list;
  const Clock* clock = nullptr;
  std::function<void(int, bool)> fn() {
    return [this](int c, bool done) { list.push_back({c, done, clock->now_ms()}); };
  }
};

}  // namespace pf::test
