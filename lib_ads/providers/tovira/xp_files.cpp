#include "lib_ads/providers/tovira/xp_files.h"

#include "services/more_games/image_download.h"

namespace duster::tovira {

bool plain_cache_name(const std::string& name) { return plain_file_name(name); }

std::optional<AssetFile> asset_file(const std::string& address, const std::string& suffix) {
  std::string file = last_segment(address);
  if (file.empty() || !plain_cache_name(file)) return std::nullopt;
  std::string url = address;
  const std::string png = ".png";
  if (!suffix.empty() && file.size() > png.size() && file.ends_with(png)) {
    file.insert(file.size() - png.size(), suffix);
    url.insert(url.size() - png.size(), suffix);
  }
  return AssetFile{file, url};
}

}  // namespace duster::tovira
