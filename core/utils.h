#pragma once
// `utils`: the shared utilities of the game. Analytics (the only way the game
// talks to the analytics services), the table files of the documents folder,
// the handler of uncaught run-time errors, the image suffix, safe-area
// offsets, the rate dialog and small helpers.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/database.h"
#include "core/load_save.h"
#include "platform/core/ids.h"
#include "platform/display/node.h"
#include "platform/extensions/extensions.h"
#include "platform/native/native.h"
#include "platform/runtime/event_bus.h"
#include "platform/storage/storage.h"

namespace duster {

class App;
class Languages;

struct ImageSuffix {
  std::string suffix;        // "" or "-hd"
  double size_factor = 1;    // 1, or 0.5 for "-hd" images
  double scale = 1;          // screen pixels per content point
};

// The "-hd" choice for a screen of `scale` pixels per content point (the
// threshold at which the display also picks "-hd" files).
ImageSuffix suffix_for_scale(double scale);
// The inset that edge-bound buttons move inwards by: for "portrait" the
// larger of top and bottom, otherwise of left and right; never below 0.
double safe_offset(const pf::SafeInsets& insets, std::string_view orientation);
// The lines that print_r writes for `value` under `label`.
std::vector<std::string> print_r_lines(const pf::Json& value, const std::string& label = "");
// Firebase parameter record of a params record: keys cut to 40 bytes, texts
// with line breaks as blanks cut to 100 bytes (on whole UTF-8 characters),
// truth values, numbers and typed values {value, kind} unchanged. `typed`
// tells whether a typed value was among them.
pf::Json firebase_params(const pf::Json& params, bool& typed);

class Utils {
 public:
  explicit Utils(App& app);
  ~Utils();

  // --- Analytics (sent only while the setting `showAds` is true) ---
  // Starts Google Analytics when `showAds`, `google_analytics` and a
  // non-empty `gaId` are set; false otherwise.
  bool init_google_analytics();
  // Starts Firebase Analytics when `showAds` and `google_firebase` are set
  // (outside the simulator and with native plugins on); false otherwise.
  bool init_firebase_analytics();
  // Sends an event to the started services and raises `analytics_event`.
  // `params` is a record or a plain value; `value` is optional (null). False
  // when analytics are off or category or params is missing.
  bool logEvent(const std::string& category, const pf::Json& params, const pf::Json& value = nullptr);
  // Sends a screen view and raises `analytics_event` ("screen_view").
  bool logScreen(const std::string& screen_name);

  // --- Table files ---
  // True when the file can be read. An empty name is a caller's fault and
  // throws "fileName is missing" (to the runtime's error handler).
  bool fileExists(const std::string& name, pf::Folder folder = pf::Folder::documents) const;
  // Writes the table as JSON to `name` in the documents folder (the name may
  // start with a subfolder such as "xpcache/"), whole and atomically. False
  // with the old file kept when any step fails.
  bool saveTable(const pf::Json& table, const std::string& name) const;
  // The decoded JSON of the whole file, or null when it cannot be read or
  // does not decode (with a debug line).
  pf::Json loadTable(const std::string& name, pf::Folder folder = pf::Folder::documents) const;
  // A state file's record: the JSON object the documents folder holds under
  // `name`, or null when there is none. A file that is there but yields no
  // record (unreadable, not JSON, not an object) is moved aside with its
  // debug line (Storage::move_aside), never overwritten: the caller starts
  // from `starts_from`, and what the file held stays for a look. `present`
  // (when given) tells whether there was a file.
  pf::Json load_record(const std::string& name, std::string_view starts_from, bool* present = nullptr) const;
  // saveTable of the session to the setting `session_data_file`.
  bool saveSession() const;

  // --- Screen ---
  // Image suffix, size factor and scale for the current screen.
  ImageSuffix getSuffix() const;
  // Safe-area inset of the device for the orientation ("portrait" or other).
  double get_safe_offset(std::string_view orientation = "") const;
  // Content width inside the side insets.
  double get_safe_width() const;

  // --- Rate dialog ---
  // Set by the win popup once a room was won.
  bool showRateDialog = false;
  // Offers the rate alert when it is due; true when it was shown.
  bool rateDialog();

  // The loading text while it is on screen (the key listener checks it).
  pf::NodePtr loading_img;

  // --- Helpers ---
  // Debug dump of a value (debug builds only).
  void print_r(const pf::Json& value, const std::string& label = "") const;
  // A colour of up to four components 0..255 as four components 0..1;
  // missing components are 1.
  std::array<double, 4> rgb2unit(const std::vector<double>& colour) const;
  // A deep copy (JSON values share nothing).
  pf::Json copy_table(const pf::Json& value) const { return value; }
  // Starts the on-screen console when there is none, then installs the
  // error handler (or removes it when `stop`).
  void handleErrors(bool stop = false);
  // Standard Base64 (RFC 4648); decoding text that is not Base64 gives ""
  // with a debug line.
  std::string base64_encode(std::string_view text) const;
  std::string base64_decode(std::string_view text) const;

  // --- Language functions, present once the language service linked them ---
  // The text of `key` (at the top level or in `section`) in the chosen
  // language; "" while no language service is linked.
  std::string get_text(const pf::Json& key, const std::string& section = "") const;
  Languages* languages() const { return languages_; }
  void link_languages(Languages* l) { languages_ = l; }

