#pragma once
// An app on a headless harness for the services, and the maker's servers
// played by a loopback server whose answers the test sets.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/utils.h"
#include "platform/net/http.h"
#include "platform/runtime/runtime.h"
#include "tests/net/loopback_server.h"
#include "tests/support/harness.h"

namespace duster::test {

using pf::Json;

// Answers every GET of `path` with the status and body set last; with
// `hang` it holds the answer until the server goes.
class MakerServer {
 public:
  explicit MakerServer(const std::string& path) {
    auto server = std::make_unique<httplib::Server>();
    server->Get(path, [st = st_](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(st->mutex);
      st->targets.push_back(req.target);
      if (st->hang) st->cv.wait_for(lock, std::chrono::seconds(10), [&] { return st->released; });
      res.status = st->status;
      res.set_content(st->body, "application/json");
    });
    server_ = std::make_unique<pf::test::LoopbackServer>(std::move(server));
  }
  ~MakerServer() {
    {
      std::lock_guard lock(st_->mutex);
      st_->released = true;
    }
    st_->cv.notify_all();
    server_.reset();
  }
  void answer(int status, std::string body) {
    std::lock_guard lock(st_->mutex);
    st_->status = status;
    st_->body = std::move(body);
  }
  void hang() {
    std::lock_guard lock(st_->mutex);
    st_->hang = true;
  }
  // "127.0.0.1:port"
  std::string host() const { return server_->url("").substr(std::string("http://").size()); }
  std::vector<std::string> targets() {
    std::lock_guard lock(st_->mutex);
    return st_->targets;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    int status = 200;
    std::string body = "{}";
    bool hang = false, released = false;
    std::vector<std::string> targets;
  };
  std::shared_ptr<State> st_ = std::make_shared<State>();
  std::unique_ptr<pf::test::LoopbackServer> server_;
};

inline pf::test::HarnessOptions on_device(const std::string& profile) {
  pf::test::HarnessOptions o;
  o.device_profile = profile;
  return o;
}

// An app with its utilities and a fresh session, recording the bus.
struct AppFixture {
  explicit AppFixture(pf::test::HarnessOptions o = {}, AppOptions a = {}) : h(o) {
    h.rt().bus().set_recording(true);
    app = std::make_unique<App>(h.rt(), a);
    app->make_utils();
    app->session = Json::object();
  }
  // Events of that name dispatched so far.
  std::vector<Json> events(const std::string& name) {
    std::vector<Json> out;
    for (const auto& e : h.rt().bus().recorded())
      if (e.value("name", "") == name) out.push_back(e);
    return out;
  }
  // Frames of no virtual time while waiting on the network, until `done`.
  void pump(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      h.rt().http().wait(25);
      h.rt().step(0);
    }
  }
  pf::test::Harness h;
  std::unique_ptr<App> app;
};

}  // namespace duster::test
