#include "platform/net/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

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

// A loopback server that starts an answer and never ends it: after
// `start` it sends a byte every few ms until it is closed.
class DrippingServer {
 public:
  explicit DrippingServer(std::string start) : start_(std::move(start)), fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 1);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char request[4096];
      (void)::recv(c, request, sizeof request, 0);
      bool open = ::send(c, start_.data(), start_.size(), MSG_NOSIGNAL) > 0;
      while (open && !stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        open = ::send(c, "a", 1, MSG_NOSIGNAL) > 0;
      }
      ::close(c);
    });
  }
  ~DrippingServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);  // ends an accept that is still waiting
    thread_.join();
    ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  std::string start_;
  int fd_;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// The time-out runs on the runtime clock, for an answer that never starts
// and for a body or a header that never ends (a byte every few ms, so the
// connection is never idle).
TEST_F(HttpTest, TimeOutRunsOnTheRuntimeClock) {
  size_t pieces = 0;
  http.set_receive_hook([&](std::string_view) { ++pieces; });
  DrippingServer header("HTTP/1.1 200 OK\r\nX-Drip: ");
  struct Case {
    std::string url;
    std::function<bool()> arriving;  // the answer is under way
  };
  const Case cases[] = {
      {server.url("/slow"), [] { return true; }},
      {server.url("/drip"), [&] { return pieces >= 3; }},
      {header.url(), [] { return false; }},  // header lines reach us only whole: let it drip a while
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::optional<HttpResponse> answer;
    http.get(c.url, [&](const HttpResponse& r) { answer = r; }, {.headers = {}, .timeout_ms = 5000});
    http.poll();
    for (int i = 0; i < 20 && !c.arriving(); ++i) {
      http.wait(10);
      http.poll();
    }
    clock.advance(4999);
    http.poll();
    EXPECT_FALSE(answer);
    clock.advance(1);
    http.poll();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->network_error);
    EXPECT_EQ(answer->error, "timed out");
    EXPECT_TRUE(log.contains(c.url + ": timed out"));
  }
  EXPECT_GE(pieces, 3u);
  EXPECT_EQ(get("/hello").status, 200);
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

// Each limit counts the bytes the transfer keeps: a body or file of just
// the limit arrives, one byte more fails as a network error with its reason
// in the log and leaves no file. Bodies of several writes are counted whole.
TEST_F(HttpTest, AnswersPastTheirLimitFailAsNetworkErrors) {
  http.set_limits({.max_body_bytes = 100000, .max_download_bytes = 300000});
  struct Case {
    bool download;
    size_t size;
    std::optional<size_t> max_bytes;  // of the request
    std::string error;
  };
  const Case cases[] = {
      {false, 100000, {}, ""},
      {false, 100001, {}, "body passed its limit of 100000 bytes: transfer stopped"},
      {true, 300000, {}, ""},
      {true, 300001, {}, "download passed its limit of 300000 bytes: transfer stopped"},
      {false, 200000, 200000, ""},
      {false, 6, 5, "body passed its limit of 5 bytes: transfer stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.download ? " downloaded" : ""));
    const std::string url = server.url("/bytes?n=" + std::to_string(c.size));
    HttpOptions options;
    options.max_bytes = c.max_bytes;
    const auto r = fetch([&](Http::Callback cb) {
      return c.download ? http.download(url, "file.bin", cb, options) : http.get(url, cb, options);
    });
    EXPECT_EQ(r.network_error, !c.error.empty());
    EXPECT_EQ(r.error, c.error);
    if (!c.error.empty()) {
      EXPECT_TRUE(log.contains(url + ": " + c.error));
    }
    if (c.download) {
      EXPECT_EQ(storage.read("file.bin").value_or("").size(), c.error.empty() ? c.size : 0);
      storage.remove("file.bin");
    } else if (c.error.empty()) {
      EXPECT_EQ(r.body.size(), c.size);
    }
  }
  EXPECT_TRUE(storage.list().empty());  // no file and no temporary left
}

// A few megabytes of gzip that expand to gigabytes are stopped as soon as
// what they expand to passes the default limits.
TEST_F(HttpTest, AGzipBombIsStoppedAtTheLimit) {
  const auto body = get("/bomb");
  EXPECT_TRUE(body.network_error);
  EXPECT_EQ(body.error, "body passed its limit of 2097152 bytes: transfer stopped");
  const auto file = download(server.url("/bomb"), "bomb.png");
  EXPECT_TRUE(file.network_error);
  EXPECT_EQ(file.error, "download passed its limit of 8388608 bytes: transfer stopped");
  EXPECT_TRUE(storage.list().empty());
  EXPECT_EQ(get("/hello").status, 200);
}

// A failed allocation or any exception while an answer arrives fails that
// request alone; the next one works.
TEST_F(HttpTest, AnExceptionInsideATransferFailsOnlyThatRequest) {
  struct Case {
    std::function<void()> raise;
    std::string error;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "out of memory while receiving: transfer stopped"},
      {[] { throw std::runtime_error("boom"); }, "error while receiving (boom): transfer stopped"},
      {[] { throw 7; }, "error while receiving (): transfer stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    http.set_receive_hook([&](std::string_view) { c.raise(); });
    for (bool to_file : {false, true}) {
      const auto r = to_file ? download(server.url("/hello"), "hello.txt") : get("/hello");
      EXPECT_TRUE(r.network_error);
      EXPECT_EQ(r.error, c.error);
    }
    EXPECT_TRUE(log.contains(c.error));
    http.set_receive_hook(nullptr);
    const auto after = get("/hello");
    EXPECT_FALSE(after.network_error) << after.error;
    EXPECT_EQ(after.body, "hello ");
  }
  EXPECT_TRUE(storage.list().empty());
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
