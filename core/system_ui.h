#pragma once
// Keeps the Android system bars hidden in sticky immersive mode: at launch,
// on every resume and after every native alert (it wraps the app's alert
// function). Acts only on Android at or above `lib_system_ui_min_api`.
#include <string>

#include "platform/core/ids.h"

namespace duster {

class App;

class SystemUi {
 public:
  // Installs itself (or, off Android or below the level, only says why not).
  explicit SystemUi(App& app);
  ~SystemUi();
  bool active() const { return active_; }

 private:
  void apply();
  App& app_;
  int api_ = 0;
  bool active_ = false;
  pf::ListenerId bus_listener_ = 0, system_listener_ = 0;
};

}  // namespace duster
