/*
 * Answers any GET from a table of routes that a test can fill or change while the server is
 * running. The handler works on the server's side and the other methods on the test's, so both go
 * through one shared state under a mutex. A request is recorded before its route is looked up, so
 * unanswered paths count as well.
 */
#pragma once
// The maker's list, feed and image servers played by one loopback server:
// every path answers what the test set for it (404 otherwise) and counts
// its requests.
#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/display/test_images.h"
#include "tests/net/loopback_server.h"

namespace duster::test {

// A small picture that decodes, as the servers answer it.
inline const std::string& test_png() {
  static const std::string png = pf::testing::png_bytes(4, 4);
  return png;
}

class PromoServer {
 public:
  PromoServer() {
    auto server = std::make_unique<httplib::Server>();
    // The handler holds its own share of the state, not a pointer to this object.
    server->Get(".*", [st = st_](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(st->mutex);
      st->targets.push_back(req.target);
      ++st->hits[req.path];
      auto it = st->routes.find(req.path);
      if (it == st->routes.end()) {
        res.status = 404;
        res.set_content("<html>not found</html>", "text/html");
        return;
      }
      res.status = it->second.status;
      res.set_content(it->second.body, it->second.type);
    });
    server_ = std::make_unique<pf::test::LoopbackServer>(std::move(server));
  }
  void route(const std::string& path, int status, std::string body, std::string type = "application/json") {
    std::lock_guard lock(st_->mutex);
    st_->routes[path] = {status, std::move(body), std::move(type)};
  }
  void image(const std::string& path, const std::string& bytes = test_png()) { route(path, 200, bytes, "image/png"); }
  int hits(const std::string& path) {
    std::lock_guard lock(st_->mutex);
    // Counted by path without the query; a path never asked for gives 0.
    return st_->hits[path];
  }
  std::vector<std::string> targets() {
    std::lock_guard lock(st_->mutex);
    return st_->targets;
  }
  // "127.0.0.1:port"
  std::string host() const { return server_->url("").substr(std::string("http://").size()); }

 private:
  struct Route {
    int status;
    std::string body, type;
  };
  struct State {
    std::mutex mutex;
    std::map<std::string, Route> routes;
    std::map<std::string, int> hits;
    std::vector<std::string> targets;
  };
  // Declared before server_, so it exists when the handler is made and the server is destroyed
  // first.
  std::shared_ptr<State> st_ = std::make_shared<State>();
  std::unique_ptr<pf::test::LoopbackServer> server_;
};

}  // namespace duster::test
