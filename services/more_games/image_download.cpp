/*
 * Fetches one picture into a staging file, checks the answer's status and the file's leading
 * bytes, and renames it onto the wanted name only when both pass. The response handler does this
 * work: it reports through `done` or calls download_image again with one try fewer, so the tries
 * run one after another.
 */
#include "services/more_games/image_download.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/core/log.h"
#include "platform/net/http.h"
#include "platform/runtime/runtime.h"
#include "platform/storage/storage.h"
#include "platform/time/timers.h"

namespace duster {

bool plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  if (pf::is_staging_name(name)) return false;  // the start-up sweep takes "<name>.download" for a staging file
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

std::string last_segment(const std::string& url) {
  const auto slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

bool looks_like_image(std::string_view h) {
  return h.starts_with("\x89PNG\r\n\x1a\n") || h.starts_with("\xFF\xD8\xFF") || h.starts_with("GIF87a") ||
         h.starts_with("GIF89a");
}

namespace {
std::string file_head(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string head(8, '\0');
  // Eight bytes cover the longest signature tested, the PNG one. A shorter or missing file gives a
  // shorter or empty string, since gcount tells what was really read.
  in.read(head.data(), std::streamsize(head.size()));
  head.resize(size_t(in.gcount()));
  return head;
}
}  // namespace

void download_image(pf::Runtime& rt, const std::string& tag, const std::string& url, const std::string& name,
                    std::function<void(bool ok)> done, int tries) {
  if (!plain_file_name(name)) {
    rt.log().debug(tag, "refused image file name \"" + name + "\" of " + url);
    rt.timers().after(0, [done] { done(false); });
    return;
  }
  const std::string staging = name + ".download";
  rt.http().download(url, staging, [&rt, tag, url, name, staging, done, tries](const pf::HttpResponse& r) {
    auto& storage = rt.storage();
    if (r.network_error) {
      storage.remove(staging);
      done(false);
      return;
    }
    const auto from = storage.path(staging), to = storage.path(name);
    bool kept = false;
    if (r.status == 200 && from && to && std::filesystem::exists(*from) && looks_like_image(file_head(*from))) {
      std::error_code ec;
      // With the error_code form a failed rename leaves `kept` false and counts as a failed try
      // instead of throwing.
      std::filesystem::rename(*from, *to, ec);
      kept = !ec;
    }
    storage.remove(staging);
    if (kept) {
      done(true);
      return;
    }
    rt.log().debug(tag, "no image kept from " + url + " (status " + std::to_string(r.status) + ")");
    // With 3 tries the handler sees 3, 2 and 1, and the last reports failure. A network error has
    // returned earlier and is not repeated.
    if (tries > 1) download_image(rt, tag, url, name, done, tries - 1);
    else done(false);
  });
}

}  // namespace duster
