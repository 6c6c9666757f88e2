/*
 * Downloads images into one folder and keeps only those that decode. fetch() checks the name and
 * starts attempt(), which downloads to a staging file; settle() judges the answer and moves a good
 * file into place, and attempt() repeats when the answer was unusable. All of them share one
 * State, which callbacks hold weakly, so an answer that arrives after the cache is gone does
 * nothing. A fetch counts as running only while its id is in State::live, and that is how cancel()
 * silences callbacks.
 */
#include "services/image_cache/image_cache.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/display/image_file.h"
#include "platform/display/texture.h"
#include "platform/runtime/runtime.h"
#include "platform/storage/storage.h"
#include "platform/time/timers.h"

namespace duster {

namespace fs = std::filesystem;

bool plain_file_name(std::string_view name) {
  // Two dots are refused anywhere, so "a..b.png" fails as well as "../b.png".
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

// A query stays part of the result: "x/icon.png?v=2" gives "icon.png?v=2".
std::string last_segment(const std::string& url) {
  const auto slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

bool game_file_name(std::string_view name) {
  // A moved-aside copy is judged by the name it was made from. "options.data.bad.2" leaves ".2"
  // after ".bad", is cut to "options.data" and matches. "icon.bad.png" leaves ".png", which is not
  // a number, so the name stays whole and is no game file.
  if (const auto at = name.rfind(".bad"); at != std::string_view::npos) {
    const auto rest = name.substr(at + 4);
    const bool copy =
        rest.empty() || (rest.size() > 1 && rest[0] == '.' &&
                         std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; }));
    if (copy) name = name.substr(0, at);
  }
  if (name.ends_with(".json") || pf::is_staging_name(name) || pf::is_temporary_name(name)) return true;
  for (std::string_view own : {"session.dat", "options.data", "car_stats.db", "car_stats.db-journal"})
    if (name == own) return true;
  return false;
}

struct ImageCache::State {
  pf::Runtime& rt;
  std::string folder;
  std::function<void(const std::string&)> log;
  // Cached files found whole in this run, by their size and time then.
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> whole;
  // Fetches under way and their current request (0 while none is sent).
  std::map<uint64_t, pf::HttpRequestId> live;
  // Ids are not reused, so an id missing from `live` always means a fetch that has ended or was
  // cancelled.
  uint64_t next_fetch = 1;
};

namespace {

// The error_code overloads turn a missing or unreadable file into an empty result instead of an
// exception.
std::optional<std::pair<uintmax_t, fs::file_time_type>> stamp(const fs::path& p) {
  std::error_code ec;
  const auto size = fs::file_size(p, ec);
  if (ec) return std::nullopt;
  const auto time = fs::last_write_time(p, ec);
  if (ec) return std::nullopt;
  return std::pair(size, time);
}

// Why a downloaded file is no image to keep: not whole, or not decoding
// (Texture::load checks the file whole before it decodes it).
std::optional<std::string> unusable(const fs::path& p) {
  std::string error;
  if (!pf::Texture::load(p.string(), error)) return error;
  return std::nullopt;
}

}  // namespace

ImageCache::ImageCache(pf::Runtime& rt, std::string folder, std::function<void(const std::string&)> log)
    : st_(std::make_shared<State>(State{rt, std::move(folder), std::move(log), {}, {}, 1})) {}

ImageCache::~ImageCache() { cancel(); }

const std::string& ImageCache::folder() const { return st_->folder; }

bool ImageCache::accepts(std::string_view name) { return plain_file_name(name) && !game_file_name(name); }

std::optional<std::string> ImageCache::file(std::string_view name) const {
  if (!accepts(name)) return std::nullopt;
  return st_->folder + std::string(name);
}

bool ImageCache::has(const std::string& name) {
  const auto rel = file(name);
  const auto full = rel ? st_->rt.storage().path(*rel) : std::nullopt;
  if (!full) return false;
  const auto now = stamp(*full);
  // The file is gone, so the note that it was whole must go too.
  if (!now) {
    st_->whole.erase(*rel);
    return false;
  }
  // An unchanged size and time spare a second reading; a file that differs in either is checked
  // again below.
  if (auto it = st_->whole.find(*rel); it != st_->whole.end() && it->second == *now) return true;
  if (auto why = pf::image_file_damage(full->string())) {
    st_->log("cached image " + *rel + " is no whole image (" + *why + "): removed, to be fetched again");
    st_->rt.storage().remove(*rel);
    st_->whole.erase(*rel);
    return false;
  }
  st_->whole[*rel] = *now;
  return true;
}

// The order of the tests decides which outcome is reported. The caller's check runs before the
// test for a saved file, so it can give its own reason for an answer that left no body.
ImageCache::Result ImageCache::settle(State& s, const pf::HttpResponse& r, const std::string& rel,
                                      const std::string& staging, const ImageAnswerCheck& check) {
  using O = ImageCache::Outcome;
  if (r.network_error) return {O::network_error, r.error};
  auto& storage = s.rt.storage();
  const auto from = storage.path(staging), to = storage.path(rel);
  std::error_code ec;
  const bool saved = from && fs::is_regular_file(*from, ec);
  if (check)
    if (auto why = check(r, saved)) return {O::refused_answer, *why};
  if (!saved) return {O::not_an_image, "nothing was saved (status " + std::to_string(r.status) + ")"};
  if (auto why = unusable(*from)) return {O::not_an_image, *why};
  if (!to) return {O::store_error, "no place for " + rel};
  // The rename is the only step that touches the cached file, so every earlier return leaves an
  // older image as it was.
  fs::rename(*from, *to, ec);
  if (ec) return {O::store_error, ec.message()};
  // Decoding has just shown the file to be whole; noting its stamp saves has() from reading it
  // again.
  if (auto now = stamp(*to)) s.whole[rel] = *now;
  return {O::stored, ""};
}

void ImageCache::attempt(const std::shared_ptr<State>& st, uint64_t id, const std::string& url, const std::string& rel,
                         Done done, ImageFetchOptions options) {
  auto& storage = st->rt.storage();
  storage.make_folder(st->folder);
  const std::string staging = rel + std::string(pf::kStagingSuffix);
  // settle() takes an existing staging file for this answer's body, so one left by an earlier
  // download must be removed first.
  storage.remove(staging);
  std::weak_ptr<ImageCache::State> weak = st;
  st->live[id] = st->rt.http().download(
      url, staging, [weak, id, url, rel, staging, done = std::move(done), options](const pf::HttpResponse& r) mutable {
        auto s = weak.lock();
        // Stops when the cache was destroyed or this fetch was cancelled while the request was
        // under way.
        if (!s || !s->live.count(id)) return;
        const auto result = settle(*s, r, rel, staging, options.check);
        s->rt.storage().remove(staging);
        if (!result.stored()) s->log("no image kept from " + url + ": " + result.why);
        const bool answered = result.outcome == ImageCache::Outcome::refused_answer ||
                              result.outcome == ImageCache::Outcome::not_an_image;
        // With `tries` 3, two unusable answers lower it to 1 and the third is reported. The repeat
        // keeps the same id, so cancel() finds whichever request is current.
        if (answered && options.tries > 1) {
          --options.tries;
          attempt(s, id, url, rel, done, options);
          return;
        }
        // The entry goes before the callback runs, so a callback that calls cancel() or starts
        // another fetch finds this one finished.
        s->live.erase(id);
        done(result);
      });
}

void ImageCache::fetch(const std::string& url, const std::string& name, Done done, ImageFetchOptions options) {
  const uint64_t id = st_->next_fetch++;
  const auto rel = file(name);
  if (!rel) {
    st_->log("refused image file name \"" + name + "\" of " + url);
    // The zero marks a fetch without a request. The timer keeps the promise that `done` never runs
    // inside the call, and the entry lets cancel() stop it in the meantime.
    st_->live[id] = 0;
    std::weak_ptr<State> weak = st_;
    st_->rt.timers().after(0, [weak, id, done = std::move(done)] {
      if (auto s = weak.lock(); s && s->live.erase(id)) done({Outcome::refused_name, "refused file name"});
    });
    return;
  }
  attempt(st_, id, url, *rel, std::move(done), std::move(options));
}

void ImageCache::cancel() {
  for (const auto& [id, request] : st_->live)
    if (request) st_->rt.http().cancel(request);
  // Clearing the map also silences refused names still waiting for their timer: their erase() then
  // removes nothing and `done` is skipped.
  st_->live.clear();
}

}  // namespace duster
