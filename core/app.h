#pragma once
// The app context: every value through which the game's modules meet (the
// system's globals) lives here, in one object that start-up creates and that
// each test creates afresh. Nothing of the game is kept in statics.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/key_block.h"
#include "core/settings.h"
#include "platform/native/native.h"
#include "platform/runtime/event_bus.h"

namespace pf {
class Runtime;
class ParticleKit;
struct KeyEvent;
}

namespace duster {

class Utils;
class Console;
class Languages;
class PerformanceOutput;
class Osd;
struct DeviceLocale;
// Filled by later modules: the audio service, the progress store and the ad
// library.
class Sounds;
class ParentalGate;
class SystemUi;
class Stats;
class LibAds;
struct ShellNeighbours;
class LibSingular;
class LibNotification;

// One customer of the town's street (runtime only, never saved).
struct Costumer {
  std::string name;                // species: "cow", "panda", "elephant"
  std::vector<std::string> skins;  // body skin, eye skin
  std::string addon;
  int room_id = 0;                 // 1..7, row of the room table
  std::vector<int> minigames;      // indices 1..3 within the room
  int house_id = 0;                // 1..7, left to right
  bool done = false;
};

struct AppOptions {
  // Overrides the build's store ("play", "amazon", ...); empty: the build's.
  std::string targetPlatform;
  // A debug build.
  bool debug = false;
  // Keep every analytics call in memory and in "analytics.log" (tests and
  // debug runs); otherwise the log rolls over and the call list is bounded.
  bool keep_all_analytics = true;
};

class App {
 public:
  // Builds the settings table from the options and the runtime's device
  // profile, switches the debug log to its `debug` flag and registers the
  // analytics stand-ins with the runtime's extension host.
  explicit App(pf::Runtime& rt, const AppOptions& options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  pf::Runtime& rt;
  // The settings table (open record).
  pf::Json tovira_settings;
  // The saved session record (open record); null until start-up loads or
  // creates it.
  pf::Json session;
  // The shared utilities; made by make_utils() at launch.
  std::unique_ptr<Utils> utils;
  // The on-screen console, made by `utils->handleErrors()`.
  std::unique_ptr<Console> console;
  // The frame-rate meter, made on first use.
  std::unique_ptr<PerformanceOutput> performance_output;
  // The floating debug labels, made on first use.
  std::unique_ptr<Osd> osd;
  // The language service; only in builds that follow the device language.
  std::unique_ptr<Languages> lib_languages;
  // Text table of the selected language (owned by lib_languages), or null.
  const pf::Json* curr_lang = nullptr;

  std::shared_ptr<Sounds> sounds;
  std::shared_ptr<Stats> stats;
  std::shared_ptr<LibAds> lib_ads;
  // Attribution analytics, made by start-up when `singular_enabled`; the ad
  // providers hand it their impression records.
  std::shared_ptr<LibSingular> lib_singular;
  // Local notifications, made on the first menu or town show.
  std::shared_ptr<LibNotification> lib_notification;
  // What the game shell asks of modules that come later (popups, the daily
  // bonus, the promotion icon); stand-ins answer until they are set.
  std::shared_ptr<ShellNeighbours> shell_neighbours;
  // The particle kit (`Particles`), updating itself every frame from launch.
  std::unique_ptr<pf::ParticleKit> Particles;
  // The parental gate (it knows its open dialog).
  std::unique_ptr<ParentalGate> parental_gate;
  // The system-bar service: immersive mode on Android.
  std::unique_ptr<SystemUi> system_ui;
  // The native alert as every part of the app shows it; the system-bar
  // service wraps it so that the bars hide again after each answer.
  using AlertFn =
      std::function<pf::AlertId(std::string, std::string, std::vector<std::string>, pf::AlertListener)>;
  AlertFn native_alert;

  // Held by full-screen overlays while they are up (each takes its own
  // claim): the key listener and the coin payout stand aside while any claim
  // is held. Read it as a truth value.
  KeyBlock KEY_EVENT_BLOCKED;
  // Set by the town and album while their popups own the screen: the
  // notification service asks for no permission and clears it.
  bool notifications_init_blocked = false;

  // Game flow (runtime only).
  std::optional<std::vector<Costumer>> costumers;  // unset: no street yet
  int current_costumer = 0;                        // index into costumers
  std::optional<int> costumers_served;
  std::map<int, std::set<int>> prev_minigames;     // room_id -> indices
  std::optional<int> last_room;
  bool room_finished = false;
  bool room_quit = false;
  std::string effect_next;  // scene-change effect, "crossFade"
  double effect_time = 0;   // its time in ms
  std::string suffix;       // image suffix: "" or "-hd"

  // The settings' `debug` flag.
  bool debug() const;
  // True when the setting `key` is set and not false (absent is off).
  bool setting(const char* key) const;
  // A debug line "TAG (secs): text" (printed only in debug builds).
  void log(const char* tag, const std::string& text) const;

  // Creates `utils` (launch step 5), which also brings the rate-dialog store
  // and the key-value format.
  Utils& make_utils();

  // What the device profile says of the device, as the settings read it.
  DeviceFacts device_facts() const;
  // Whether a key is the device's back key: "back" on Android, "q" in the
  // simulator.
  bool is_back_key(const pf::KeyEvent& e) const;
  // The device's locale.
  DeviceLocale device_locale() const;
  // Screen pixels per content point.
  double content_scale() const;
  // The visible content width in points.
  double content_width() const;
};

}  // namespace duster
