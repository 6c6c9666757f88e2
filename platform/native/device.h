#pragma once
// Who the app believes it runs on: a device profile chosen by name
// (RuntimeOptions::device_profile, the --device option, tests). The desktop
// has no such facts of its own, so every answer comes from the profile, and
// tests may change any field afterwards.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// Safe-area insets in content points.
struct SafeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
};

struct DeviceInfo {
  std::string profile;      // the profile's name
  std::string platform;     // "Android" or "iOS"
  int api_level = 0;        // Android API level; 0 elsewhere or unknown
  std::string environment;  // "device" or "simulator"
  std::string model;
  std::string ui_language;  // user-interface language, "en"
  std::string language;     // locale language, "en"
  std::string locale;       // locale identifier, "en_US"
  std::string country;      // locale country, "US"
  SafeInsets safe_area;
  std::string app_version;  // the app's version string
  std::string build;        // the platform's build identifier
  std::string bundle_id;
  // Runtime permissions the app holds ("android.permission.POST_NOTIFICATIONS").
  std::vector<std::string> granted_permissions;

  bool is_android() const { return platform == "Android"; }
  bool is_simulator() const { return environment == "simulator"; }
};

// The profiles, default first: "android-phone" (API 30), "android-phone-33",
// "android-tablet-19", "iphone", "simulator".
std::vector<DeviceInfo> device_profiles();
// The profile of that name, or nothing.
std::optional<DeviceInfo> find_device_profile(std::string_view name);

}  // namespace pf
