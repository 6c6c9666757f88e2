#include "platform/net/http.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/log.h"
#include "platform/storage/storage.h"
#include "platform/time/clock.h"
#include "tests/net/loopback_server.h"
#include "tests/storage/temp_dir.h"

namespace pf {
namespace {

using test::LoopbackServer;
using test::RefusingPort;

struct HttpTest : ::testing::Test {
  HttpTest() {
    log.set_capture(true);
    ::setenv("no_proxy", "*", 1);  // the loopback server only, never a proxy
  }

  // Runs the network until `done` holds, waiting on its sockets (real time
  // passes, the runtime clock does not).
  void pump(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      http.wait(25);
      http.poll();
    }
  }
  // One request to its end.
  HttpResponse fetch(const std::function<HttpRequestId(Http::Callback)>& start) {
    std::optional<HttpResponse> answer;
    start([&](const HttpResponse& r) { answer = r; });
    pump([&] { return answer.has_value(); });
    EXPECT_TRUE(answer) << "no answer";
    return answer.value_or(HttpResponse{});
  }
  HttpResponse get(const std::string& path, HttpOptions options = {}) {
    return fetch([&](Http::Callback cb) { return http.get(server.url(path), cb, options); });
  }
  HttpResponse download(const std::string& url, const std::string& name) {
    return fetch([&](Http::Callback cb) { return http.download(url, name, cb); });
  }

  LoopbackServer server;
  test::TempDir tmp;
  Log log;
  Clock clock;
  Storage storage{tmp.str(), tmp.str(), log};
  Http http{clock, storage, log};
};

TEST_F(HttpTest, GetGivesStatusHeadersAndBodyOnTheLoop) {
  int calls = 0;
  HttpResponse answer;
  http.get(
      server.url("/hello"), [&](const HttpResponse& r) { ++calls, answer = r; }, {.headers = {{"X-Token", "t0k"}}});
  EXPECT_EQ(calls, 0);  // never inside get()
  EXPECT_EQ(http.pending(), 1u);
  pump([&] { return calls > 0; });
  ASSERT_EQ(calls, 1);
  EXPECT_FALSE(answer.network_error);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "hello t0k");
  EXPECT_EQ(answer.header("X-TEST"), "yes");
  EXPECT_EQ(answer.headers.at("content-type"), "text/plain");
  EXPECT_EQ(answer.header("nope"), std::nullopt);
  EXPECT_EQ(http.pending(), 0u);
}

// A server whose certificate nobody vouches for is refused.
TEST_F(HttpTest, TlsCertificatesAreVerified) {
  const auto cert = tmp.path() / "cert.pem", key = tmp.path() / "key.pem";
  const std::string make_cert = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                                "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                key.string() + " -out " + cert.string() + " 2>/dev/null";
  ASSERT_EQ(std::system(make_cert.c_str()), 0);
  LoopbackServer tls(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()), "https");
  const auto r = fetch([&](Http::Callback cb) { return http.get(tls.url("/hello"), cb); });
  EXPECT_TRUE(r.network_error);
  EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
  EXPECT_TRUE(r.body.empty());
}

TEST_F(HttpTest, ErrorPageIsAnAnswerNotANetworkError) {
  const auto r = get("/missing");
  EXPECT_FALSE(r.network_error);
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "<html>not found</html>");
}

TEST_F(HttpTest, RedirectsAreFollowedWithinLimitsAndOnlyToHttp) {
  const auto r = get("/redirect");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "hello ");
  EXPECT_EQ(r.header("x-test"), "yes");  // headers of the last answer
  for (const char* path : {"/loop", "/to-file"}) {
    const auto bad = get(path);
    EXPECT_TRUE(bad.network_error) << path;
    EXPECT_FALSE(bad.error.empty()) << path;
  }
}

TEST_F(HttpTest, TimeOutRunsOnTheRuntimeClock) {
  std::optional<HttpResponse> answer;
  http.get(server.url("/slow"), [&](const HttpResponse& r) { answer = r; }, {.headers = {}, .timeout_ms = 5000});
  http.poll();
  clock.advance(4999);
  http.poll();
  EXPECT_FALSE(answer);
  clock.advance(1);
  http.poll();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->network_error);
  EXPECT_EQ(answer->error, "timed out");
  EXPECT_TRUE(log.contains("timed out"));
}

