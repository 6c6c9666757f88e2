/*
 * Builds the fixed table of device profiles and looks one up by its exact name.
 */
#include "platform/native/device.h"

namespace pf {

namespace {
// Fills in what the profiles share, such as language and app version; the parameters are what sets
// them apart.
DeviceInfo profile(std::string name, std::string platform, int api, std::string env, std::string model,
                   SafeInsets insets = {}) {
  DeviceInfo d;
  d.profile = std::move(name);
  d.platform = std::move(platform);
  d.api_level = api;
  d.environment = std::move(env);
  d.model = std::move(model);
  d.ui_language = "en";
  d.language = "en";
  d.locale = "en_US";
  d.country = "US";
  d.safe_area = insets;
  d.app_version = "1.40";
  d.build = "2026.1";
  d.bundle_id = "com.tovira.dusterlings";
  return d;
}
}  // namespace

// Builds a new list on each call, so changing a returned profile affects no other caller. The
// order matters: Native falls back to the first entry when a name is unknown.
std::vector<DeviceInfo> device_profiles() {
  return {
      profile("android-phone", "Android", 30, "device", "Pixel 4a"),
      profile("android-phone-33", "Android", 33, "device", "Pixel 7"),
      profile("android-tablet-19", "Android", 19, "device", "Nexus 7"),
      // Landscape notch and home indicator, in content points.
      profile("iphone", "iOS", 0, "device", "iPhone14,5", {0, 36, 16, 36}),
      // The development simulator shows an Android skin; it cannot tell an
      // API level.
      profile("simulator", "Android", 0, "simulator", "Simulator"),
  };
}

std::optional<DeviceInfo> find_device_profile(std::string_view name) {
  for (auto& d : device_profiles())
    if (d.profile == name) return d;
  return std::nullopt;
}

}  // namespace pf
