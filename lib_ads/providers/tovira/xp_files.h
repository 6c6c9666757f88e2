#pragma once
// Names of the in-house ads' cache: the folder "xpcache/" in the documents
// folder holds the layout templates (named by their template name) and the
// creatives' images (named by the last segment of their address, with the
// image suffix put in). Both names come from the ad server, so each must be
// a plain file name (no separator, no "..") before it touches a path.
#include <optional>
#include <string>

namespace duster::tovira {

inline constexpr const char* kCacheFolder = "xpcache/";

// True for a name that stays inside the cache folder.
bool plain_cache_name(const std::string& name);

struct AssetFile {
  std::string file;     // the cache file's name
  std::string address;  // the address to fetch it from (without scheme)
};
// The file and address of an image address (host and path) under the
// image suffix ("" or "-hd": "a/b/star.png" -> "star-hd.png",
// "a/b/star-hd.png"). Nothing for an address that names no file (empty,
// ending in "/") or whose last segment the image cache does not take.
std::optional<AssetFile> asset_file(const std::string& address, const std::string& suffix);

}  // namespace duster::tovira
