#pragma once
// Every server of the maker that the game fetches from, played by one
// loopback server: good documents and pictures everywhere, except the one
// endpoint under test, which answers its hostile answer.
#include <httplib.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/net/loopback_server.h"

namespace duster::test::hostile {

enum class Endpoint {
  remote_config,
  ad_settings,
  inhouse_creative,
  inhouse_template,
  inhouse_image,
  promo_feed,
  promo_image,
  more_games_list,
  more_games_icon,
  privacy_notice,
};

enum class Answer {
  good,
  nested_10k,
  nested_100k,
  million_entries,
  fifty_mb,
  gzip_bomb,
  truncated_png,
  junk_png,
  huge_png,
  own_file_names,
  version_line_break,
  never_ends,
};

const char* name_of(Endpoint e);
const char* name_of(Answer a);
bool is_image(Endpoint e);

// The names of the game's own state files, which no cache may take.
const std::vector<std::string>& own_file_names();

class MakerServers {
 public:
  MakerServers();
  ~MakerServers();
  MakerServers(const MakerServers&) = delete;
  MakerServers& operator=(const MakerServers&) = delete;

  // `endpoint` answers `answer` from now on; every other endpoint is good.
  void serve(Endpoint endpoint, Answer answer);
  // "127.0.0.1:port"
  std::string host() const { return loop_->url("").substr(std::string("http://").size()); }
  // Requests of an endpoint so far (their targets).
  std::vector<std::string> requests(Endpoint e);

  // The good documents (their pictures are served under any name).
  std::string good_body(Endpoint e) const;
  // The names of the files the good answers let the game cache.
  std::vector<std::string> served_file_names() const;

 private:
  void answer(Endpoint e, const httplib::Request& req, httplib::Response& res);
  std::string hostile_json(Endpoint e, Answer a) const;

  struct State {
    std::mutex mutex;
    Endpoint endpoint = Endpoint::remote_config;
    Answer answer = Answer::good;
    std::map<Endpoint, std::vector<std::string>> requests;
  };
  std::shared_ptr<State> st_ = std::make_shared<State>();
  std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<pf::test::LoopbackServer> loop_;  // stops first
};

}  // namespace duster::test::hostile
