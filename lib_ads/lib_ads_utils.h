#pragma once
// `lib_ads_utils`: what the ad library and every provider must see alike.
// The maker's test devices per store, whether Android ad plugins may load on
// this device, the two consent flags every network plugin starts with, the
// advertising identifier of this install and its file "adid.json", and the
// ad analytics log `log` with the filter that decides which of its reports
// become analytics events.
//
// Every field is taken from the settings once, when the utilities are made;
// only ADID and gdpr_request change afterwards.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/event_bus.h"

namespace duster {

class App;

class LibAdsUtils {
 public:
  explicit LibAdsUtils(App& app);

  // Store -> the ids of the maker's test devices ("play": 141 ids of 32
  // upper-case hex digits, "itunes": 32 ids of 32 lower-case ones).
  std::map<std::string, std::vector<std::string>> TEST_DEVICES;
  const std::string ADID_FILENAME = "adid.json";
  // The advertising identifier of this install, or empty.
  std::string ADID;
  // Network adapters load their Android plugin only when this is true.
  bool use_android_plugins = false;
  // GDPR applies to this user; rewritten by every parse of the ad settings.
  bool gdpr_request = false;
  // Consent given (only a debug build's settings can say so).
  bool gdpr_consent = false;
  bool vungle_restrict_device_id = true;

  // Reports one ad step: `entry` holds `category` ("ads_" + provider key)
  // and `action`. Five actions reach analytics (and "ad_displayed" for the
  // displays of networks); every other is dropped.
  void log(const pf::Json& entry) const;
  // The test devices of a store ("amazon" and "huawei" share "play"'s), or
  // nothing; the store read at start when none is given.
  const std::vector<std::string>* get_test_devices(std::optional<std::string> platform = std::nullopt) const;

  // The stored identifier: sets ADID to the file's `adid` (empty when the
  // record has none) and returns it; nothing when no file reads as a record.
  std::optional<std::string> load_adid();
  // Writes {adid, uuid} and sets ADID; an empty id does nothing. A failed
  // write keeps ADID for this run.
  void save_adid(const std::string& adid, bool uuid = false);
  // Removes "adid.json"; ADID keeps its value.
  void delete_adid();
  // Debug aid: every provider switch on for "play" and "amazon", dumped.
  pf::Json get_lib_ads_config_json() const;

 private:
  App& app_;
  std::string store_;
  bool logging_ = true;
};

}  // namespace duster
