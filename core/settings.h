#pragma once
// The settings table `tovira_settings`: every difference between builds, as
// one open record of constants chosen by the target store. A key that a build
// does not set stays absent, and readers treat an absent switch as off.
#include <string>
#include <vector>

#include "platform/runtime/event_bus.h"

namespace pf {
struct HttpLimits;
}

namespace duster {

// What the table needs to know of the device it is built on.
struct DeviceFacts {
  std::string platform = "Android";  // "Android", "iOS", "WinPhone", ...
  int api_level = 0;                 // Android API level, 0 elsewhere
  bool simulator = false;            // running in the development simulator
  // Width of the safe area and the full content width, in content points.
  double safe_width = 0;
  double content_width = 0;
};

struct SettingsOptions {
  // "play", "amazon", "itunes", "windows" or "solvaranto"; empty chooses the
  // store the build was configured for.
  std::string targetPlatform;
  // A debug build: the `debug` flag and the keys derived from it.
  bool debug = false;
  DeviceFacts device;
};

// The store the build was configured for (the DUSTER_STORE build option).
std::string build_store();

// Builds the settings table for the options; later steps of the build order
// overwrite earlier ones, as every store block is written over the defaults.
pf::Json build_settings(const SettingsOptions& options);

// The HTTP facility's limits from the settings "http_max_body_bytes" and
// "http_max_download_bytes" (whole numbers of bytes, at least 1; their
// defaults are the platform's). A key that is missing keeps the platform's
// default; one that holds anything else keeps it too and is named in
// `refused`. Start-up hands them to the facility.
pf::HttpLimits http_limits(const pf::Json& settings, std::vector<std::string>* refused = nullptr);

}  // namespace duster
