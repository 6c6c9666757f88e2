// The documents the ad library carries: the ad settings used until a server
// copy has been stored, and the provider list per store.
#include "lib_ads/ad_settings.h"

namespace duster {

// In a raw literal everything up to the closing parenthesis and quote is content, so a note put
// inside would become part of the JSON. Some numbers are written as strings and converted by their
// reader: `on_settings_updated` turns the "120" of "tba" into 120 seconds between ads. Hooks exist
// under "play" only, with chartboost at `pr` 1 before admob at 2.
const char* builtin_ad_settings_text() {
  return R"({
  "c": "-- Default Country --",
  "cc": "00",
  "eu": "0",
  "d": "2018-12-06",
  "ts": "2018-12-07 14:05:06",
  "a": "dusterlings",
  "u": "1",
  "uh": "6",
  "h": "change_scene",
  "tba": "120",
  "s": {
    "play": [
      {"p": "chartboost", "pid": "5c0a7d3e9b1f4a0012c3e8d1", "sid": "8e1f0c7a4b29d6e35f81a0c9b7d2e4f6a13c58b0",
       "tid": "417", "t": "60", "s": 0, "f": 0, "pr": 1, "we": "1", "v": "9", "par": "", "ty": "interstitial",
       "cap": "1", "mid": 0, "fpe": 0},
      {"p": "admob", "pid": "ca-app-pub-6214508392741151/3958120764", "sid": "ca-app-pub-6214508392741151~7102865349",
       "tid": "", "t": "60", "s": 0, "f": 0, "pr": 2, "we": "1", "v": "9", "par": "", "ty": "interstitial",
       "cap": "1", "mid": 0, "fpe": 0}
    ]
  }
})";
}

// A strict JSON reader refuses this text, because of the comma after the last entry of "play" and
// the one after the "itunes" block, so it has to go through `parse_lenient_json`. The flags differ
// per list: "applovin" is true under "itunes" and false under "amazon", and "play" has just the
// two keys "tovira" and "admob".
const char* builtin_provider_list_text() {
  return R"({
  "play": {
    "tovira": true,
    "admob": true,
  },
  "play_orig": {
    "tovira": true, "adcolony": false, "admob": true, "applovin": false, "chartboost": false, "inmobi": true,
    "ironsource": true, "kidoz": true, "superawesome": true, "unityads": true, "vungle": true
  },
  "amazon": {
    "tovira": true, "adcolony": true, "admob": true, "applovin": false, "avocarrot": false, "chartboost": false,
    "fyber": false, "inmobi": false, "ironsource": false, "kidoz": false, "mobvista": false, "mytarget": false,
    "onemobile": false, "smaato": false, "startapp": false, "superawesome": false, "unityads": false, "vungle": false
  },
  "itunes": {
    "tovira": true, "adcolony": false, "admob": true, "applovin": true, "chartboost": false, "inmobi": true,
    "ironsource": false, "kidoz": true, "mobvista": false, "mytarget": false, "superawesome": true,
    "unityads": true, "vungle": true
  },
})";
}

}  // namespace duster