  // --- Developer aids: nothing in the game calls them ---
  // Starts the GameAnalytics service when the settings give both of its
  // keys (no build does); false otherwise.
  bool init_gameanalytics(const std::string& scene_library = "");
  // A GameAnalytics event (it needs an `event_id`) of `category`, when that
  // service runs; true when sent.
  bool log(const pf::Json& event, const std::string& category = "design");
  bool testNetworkConnection() const { return true; }
  // y from the top of the screen (plus the banner's `ads_offset`, 50 when
  // unset, while ads are on), and y from the bottom.
  double calcY(double y) const;
  double calcYBottom(double y) const;
  // A test banner across the top of the screen, only when the settings
  // `simulateAds` and `showAds` are both on: a black bar (plain) or the
  // banner image; null otherwise. removeSimulateAds deletes it.
  pf::NodePtr simulateAds(std::function<bool(pf::TouchEvent&)> listener = {}, bool plain = false);
  void removeSimulateAds();
  // A grid over the visible area, lines every step_x / step_y points with
  // their coordinates, red at 0, at the centre and at the content edge (at
  // most 100 lines each way).
  pf::GroupPtr grid(double step_x = 20, double step_y = 20);
  // A blue outline of 480 x 320 points at the content centre.
  pf::NodePtr safe_frame();
  // "MEM: <MB> - high: <MB>  TEX: <MB> - high: <MB>" of the process's
  // resident memory and the textures on the stage, printed and returned.
  std::string memUsage(const std::string& prefix = "");
  // memUsage every frame, or stopped.
  void monitorMem(bool stop = false);
  // A panel at the top of the screen with the memory figures, refreshed
  // every frame, and the frame-rate meter beside it.
  void displayMemUsage(bool stop = false);
  bool mem_running = false;
  // The text "Loading..." at the content centre (`loading_img`), or gone.
  void show_loading(bool show);
  // h:mm:ss.
  static std::string formatTime(double seconds);
  // Offset of local time from UTC in seconds.
  int get_timezone() const;
  // An almost invisible strip across the top; each touch saves a screenshot
  // "shots_android_<n>.jpg" in the documents folder (every mode draws the
  // whole stage: the renderer draws nothing less).
  pf::NodePtr screenshotButton(int mode = 1);
  // Debug builds: the node follows drags and shows its id and position in
  // red; "coords: x = .., y = .." is printed on release.
  void show_coords(const pf::NodePtr& node, double x_offset = 0, double y_offset = 0);
  // A line through a flat list of coordinates x1, y1, x2, y2...
  pf::NodePtr draw_outline(const std::vector<double>& flat);
  static std::vector<double> polygon2outline(const std::vector<pf::Point>& points);
  static std::vector<pf::Point> outline2polygon(const std::vector<double>& flat);
  // Each touch end adds a point to a line drawn over the screen; the points
  // are printed (terminal) and saved as a flat list to `filename` + ".json".
  struct PolygonOptions {
    std::string filename = "polygon";
    bool terminal = false;
    std::vector<double> color{1, 0, 0};
  };
  pf::NodePtr create_polygon(const PolygonOptions& options);
  // Writes each animation of a skeleton file (resource folder) to the
  // documents folder as prefix + name + ".json", the names and the events
  // into prefix + "names.json" and prefix + "events.json", and with an
  // output file the skeleton without its animations. False when the file
  // cannot be read.
  bool export_skeleton_animations(const std::string& skeleton_file, const std::string& output_file = "",
                                  const std::string& prefix = "anim_");
  // "timer count: N" of the timers that may still fire.
  void print_timers() const;
  std::vector<std::string> list_timers() const;
  // The activity indicator (the loading dots at the centre) on or off.
  void loading_screen(bool on);
  struct TrimOptions {
    double width = 0;           // the width to fit
    std::string align = "left"; // the edge kept: "left", "center", "right"
    std::string suffix;         // appended when shortened
  };
  // Shortens the text one character at a time (at most 101) until it fits
  // the width; true when it shortened it.
  bool trim_new_text(pf::TextNode& text, const TrimOptions& options) const;
  static bool in_array(const pf::Json& value, const pf::Json& list);
  // ".caf" for the "itunes" build, ".ogg" otherwise.
  std::string get_sfx_suffix() const;
  double get_left_safe_offset() const;
  double get_right_safe_offset() const;
  // The screen origin's x plus get_safe_offset().
  double get_safe_origin() const;

  // The rate-dialog store and the key-value format.
  Database& database() { return database_; }
  LoadSave& load_save() { return load_save_; }

 private:
  bool on_error(const std::string& message, const std::string& trace);
  App& app_;
  // The analytics extensions, set once started.
  std::shared_ptr<pf::Extension> google_;
  std::shared_ptr<pf::Extension> firebase_;
  std::shared_ptr<pf::Extension> game_analytics_;
  bool error_handler_installed_ = false;
  pf::AlertId rate_alert_ = 0;  // the rate alert while it is open
  int error_budget_ = 9;  // debug builds: errors handled before the platform gets one
  Languages* languages_ = nullptr;
  pf::NodePtr simulated_banner_;
  pf::ListenerId mem_monitor_ = 0, mem_panel_listener_ = 0;
  pf::GroupPtr mem_panel_;
  double mem_high_ = 0, tex_high_ = 0;
  std::shared_ptr<pf::Node> activity_;
  Database database_;
  LoadSave load_save_;
};

}  // namespace duster
