#pragma once
// `lib_languages`: the app's language follows the device. The service picks
// the language from the device's locale, keeps the choice in the session's
// `language_index`, loads that language's text table (a resource,
// "languages/<file>.json") into `curr_lang` and looks texts up by key. It
// exists only in builds whose settings set `use_device_language`.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/event_bus.h"

namespace duster {

class App;

struct LanguageDef {
  int index = 0;                   // position in the list, from 1
  bool disabled = false;           // out of device matching and the active list
  std::string name_english;        // debug lines and analytics item id
  std::string code;                // matched, lower-cased, with the locale
  bool locale_identifier = false;  // match the whole identifier (zh_tw)
  std::string name;                // the language's own name
  std::string file;                // text table "languages/<file>.json"
  std::string icon_image;          // flag under "languages/icons/", 22 x 16
  std::string csv_tag;             // a further label, not read by the app
};

// Every language the app knows, in index order (27 records, six enabled).
const std::vector<LanguageDef>& def_languages();

// The device's locale as the language service reads it.
struct DeviceLocale {
  std::string ui_language;
  std::string language;    // locale language, "fr"; empty when unknown
  std::string identifier;  // language and region, "fr_FR"
  std::string country;
};

// What the language service needs of the notification service: after a
// language change the scheduled notifications are replaced by ones in the
// new language.
class NotificationLink {
 public:
  virtual ~NotificationLink() = default;
  virtual bool initialized() const = 0;
  virtual void register_notifications(bool replace) = 0;
};

class Languages {
 public:
  // Reads the default language and links the language functions to utils.
  explicit Languages(App& app);

  // True for the default language and for a record that is not disabled.
  bool is_language_enabled(std::optional<int> index) const;
  // Index of the first enabled language matching the device's locale (the
  // default when none matches), with a "select_content" analytics event.
  int get_device_language();
  // Chooses the requested language (nothing: the saved one, else the
  // default), loads its table into `curr_lang` and saves a changed choice in
  // the session.
  void set_language(std::optional<int> requested = std::nullopt);
  // "default" stands for the default language.
  void set_language(std::string_view requested);
  // The text of `key` (a text, or a position in a list section) at the top
  // level or in `section`, and the entry it came from; "" and null when there
  // is none. With `args`, each argument is turned into text in place and
  // fills the placeholders "%s" and "%d" in order ("%%" is a "%"); missing
  // arguments leave their placeholders empty, extra ones are ignored.
  std::pair<std::string, const pf::Json*> get_text(const pf::Json& key, const std::string& section = "",
                                                   std::vector<pf::Json>* args = nullptr);
  // Copies of the enabled records in index order.
  std::vector<LanguageDef> get_active_languages() const;
  // The session's language_index, else the default.
  int get_selected_language() const;
  // Publishes the language functions in utils.
  void link_to_utils();
  int default_language() const { return default_; }
  void set_notification_link(NotificationLink* link) { notifications_ = link; }

 private:
  const LanguageDef* record(int index) const;
  // The text table of a file, loaded once; null when it cannot be read.
  const pf::Json* table(const std::string& file);
  std::optional<int> session_index() const;
  void save_session();
  App& app_;
  int default_ = 1;
  std::map<std::string, pf::Json> tables_;
  NotificationLink* notifications_ = nullptr;
};

// Fills "%s" and "%d" in `pattern` with `args` in order; "%%" is "%".
// Other "%" sequences stay as they are. Missing arguments fill nothing.
std::string fill_placeholders(const std::string& pattern, const std::vector<pf::Json>& args);

}  // namespace duster
