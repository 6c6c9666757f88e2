#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/net/http.h"
#include "platform/runtime/runtime.h"
#include "platform/storage/storage.h"
#include "tests/net/loopback_server.h"
#include "tests/storage/temp_dir.h"

namespace pf {
namespace {

// The runtime's HTTP facility answers inside its frames and times out on
// its virtual clock.
TEST(HttpOnTheRuntime, AnswersArriveInFramesAndTimeOutOnVirtualTime) {
  ::setenv("no_proxy", "*", 1);
  test::LoopbackServer server;
  test::TempDir tmp;
  Runtime rt{{.documents_dir = tmp.str()}};
  ASSERT_TRUE(rt.storage().make_folder("xpcache"));

  std::optional<HttpResponse> hello, image, slow;
  uint64_t answered_in_frame = 0;
  rt.http().get(server.url("/hello"), [&](const HttpResponse& r) {
    hello = r;
    answered_in_frame = rt.frame_count();
  });
  rt.http().download(server.url("/image.png"), "xpcache/i.png", [&](const HttpResponse& r) { image = r; });
  rt.http().get(server.url("/slow"), [&](const HttpResponse& r) { slow = r; }, {.headers = {}, .timeout_ms = 1000});
  for (int i = 0; i < 400 && !(hello && image); ++i) {
    rt.http().wait(25);
    rt.step(0);  // frames that move no virtual time
  }
  ASSERT_TRUE(hello && image);
  EXPECT_EQ(hello->body, "hello ");
  EXPECT_GT(answered_in_frame, 0u);
  EXPECT_EQ(image->status, 200);
  EXPECT_TRUE(rt.storage().exists("xpcache/i.png"));

  EXPECT_FALSE(slow);
  rt.step(999);
  EXPECT_FALSE(slow);
  rt.step(1);
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->error, "timed out");
}

// In the game binary time-outs run on real elapsed time: frames stepped
// back to back (a headless run) do not time a real request out early, and
// real waiting does.
TEST(HttpOnTheRuntime, WithTheSystemClockTimeOutsRunOnRealTime) {
  ::setenv("no_proxy", "*", 1);
  test::LoopbackServer server, silent;
  test::TempDir tmp;
  Runtime rt{{.documents_dir = tmp.str(), .system_time = true}};
  std::optional<HttpResponse> slow, lost;
  rt.http().get(server.url("/slow"), [&](const HttpResponse& r) { slow = r; }, {.headers = {}, .timeout_ms = 5000});
  for (int i = 0; i < 10; ++i) rt.step(1000);  // ten virtual seconds in no time
  EXPECT_FALSE(slow);
  server.release();
  for (int i = 0; i < 400 && !slow; ++i) {
    rt.http().wait(25);
    rt.step(0);
  }
  ASSERT_TRUE(slow);
  EXPECT_FALSE(slow->network_error) << slow->error;
  EXPECT_EQ(slow->body, "late");

  rt.http().get(silent.url("/slow"), [&](const HttpResponse& r) { lost = r; }, {.headers = {}, .timeout_ms = 150});
  rt.step(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  rt.step(0);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->error, "timed out");
}

}  // namespace
}  // namespace pf
