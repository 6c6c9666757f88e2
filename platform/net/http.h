#pragma once
// HTTP GET and downloads on libcurl's multi interface.
//
// - One thread: poll() drives every transfer without blocking and runs the
//   completion callbacks; the runtime calls it once a frame, so every answer
//   arrives on the event loop, never inside get() or download() (also not a
//   failure that is known at once, such as a refused file name).
// - Each request ends with exactly one callback, unless it is cancelled:
//   a cancelled request never calls back. Cancelling an unknown, finished or
//   already cancelled request does nothing.
// - Time-outs run on the runtime clock (30 s by default from the start of
//   the request to the end of the answer), so tests move them by advancing
//   virtual time; set_time_source puts them on another clock (the game
//   binary's runtime: real elapsed time, so that frames stepped back to
//   back do not time real requests out early). Redirects are followed (5 at most), only to http and
//   https; TLS certificates and host names are verified.
// - A download writes the body to a temporary file beside its target in the
//   documents folder and moves it into place only when the answer is
//   complete and its status is 2xx; otherwise no file appears and an older
//   file of that name is kept. A refused status (404, 500, 304, ...) is not a
//   network error: `status` tells it and `error` says that nothing was saved.
// - The body of a GET and the file of a download are bounded (HttpLimits,
//   or HttpOptions::max_bytes for one request), counted as the transfer
//   receives them, after decompression: an answer that passes its bound is
//   stopped at once and ends as a network error, so a small compressed
//   answer cannot expand into gigabytes of memory or disk.
// - Nothing that goes wrong inside a transfer leaves the facility unusable:
//   a failed allocation or an exception while an answer arrives fails that
//   request only, and the next one works.
// - Failures also write a debug line (tag "HTTP").
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

class Clock;
class Log;
class Storage;

struct HttpResponse {
  // No (complete) answer: refused, unresolved, timed out, cut short, or the
  // download could not be stored.
  bool network_error = false;
  // HTTP status of the last answer (after redirects); 0 when none came.
  int status = 0;
  // Headers of the last answer; names in lower case, repeated ones joined
  // by ", ".
  std::map<std::string, std::string> headers;
  // The body of a GET; empty for downloads.
  std::string body;
  // What went wrong, for the debug output; empty on success.
  std::string error;

  // A header by name, in any case.
  std::optional<std::string> header(std::string_view name) const;
};

// The largest answers the facility takes, in bytes after decompression.
struct HttpLimits {
  // A GET's body: the documents of the servers (ad settings, remote
  // configuration, promotion feed, more-games list, privacy notice, ad
  // answers and layout templates) are a few KB to a few hundred KB. 2 MB
  // is several times the largest and bounds what parsing it holds (about
  // twenty times its text).
  size_t max_body_bytes = 2 * 1024 * 1024;
  // A download's file: the images are icons and creatives, the largest a
  // full-screen "-hd" picture of 1408 x 720 pixels, whose PNG stays under
  // 4 MB even when it does not compress at all (4 bytes a pixel). 8 MB
  // leaves twice that.
  size_t max_download_bytes = 8 * 1024 * 1024;
};

struct HttpOptions {
  // Extra request headers.
  std::map<std::string, std::string> headers;
  // Ms (of the time source) from the start until the answer must be complete.
  double timeout_ms = 30000;
  // Redirects followed at most.
  int max_redirects = 5;
  // The largest body (or file) of this request; unset: the facility's limit
  // for its kind (HttpLimits).
  std::optional<size_t> max_bytes;
};

// Names a request; 0 names none.
using HttpRequestId = uint64_t;

class Http {
 public:
  using Callback = std::function<void(const HttpResponse&)>;

  Http(const Clock& clock, Storage& storage, Log& log);
  // Stops every transfer without calling back; pending downloads leave no
  // file.
  ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // GET `url`; `done` gets the answer on a later poll().
  HttpRequestId get(const std::string& url, Callback done, HttpOptions options = {});
  // GET `url` into the documents-folder file `name` (its folder must exist).
  HttpRequestId download(const std::string& url, const std::string& name, Callback done, HttpOptions options = {});
  // Stops the request; its callback is never called.
  void cancel(HttpRequestId id);

  // Moves every transfer on and delivers what finished or timed out.
  void poll();
  // Blocks up to `max_ms` of real time until a transfer has something to do
  // (tests and idle loops wait on the network with it; it does not move the
  // runtime clock). Returns at once when nothing is pending.
  void wait(int max_ms);
  // Requests not yet delivered or cancelled.
  size_t pending() const { return transfers_.size(); }

  // The clock, in ms, that time-outs run on (default: the runtime clock).
  // Set it before the first request.
  void set_time_source(std::function<double()> now_ms) { now_ms_ = std::move(now_ms); }

  // Exceptions escaping a callback go here; without a sink they propagate.
  void set_error_sink(std::function<void(std::exception_ptr)> sink) { sink_ = std::move(sink); }

  // The limits of requests started from now on.
  void set_limits(const HttpLimits& limits) { limits_ = limits; }
  const HttpLimits& limits() const { return limits_; }

  // Called inside the transfer with each piece of an answer's body before
  // it is kept. Tests throw from it as a failed allocation would; the game
  // never sets it.
  void set_receive_hook(std::function<void(std::string_view piece)> hook) { receive_hook_ = std::move(hook); }

 private:
  struct Transfer;
  HttpRequestId start(const std::string& url, std::optional<std::string> file, Callback done, HttpOptions options);
  void finish(Transfer& t, int curl_code);
  void fail(Transfer& t, std::string error);
  void release(Transfer& t);

  const Clock& clock_;
  Storage& storage_;
  Log& log_;
  void* multi_ = nullptr;  // CURLM*
  std::map<HttpRequestId, std::unique_ptr<Transfer>> transfers_;
  std::vector<HttpRequestId> ready_;  // finished, waiting for delivery
  HttpRequestId next_id_ = 1;
  std::function<void(std::exception_ptr)> sink_;
  std::function<double()> now_ms_;
  HttpLimits limits_;
  std::function<void(std::string_view)> receive_hook_;
};

}  // namespace pf
