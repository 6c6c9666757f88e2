/*
 * Each request lives in a heap-held Transfer that libcurl's callbacks fill with headers and body.
 * start() registers it in transfers_ and adds its easy handle to the one multi handle; poll() lets
 * libcurl move the bytes, and finish() or fail() settles the result and queues the id in ready_.
 * The last part of poll() empties that queue and runs the callbacks, so a failure found inside
 * start() takes the same way out as a network answer. release() frees the libcurl side of a
 * transfer, whether it completed, timed out or was cancelled.
 */
#include "platform/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>

#include "platform/core/log.h"
#include "platform/storage/storage.h"
#include "platform/time/clock.h"

namespace pf {

namespace {

constexpr std::string_view kTag = "HTTP";

std::string lower(std::string_view s) {
  // Taking each character as unsigned char matters: std::tolower is undefined for negative values
  // other than EOF, which bytes above 127 can be as plain char.
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trim(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = s.find_first_not_of(kBlanks);
  // A text of blanks alone must leave here, since substr(npos) would throw.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

CURLM* multi(void* m) { return static_cast<CURLM*>(m); }

}  // namespace

// Finds a name in any case because on_header stores the keys through the same lower().
std::optional<std::string> HttpResponse::header(std::string_view name) const {
  auto it = headers.find(lower(name));
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

struct Http::Transfer {
  // Why a callback stopped the transfer (a short count makes libcurl end it
  // with a write error, which says nothing of the reason).
  enum class Stop { none, too_large, out_of_memory, error };

  HttpRequestId id = 0;
  std::string url;
  CURL* easy = nullptr;
  curl_slist* request_headers = nullptr;
  bool in_multi = false;
  Callback done;
  double deadline_ms = 0;
  std::optional<PendingFile> file;  // downloads only
  std::string name;                 // download target, for messages
  HttpResponse response;
  // libcurl writes its message here while the easy handle lives; being part of the Transfer, the
  // text is still readable after release().
  char error[CURL_ERROR_SIZE] = {0};
  size_t max_bytes = 0;
  size_t received = 0;  // body bytes, after decompression
  // Points at the Http's own member, so a hook set later also reaches transfers already running.
  const std::function<void(std::string_view)>* receive_hook = nullptr;
  Stop stop = Stop::none;
  std::string stop_detail;  // what an exception said

  std::string stop_reason() const {
    switch (stop) {
      case Stop::too_large:
        return std::string(file ? "download" : "body") + " passed its limit of " + std::to_string(max_bytes) +
               " bytes: transfer stopped";
      case Stop::out_of_memory: return "out of memory while receiving: transfer stopped";
      case Stop::error: return "error while receiving (" + stop_detail + "): transfer stopped";
      case Stop::none: break;
    }
    return {};
  }

  // libcurl calls the callbacks from C: nothing may leave them by an
  // exception (it would leave libcurl inside a callback for good, refusing
  // every later transfer), so a failure stops this transfer with a short
  // count (0), which libcurl ends as a write error.
  template <class Work>
  size_t guarded(Work&& work) noexcept {
    try {
      return work();
    } catch (const std::bad_alloc&) {
      stop = Stop::out_of_memory;
    } catch (const std::exception& e) {
      stop = Stop::error;
      // Copying the text may itself throw, and in a noexcept function that would end the program;
      // the detail is then left out.
      try {
        stop_detail = e.what();
      } catch (...) {
      }
    } catch (...) {
      stop = Stop::error;
    }
    return 0;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* self) noexcept {
    auto& t = *static_cast<Transfer*>(self);
    const std::string_view bytes(data, size * count);
    // received never exceeds max_bytes, so the subtraction cannot wrap, while a sum of the two
    // sizes could. With a limit of 100 and 90 received, a piece of 10 passes and one of 11 stops
    // the transfer.
    if (bytes.size() > t.max_bytes - t.received) {
      t.stop = Stop::too_large;
      return 0;
    }
    t.received += bytes.size();
    return t.guarded([&]() -> size_t {
      if (*t.receive_hook) (*t.receive_hook)(bytes);
      if (!t.file) {
        t.response.body.append(bytes);
        return bytes.size();
      }
      return t.file->write(bytes) ? bytes.size() : 0;
    });
  }

  static size_t on_header(char* data, size_t size, size_t count, void* self) noexcept {
    auto& t = *static_cast<Transfer*>(self);
    const std::string_view line(data, size * count);
    return t.guarded([&] {
      if (line.starts_with("HTTP/")) {
        t.response.headers.clear();  // a new answer begins (redirect, 100 Continue)
      } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
        // Two lines "Via: a" and "Via: b" end as the one entry "via" with the value "a, b"; trim()
        // also takes off the line's closing CR LF.
        std::string& value = t.response.headers[lower(trim(line.substr(0, colon)))];
        if (!value.empty()) value += ", ";
        value += trim(line.substr(colon + 1));
      }
      return line.size();
    });
  }
};

Http::Http(const Clock& clock, Storage& storage, Log& log) : clock_(clock), storage_(storage), log_(log) {
  // libcurl counts these calls, so this one is balanced by curl_global_cleanup in the destructor.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
}

Http::~Http() {
  // The easy handles must leave the multi handle before it is cleaned up.
  for (auto& [id, t] : transfers_) release(*t);
  transfers_.clear();
  curl_multi_cleanup(multi(multi_));
  curl_global_cleanup();
}

HttpRequestId Http::get(const std::string& url, Callback done, HttpOptions options) {
  return start(url, std::nullopt, std::move(done), std::move(options));
}

HttpRequestId Http::download(const std::string& url, const std::string& name, Callback done, HttpOptions options) {
  return start(url, name, std::move(done), std::move(options));
}

HttpRequestId Http::start(const std::string& url, std::optional<std::string> file, Callback done, HttpOptions options) {
  auto owned = std::make_unique<Transfer>();
  Transfer& t = *owned;
  t.id = next_id_++;
  t.url = url;
  t.done = std::move(done);
  // The deadline is absolute: a start at 1000 ms with a time-out of 30000 expires in the first
  // poll that reads 31000 or more.
  t.deadline_ms = (now_ms_ ? now_ms_() : clock_.now_ms()) + options.timeout_ms;
  t.max_bytes = options.max_bytes.value_or(file ? limits_.max_download_bytes : limits_.max_body_bytes);
  t.receive_hook = &receive_hook_;
  // The map takes the pointer, not the object, so `t` keeps its address; libcurl is handed that
  // address below.
  transfers_.emplace(t.id, std::move(owned));

  if (file) {
    t.name = *file;
    t.file = storage_.begin_write(*file);
    if (!t.file) {
      fail(t, "cannot write " + *file);
      return t.id;
    }
  }
  t.easy = curl_easy_init();
  if (!t.easy || !multi_) {
    fail(t, "cannot start a transfer");
    return t.id;
  }
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
  // Keeps libcurl from using signals, which act on the whole process.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(options.max_redirects));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  for (const auto& [name, value] : options.headers)
    t.request_headers = curl_slist_append(t.request_headers, (name + ": " + value).c_str());
  // libcurl does not copy this list, so it stays with the Transfer until release().
  if (t.request_headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.request_headers);
  if (curl_multi_add_handle(multi(multi_), e) != CURLM_OK) {
    fail(t, "cannot start a transfer");
    return t.id;
  }
  t.in_multi = true;
  return t.id;
}

// Leaves the transfer in transfers_ and only queues its id, which lets poll() call this while it
// walks the map.
void Http::fail(Transfer& t, std::string error) {
  t.response.network_error = true;
  t.response.error = std::move(error);
  if (t.file) t.file->discard();
  log_.debug(kTag, t.url + ": " + t.response.error);
  ready_.push_back(t.id);
}

void Http::finish(Transfer& t, int curl_code) {
  long status = 0;
  // The status has to be read before release() destroys the easy handle.
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  t.response.status = static_cast<int>(status);
  release(t);
  // Tested before curl_code, because a stop by a callback also shows up there, as a mere write
  // error.
  if (t.stop != Transfer::Stop::none) {
    fail(t, t.stop_reason());
    return;
  }
  if (curl_code != CURLE_OK) {
    fail(t, t.error[0] ? t.error : curl_easy_strerror(static_cast<CURLcode>(curl_code)));
    return;
  }
  if (t.file) {
    if (status < 200 || status > 299) {
      // Only `error` is set here, not network_error, since the server did answer; the id is queued
      // below like a success.
      t.file->discard();
      t.response.error = "not saved: status " + std::to_string(status);
      log_.debug(kTag, t.url + ": " + t.response.error);
    } else if (!t.file->commit()) {
      fail(t, "cannot save " + t.name);
      return;
    }
  }
  ready_.push_back(t.id);
}

// Can be called again on the same transfer, or on one that never got an easy handle: the pointers
// are reset and curl_slist_free_all accepts null.
void Http::release(Transfer& t) {
  if (t.easy) {
    if (t.in_multi) curl_multi_remove_handle(multi(multi_), t.easy);
    curl_easy_cleanup(t.easy);
  }
  t.easy = nullptr;
  t.in_multi = false;
  curl_slist_free_all(t.request_headers);
  t.request_headers = nullptr;
}

void Http::cancel(HttpRequestId id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  release(*it->second);
  transfers_.erase(it);  // a pending download file is discarded with it
}

void Http::poll() {
  if (multi_) {
    int running = 0;
    curl_multi_perform(multi(multi_), &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi(multi_), &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
      // The result is passed by value because finish() releases the handle, after which `msg` is
      // no longer valid.
      if (t) finish(*t, msg->data.result);
    }
  }
  const double now = now_ms_ ? now_ms_() : clock_.now_ms();
  // A transfer finished just above has in_multi false, so an answer that completes in this poll is
  // delivered even if its deadline has passed.
  for (auto& [id, t] : transfers_)
    if (t->in_multi && now >= t->deadline_ms) {
      release(*t);
      fail(*t, "timed out");
    }

  // Callbacks may start or cancel requests: new ones wait for the next poll,
  // and one cancelled by an earlier callback is skipped.
  std::vector<HttpRequestId> ready;
  ready.swap(ready_);
  for (HttpRequestId id : ready) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;
    // Taken out of the map before the callback runs, so the response outlives the call and a
    // callback cancelling its own id finds nothing.
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers_.erase(it);
    if (!t->done) continue;
    try {
      t->done(t->response);
    } catch (...) {
      if (!sink_) throw;
      sink_(std::current_exception());
    }
  }
}

void Http::wait(int max_ms) {
  // A queued id needs a poll(), not the network, so waiting would only delay its delivery.
  if (!multi_ || transfers_.empty() || !ready_.empty()) return;
  curl_multi_poll(multi(multi_), nullptr, 0, max_ms, nullptr);
}

}  // namespace pf
