#pragma once
// The caches of the images that the game downloads (the promotion's icons
// and creatives, the more-games icons, the in-house ads' images): one rule
// for all three.
//
// - Each cache has a documents subfolder of its own ("crosspromo_cache/",
//   "crosspromo_v3_cache/", "xpcache/"), so a name that a server gives can
//   never meet the game's own files; and a name is taken only when it is a
//   plain file name (no separator, no "..") that is none of the game's own
//   file names (game_file_name) either.
// - A download goes to "<name>.download" in the cache's folder, and replaces
//   the cached file only once its answer passed the caller's check and the
//   file is a whole image that decodes completely within the size bound
//   (platform/display/image_file.h); so a bad answer never spoils a good
//   older file, and a truncated picture, junk after a PNG signature or a
//   12000 x 12000 "image" never enters the cache.
// - has() is true only for a cached file that is a whole image; one that is
//   not (cut short on disk, or cached by an older version of the game) is
//   removed with a debug line, so that the caller fetches it again. A file
//   once found whole is not read again in the run while its size and time
//   stay the same.
// - An answer that completes without a usable file is tried again up to
//   `tries` times in all; a network error ends the fetch at once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/http.h"

namespace pf {
class Runtime;
}

namespace duster {

// True for a name that stays inside the folder it is joined to.
bool plain_file_name(std::string_view name);
// The text after the last "/" of an address ("" when it ends with one).
std::string last_segment(const std::string& url);
// True for a name of the game's own documents files: its state files (every
// one a JSON table "*.json", besides "session.dat", "options.data" and
// "car_stats.db" with its "-journal"), their moved-aside copies ("<name>.bad",
// "<name>.bad.2" ...), unfinished downloads ("*.download") and temporary files.
bool game_file_name(std::string_view name);

// Total tries of one image (the first and its repeats) in the promotion's
// and the more-games caches.
inline constexpr int kImageDownloadTries = 3;

// Why an image answer is refused before its file is looked at (nothing: go
// on); `saved` tells whether the HTTP layer kept its body.
using ImageAnswerCheck = std::function<std::optional<std::string>(const pf::HttpResponse&, bool saved)>;
struct ImageFetchOptions {
  int tries = kImageDownloadTries;
  ImageAnswerCheck check;
};

class ImageCache {
 public:
  enum class Outcome {
    stored,          // in place
    refused_name,    // the name is not one the cache takes
    network_error,   // no complete answer (`why`: the HTTP layer's text)
    refused_answer,  // the caller's check said no (`why`: its reason)
    not_an_image,    // the answer left no whole image (`why` says what)
    store_error,     // the file could not be put in place
  };
  struct Result {
    Outcome outcome = Outcome::stored;
    std::string why;
    bool stored() const { return outcome == Outcome::stored; }
  };
  // `folder` ends in "/"; `log` writes the cache's debug lines.
  ImageCache(pf::Runtime& rt, std::string folder, std::function<void(const std::string&)> log);
  // Stops the fetches under way; their callbacks are not called.
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  const std::string& folder() const;
  // True when the cache takes `name` (see above).
  static bool accepts(std::string_view name);
  // The documents-folder name of the cached file ("folder/name"), or nothing
  // for a name the cache does not take.
  std::optional<std::string> file(std::string_view name) const;
  // True when `name` is cached as a whole image (see above).
  bool has(const std::string& name);
  // Downloads `url` into the cache under `name`; `done` on a later poll,
  // never inside the call, unless the fetch is cancelled first.
  void fetch(const std::string& url, const std::string& name, std::function<void(const Result&)> done,
             ImageFetchOptions options = {});
  // Stops every fetch under way; their callbacks are not called.
  void cancel();

  struct State;  // the cache's own

 private:
  using Done = std::function<void(const Result&)>;
  static Result settle(State& s, const pf::HttpResponse& r, const std::string& rel, const std::string& staging,
                       const ImageAnswerCheck& check);
  static void attempt(const std::shared_ptr<State>& st, uint64_t id, const std::string& url, const std::string& rel,
                      Done done, ImageFetchOptions options);
  std::shared_ptr<State> st_;
};

}  // namespace duster