TEST_F(HttpTest, CancelledRequestsNeverCallBack) {
  bool cancelled_called = false;
  const auto slow = http.get(server.url("/slow"), [&](const HttpResponse&) { cancelled_called = true; });
  const auto dl = http.download(server.url("/image.png"), "cancelled.png", [&](const HttpResponse&) { cancelled_called = true; });
  http.poll();
  http.cancel(slow);
  http.cancel(dl);
  http.cancel(slow);  // twice: nothing
  http.cancel(0);
  server.release();
  EXPECT_EQ(get("/hello").status, 200);  // the loop ran on past both
  EXPECT_FALSE(cancelled_called);
  EXPECT_FALSE(storage.exists("cancelled.png"));
  EXPECT_EQ(http.pending(), 0u);
}

TEST_F(HttpTest, CallbackCanCancelAnotherThatFinishedInTheSamePoll) {
  HttpRequestId second = 0;
  int calls = 0;
  auto cb = [&](const HttpResponse&) {
    ++calls;
    http.cancel(second);
  };
  const auto first = http.download("http://127.0.0.1:1/x", "../bad", cb);  // both fail at once
  second = http.download("http://127.0.0.1:1/x", "/bad", cb);
  EXPECT_NE(first, second);
  http.poll();
  EXPECT_EQ(calls, 1);
}

TEST_F(HttpTest, DownloadAppearsOnlyWhenCompleteAndAccepted) {
  ASSERT_TRUE(storage.make_folder("xpcache"));
  const auto ok = download(server.url("/image.png"), "xpcache/a-hd.png");
  EXPECT_FALSE(ok.network_error);
  EXPECT_EQ(ok.status, 200);
  EXPECT_TRUE(ok.body.empty());
  EXPECT_EQ(ok.header("Content-Type"), "image/png");
  EXPECT_EQ(storage.read("xpcache/a-hd.png"), std::string("\x89PNG\r\n\x1a\n\0\1", 10));
  EXPECT_EQ(storage.list("xpcache"), std::vector<std::string>{"a-hd.png"});
}

// A refused status, a refused connection and an answer cut short all leave
// no file, keep an older one of that name whole, and leave no temporary file.
TEST_F(HttpTest, FailedDownloadsLeaveNoFile) {
  RefusingPort refusing;
  ASSERT_TRUE(storage.write("old.png", "old"));
  struct Case {
    std::string url;
    bool network_error;
    int status;
  };
  const Case cases[] = {
      {server.url("/missing"), false, 404},
      {refusing.url(), true, 0},
      {server.url("/truncated"), true, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    for (const char* name : {"new.png", "old.png"}) {
      const auto r = download(c.url, name);
      EXPECT_EQ(r.network_error, c.network_error);
      EXPECT_EQ(r.status, c.status);
      EXPECT_FALSE(r.error.empty());
    }
    EXPECT_FALSE(storage.exists("new.png"));
    EXPECT_EQ(storage.read("old.png"), "old");
    EXPECT_EQ(storage.list(), std::vector<std::string>{"old.png"});
  }
  const auto r = download(server.url("/image.png"), "../escape.png");
  EXPECT_TRUE(r.network_error);
  EXPECT_FALSE(std::filesystem::exists(tmp.path().parent_path() / "escape.png"));
}

TEST_F(HttpTest, ExceptionsFromCallbacksGoToTheSink) {
  std::vector<std::string> caught;
  http.set_error_sink([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      caught.push_back(ex.what());
    }
  });
  bool after = false;
  http.get(server.url("/hello"), [](const HttpResponse&) { throw std::runtime_error("boom"); });
  pump([&] { return !caught.empty(); });
  EXPECT_EQ(caught, std::vector<std::string>{"boom"});
  http.get(server.url("/hello"), [&](const HttpResponse&) { after = true; });
  pump([&] { return after; });
  EXPECT_TRUE(after);
}

TEST_F(HttpTest, ClosingWithADownloadUnderWayLeavesNoFile) {
  {
    Http other(clock, storage, log);
    other.download(server.url("/slow"), "pending.png", [](const HttpResponse&) { ADD_FAILURE(); });
    other.poll();
  }
  EXPECT_TRUE(storage.list().empty());
}

}  // namespace
}  // namespace pf
