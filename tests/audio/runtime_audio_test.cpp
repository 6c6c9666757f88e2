// The runtime's audio facility: silent by default, and a sound's end reaches
// the game before anything else of that frame.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "tests/audio/audio_fixture.h"
#include "tests/support/harness.h"

namespace pf::test {
namespace {

TEST(RuntimeAudio, SoundEndsBeforeTheFrameListenersOfItsFrame) {
  Harness h;
  Audio& audio = h.rt().audio();
  EXPECT_STREQ(audio.backend_name(), "silent");
  SoundFolder dir;
  auto s = audio.load(dir.write("pop.wav", wav_bytes(100)));
  ASSERT_NE(s, nullptr);
  std::vector<std::string> order;
  h.rt().add_frame_listener([&](double) { order.push_back("frame"); });
  audio.play(s, {0, 0, 0, [&](int, bool done) { order.push_back(done ? "end" : "stop"); }});
  h.advance(100);
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[order.size() - 2], "end");
  EXPECT_EQ(order.back(), "frame");
}

}  // namespace
}  // namespace pf::test
