#pragma once
// The one download step that both image caches (the more-games icons and
// the promotion creatives) use to fill the documents folder from the
// maker's servers. A downloaded file is outside input, so:
// - it is stored only under a plain file name (no folder separators, no
//   ".."), which callers take from the last segment of an address;
// - it is kept only when the answer is a 200 whose body starts like an
//   image (PNG, JPEG, GIF), so an error page never lands in the cache;
// - an answer that completes but leaves no usable file is tried again a
//   bounded number of times, and then reported as failed.
// The body goes to a staging name first and replaces the cached file only
// once it passed, so a bad answer never spoils a good older file.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pf {
class Runtime;
}

namespace duster {

// True for a name that stays inside the folder it is joined to and is not a
// staging name ("<name>.download").
bool plain_file_name(std::string_view name);
// The text after the last "/" of an address ("" when it ends with one).
std::string last_segment(const std::string& url);
// True when the bytes start like a PNG, JPEG or GIF picture.
bool looks_like_image(std::string_view head);

// Total tries of one image (the first and its repeats).
inline constexpr int kImageDownloadTries = 3;

// Downloads `url` into the documents-folder file `name`. `done(true)` once
// the file is in place; `done(false)` for a refused name (on the next poll,
// never inside the call), a network error, or after the tries ran out.
// `tag` heads the debug lines. The callback is dropped when the runtime's
// HTTP facility goes first.
void download_image(pf::Runtime& rt, const std::string& tag, const std::string& url, const std::string& name,
                    std::function<void(bool ok)> done, int tries = kImageDownloadTries);

}  // namespace duster
