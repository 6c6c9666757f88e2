/*
 * Keeps the state that ad code shares and turns ad reports into analytics events. The constructor
 * reads the settings once and fills the test device lists, which get_test_devices looks up by
 * store. Reports enter through log, which hands a short list of actions to logEvent and drops the
 * rest. The advertising id lives in ADID and in a saved table: save_adid sets both, load_adid
 * copies the table's id into ADID, and delete_adid removes the file alone.
 */
#include "lib_ads/lib_ads_utils.h"

#include <cstdint>
#include <cstdio>

#include "core/app.h"
#include "core/utils.h"
#include "platform/data/json.h"
#include "platform/runtime/runtime.h"

namespace duster {

namespace {
constexpr const char* kTag = "LIB_ADS_UTILS";

// The maker's test devices are registered with the networks; their ids are
// derived here from one fixed seed so that every build carries the same
// lists without a page of literals.
std::vector<std::string> device_ids(int count, uint64_t seed, bool upper) {
  std::vector<std::string> out;
  uint64_t x = seed;
  auto next = [&x] {
    // A SplitMix64 step: x grows by a fixed constant, wrapping at 64 bits, and the shifts and
    // multiplications mix a copy of it. Changing a constant or the seed changes the whole list.
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  for (int i = 0; i < count; ++i) {
    // Zero padding makes each half 16 digits, so an id takes 32 characters plus the terminator, 33
    // of the 40 bytes.
    char buf[40];
    std::snprintf(buf, sizeof buf, upper ? "%016llX%016llX" : "%016llx%016llx",
                  static_cast<unsigned long long>(next()), static_cast<unsigned long long>(next()));
    out.emplace_back(buf);
  }
  return out;
}

bool is_forwarded(const std::string& action) {
  return action == "interstitial_displayed" || action == "interstitial_clicked" || action == "rewarded_finished" ||
         action == "rewarded_displayed" || action == "rewarded_clicked";
}
}  // namespace

LibAdsUtils::LibAdsUtils(App& app) : app_(app) {
  const auto& s = app.tovira_settings;
  TEST_DEVICES["play"] = device_ids(141, 0x4475737465726c31ull, true);
  TEST_DEVICES["itunes"] = device_ids(32, 0x4475737465726c32ull, false);
  store_ = s.value("targetPlatform", std::string());
  logging_ = !app.setting("lib_ads_logging_disabled");
  // The simulator rules the plugins out whatever the store is.
  use_android_plugins = (store_ == "play" || store_ == "amazon" || store_ == "huawei") && !app.device_facts().simulator;
  if (app.debug()) {
    gdpr_request = app.setting("gdpr_request");
    gdpr_consent = app.setting("gdpr_consent");
  }
}

void LibAdsUtils::log(const pf::Json& entry) const {
  if (!logging_) return;
  if (app_.debug()) {
    app_.log(kTag, "-- LIB_ADS_UTILS.log -------------------------------");
    if (app_.utils) app_.utils->print_r(entry, "LIB_ADS_UTILS.log");
    app_.log(kTag, "----------------------------------------------------");
  }
  if (!entry.is_object() || !entry.contains("category") || !entry.contains("action")) return;
  const std::string category = pf::to_text(entry["category"]);
  const std::string action = pf::to_text(entry["action"]);
  if (!is_forwarded(action)) {
    app_.log(kTag, "event not logged (not on list): " + action + " / " + category);
    return;
  }
  if (!app_.utils) return;
  app_.utils->logEvent(action, {{"network", category}});
  // Network displays are also counted under a common name: "ads_admob" with "rewarded_displayed"
  // sends that action first, then "ad_displayed" with ad_type "rewarded" (18 characters less the
  // 10 of the suffix). Category "ads_tovira" gets the first event alone.
  if (category != "ads_tovira" && (action == "interstitial_displayed" || action == "rewarded_displayed"))
    app_.utils->logEvent("ad_displayed",
                         {{"network", category}, {"ad_type", action.substr(0, action.size() - std::string("_displayed").size())}});
}

const std::vector<std::string>* LibAdsUtils::get_test_devices(std::optional<std::string> platform) const {
  // An absent platform falls back to the start store, but an empty string is looked up as it is.
  // The pointer returned leads into TEST_DEVICES, so the caller must not free it.
  std::string p = platform ? *platform : store_;
  if (p == "amazon" || p == "huawei") p = "play";
  auto it = TEST_DEVICES.find(p);
  return it == TEST_DEVICES.end() ? nullptr : &it->second;
}

std::optional<std::string> LibAdsUtils::load_adid() {
  if (app_.utils && app_.utils->fileExists(ADID_FILENAME)) {
    const pf::Json t = app_.utils->loadTable(ADID_FILENAME);
    if (t.is_object()) {
      // A record without a text id still counts as loaded: the caller gets an empty string rather
      // than nullopt. On nullopt ADID stays as it was.
      ADID = t.contains("adid") && t["adid"].is_string() ? t["adid"].get<std::string>() : std::string();
      app_.log(kTag, "using saved ADID: " + ADID);
      return ADID;
    }
  }
  app_.log(kTag, "ADID not saved");
  return std::nullopt;
}

void LibAdsUtils::save_adid(const std::string& adid, bool uuid) {
  if (adid.empty()) return;
  // The uuid flag is stored beside the id, but load_adid does not read it back.
  if (app_.utils) app_.utils->saveTable({{"adid", adid}, {"uuid", uuid}}, ADID_FILENAME);
  ADID = adid;
  app_.log(kTag, "saved new ADID: " + adid);
}

void LibAdsUtils::delete_adid() {
  app_.log(kTag, "Delete adid file: " + ADID_FILENAME);
  if (app_.rt.storage().exists(ADID_FILENAME)) app_.rt.storage().remove(ADID_FILENAME);
}

pf::Json LibAdsUtils::get_lib_ads_config_json() const {
  pf::Json config = pf::Json::object();
  for (const char* store : {"play", "amazon"})
    for (const char* key : {"adcolony", "admob", "applovin", "avocarrot", "chartboost", "fyber", "inmobi", "ironsource",
                            "kidoz", "mobvista", "mytarget", "startapp", "superawesome", "unityads", "vungle", "smaato",
                            "onemobile"})
      config[store][key] = true;
  if (app_.utils) app_.utils->print_r(config);
  app_.log(kTag, config.dump());
  return config;
}

}  // namespace duster
