/*
 * Maps image addresses to cache file names and checks names before they are used in a path.
 */
#include "lib_ads/providers/tovira/xp_files.h"

#include "services/image_cache/image_cache.h"

namespace duster::tovira {

bool plain_cache_name(const std::string& name) { return plain_file_name(name); }

std::optional<AssetFile> asset_file(const std::string& address, const std::string& suffix) {
  std::string file = last_segment(address);
  std::string url = address;
  const std::string png = ".png";
  // A bare ".png" gets no suffix. The segment ends the address, so both insertions land at the
  // same spot.
  if (!suffix.empty() && file.size() > png.size() && file.ends_with(png)) {
    file.insert(file.size() - png.size(), suffix);
    url.insert(url.size() - png.size(), suffix);
  }
  if (!ImageCache::accepts(file)) return std::nullopt;
  return AssetFile{file, url};
}

}  // namespace duster::tovira
