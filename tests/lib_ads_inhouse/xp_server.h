/*
 * Gives ad tests a real HTTP server whose answers they can change at any time. A test stores an
 * answer through a setter, the app under test sends its request, and the handler replies with
 * whatever is stored at that moment. The handlers run on the server's threads while the test runs
 * on its own, so answers, pictures and log are touched under one mutex. The log keeps the targets
 * in order of arrival, and the tests read it to see what was asked.
 */
#pragma once
// The in-house ad server on 127.0.0.1: "/tovira_xp.php" answers creatives,
// templates, stats pings and the referrer ping by their query; "/img/NAME"
// serves pictures; "/view" takes the view ping; "/ads/get_settings_v3.php"
// answers an ad settings document. Every request is logged.
#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/data/json.h"
#include "tests/net/loopback_server.h"

namespace duster::test {

class XpServer {
 public:
  // The defaults make an empty JSON object with status 200, which is what a stats ping gets.
  struct Answer {
    int status = 200;
    std::string body = "{}";
    std::string type = "application/json";
  };

  XpServer() {
    auto s = std::make_unique<httplib::Server>();
    s->Get("/tovira_xp.php", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // The raw target is kept, path and query still encoded, so a test can see "%20" as it was
      // sent.
      log_.push_back(req.target);
      // A request with none of the three parameters asks for a creative; "&tpl=layout_basic", for
      // instance, switches to the template answer.
      const Answer* a = &creative_;
      if (req.has_param("ref")) a = &referrer_;
      else if (req.has_param("tpl")) a = &tpl_;
      else if (req.has_param("cn")) a = &stats_;
      res.status = a->status;
      res.set_content(a->body, a->type);
    });
    s->Get(R"(/img/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      log_.push_back(req.target);
      auto it = images_.find(req.matches[1]);
      // A name no test registered gets a 404 with an HTML body.
      if (it == images_.end()) {
        res.status = 404;
        res.set_content("<html>no</html>", "text/html");
        return;
      }
      res.status = it->second.status;
      res.set_content(it->second.body, it->second.type);
    });
    s->Get("/ads/get_settings_v3.php", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      log_.push_back(req.target);
      res.set_content(settings_.body, settings_.type);
    });
    s->Get("/view", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      log_.push_back(req.target);
      res.set_content("ok", "text/plain");
    });
    // The routes are all in place before the server is handed over to run.
    loop_ = std::make_unique<pf::test::LoopbackServer>(std::move(s));
  }

  // "127.0.0.1:port"
  std::string host() const { return loop_->url("").substr(std::string("http://").size()); }

  // Only the body and the status change; the content type stays as it was, so
  // creative_text("<html>") still goes out as JSON.
  void creative(pf::Json body, int status = 200) { set(creative_, body.dump(), status); }
  void creative_text(std::string body, int status = 200) { set(creative_, std::move(body), status); }
  void tpl(pf::Json body, int status = 200) { set(tpl_, body.dump(), status); }
  // The ad settings document ("/ads/get_settings_v3.php").
  void settings(pf::Json body) { set(settings_, body.dump(), 200); }
  void referrer(pf::Json body, int status = 200) { set(referrer_, body.dump(), status); }
  // The name is the one requested, so on a "-hd" screen it must include that suffix. Registering
  // it again replaces the picture.
  void image(const std::string& name, std::string bytes, std::string type = "image/png", int status = 200) {
    std::lock_guard lock(mutex_);
    images_[name] = {status, std::move(bytes), std::move(type)};
  }

  // A copy, so the caller can walk through it while further requests arrive.
  std::vector<std::string> log() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  // Requests whose target contains `part`.
  std::vector<std::string> requests(const std::string& part) {
    std::vector<std::string> out;
    // Goes through log() and takes no lock of its own, as the mutex cannot be locked twice by one
    // thread.
    for (const auto& t : log())
      if (t.find(part) != std::string::npos) out.push_back(t);
    return out;
  }
  void clear_log() {
    std::lock_guard lock(mutex_);
    log_.clear();
  }

 private:
  void set(Answer& a, std::string body, int status) {
    std::lock_guard lock(mutex_);
    a.status = status;
    a.body = std::move(body);
  }
  std::mutex mutex_;
  // The referrer ping succeeds unless a test says otherwise.
  Answer creative_, tpl_, stats_, settings_, referrer_{200, R"({"success": true})", "application/json"};
  std::map<std::string, Answer> images_;
  std::vector<std::string> log_;
  // Declared last and so destroyed first: its handlers use the members above.
  std::unique_ptr<pf::test::LoopbackServer> loop_;  // stops first
};

}  // namespace duster::test
