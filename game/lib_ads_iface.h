#pragma once
// The two questions the game shell puts to the ad library, and the event it
// waits for. The ad library (`app.lib_ads`) implements this interface; while
// it is not loaded the answers are "no ad".
//
// `interstitialClose` (bus event {"name": "interstitialClose"}): an
// interstitial is over or will not come.
#include <string>

namespace duster {

class App;

class LibAds {
 public:
  virtual ~LibAds() = default;
  // True when an interstitial will show now for the hook (shows nothing).
  virtual bool check_will_show_interstitial(const std::string& hook_name) = 0;
  // True when an interstitial was handed to a provider for showing; an
  // `interstitialClose` follows only then.
  virtual bool show_interstitial(const std::string& hook_name) = 0;
};

// The ad library's answers, or "no ad" when it is not loaded.
bool check_will_show_interstitial(App& app, const std::string& hook_name);
bool show_interstitial(App& app, const std::string& hook_name);
// Raises `interstitialClose` on the bus.
void raise_interstitial_close(App& app);

}  // namespace duster
