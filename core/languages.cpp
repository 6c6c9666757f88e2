/*
 * Settles on one language from a requested index, the index saved in the session and the device's
 * locale, then serves texts from that language's table. Control meets in set_language: it fills an
 * empty session from the device, picks requested, saved or default in that order, and points
 * app_.curr_lang at a table cached in tables_. get_text reads through that pointer and calls
 * set_language itself while it is still null. Saving and table loading both go through app_.utils,
 * so without it a choice lives only in memory and no new table loads.
 */
#include "core/languages.h"

#include <algorithm>
#include <cctype>

#include "core/app.h"
#include "core/text.h"
#include "core/utils.h"
#include "platform/data/json.h"
#include "platform/runtime/runtime.h"

namespace duster {

using pf::Json;

namespace {
constexpr const char* kTag = "LIB_LANGUAGES";

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The flag is inverted on the way in, so `enabled` true is stored as `disabled` false, and the
// icon gets its folder here: flag_thai.png becomes languages/icons/flag_thai.png.
LanguageDef def(int index, bool enabled, const char* english, const char* code, const char* name, const char* file,
                const char* flag, const char* csv_tag = "", bool locale_identifier = false) {
  return {index, !enabled, english, code, locale_identifier, name, file, std::string("languages/icons/") + flag,
          csv_tag};
}
}  // namespace

// record() looks languages up by position, so index n must stay at slot n - 1. Removing or
// inserting a row in the middle would make saved session indices point at other languages; new
// ones belong at the end.
const std::vector<LanguageDef>& def_languages() {
  static const std::vector<LanguageDef> kLanguages = {
      def(1, true, "English", "en", "English", "language_eng", "flag_english.png", "Tekst"),
      def(2, false, "Chinese", "zh", "简体中文", "language_chi", "flag_chinese.png", "Chinese Simplified"),
      def(3, true, "French", "fr", "Français", "language_fre", "flag_french.png"),
      def(4, true, "German", "de", "Deutsch", "language_ger", "flag_german.png"),
      def(5, false, "Indonesian", "in", "Bahasa Indonesia", "language_ind", "flag_indonesian.png"),
      def(6, true, "Italian", "it", "Italiano", "language_ita", "flag_italian.png"),
      def(7, false, "Korean", "ko", "한국어", "language_kor", "flag_korean.png"),
      def(8, false, "Polish", "pl", "Polski", "language_pol", "flag_polish.png"),
      def(9, true, "Portugese", "pt", "Português Brasileiro", "language_por", "flag_portugese.png",
          "Portuguese Brazil"),
      def(10, false, "Romunian", "ro", "Română", "language_rom", "flag_romunian.png", "Romanian"),
      def(11, false, "Russian", "ru", "Русский ", "language_rus", "flag_russian.png"),
      def(12, true, "Spanish", "es", "Español", "language_spa", "flag_spanish.png"),
      def(13, false, "Turkish", "tr", "Türkçe", "language_tur", "flag_turkish.png"),
      def(14, false, "Ukrainian", "uk", "Українська", "language_ukr", "flag_ukrainian.png"),
      def(15, false, "Vietnamese", "vi", "Tiếng Việt", "language_vie", "flag_vietnamese.png"),
      def(16, false, "Japanese", "ja", "日本語", "language_jap", "flag_japanese.png"),
      def(17, false, "Arabic", "ar", "العربية", "language_ara", "flag_arabic.png"),
      def(18, false, "Taiwan", "zh_TW", "繁体中文", "language_cht", "flag_taiwan.png", "", true),
      def(19, false, "Czech", "cs", "Čeština", "language_cze", "flag_czech.png"),
      def(20, false, "Danish", "da", "Dansk", "language_dan", "flag_danish.png"),
      def(21, false, "Dutch", "nl", "Nederlands", "language_dut", "flag_dutch.png"),
      def(22, false, "Finnish", "fi", "Suomi", "language_fin", "flag_finnish.png"),
      def(23, false, "Hindi", "hi", "हिन्दी", "language_hin", "flag_hindi.png"),
      def(24, false, "Malay", "ms", "Bahasa Melayu", "language_mal", "flag_malay.png"),
      def(25, false, "Norwegian", "no", "Norsk", "language_nor", "flag_norwegian.png"),
      def(26, false, "Swedish", "sv", "Svenska", "language_swe", "flag_swedish.png"),
      def(27, false, "Thai", "th", "ภาษาไทย", "language_tha", "flag_thai.png"),
  };
  return kLanguages;
}

// Works in one pass over the bytes. With the argument texts Fox and 7.9, the pattern "%s: %d%%"
// gives "Fox: 7%"; with no arguments it gives ": %".
std::string fill_placeholders(const std::string& pattern, const std::vector<Json>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    const char n = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (c != '%' || (n != 's' && n != 'd' && n != '%')) {
      out += c;
      continue;
    }
    ++i;
    if (n == '%') {
      out += '%';
    } else if (next < args.size()) {
      const std::string text = pf::to_text(args[next++]);
      const auto number = pf::parse_number(text);
      // Only %d with a text that parses as a number drops the fraction, towards zero; other text
      // goes in unchanged.
      out += (n == 'd' && number) ? std::to_string(static_cast<long long>(*number)) : text;
    }
  }
  return out;
}

Languages::Languages(App& app) : app_(app) {
  const Json d = app.tovira_settings.value("default_language", Json());
  if (d.is_number()) default_ = d.get<int>();
  link_to_utils();
}

const LanguageDef* Languages::record(int index) const {
  const auto& list = def_languages();
  if (index < 1 || index > static_cast<int>(list.size())) return nullptr;
  return &list[index - 1];
}

bool Languages::is_language_enabled(std::optional<int> index) const {
  if (!index) return false;
  // The default passes before its record is looked at, so it counts as enabled even when that
  // record is disabled or absent; callers still have to check record() for null.
  if (*index == default_) return true;
  const LanguageDef* r = record(*index);
  return r && !r->disabled;
}

int Languages::get_device_language() {
  if (!app_.setting("use_device_language")) return default_;
  const DeviceLocale loc = app_.device_locale();
  app_.log(kTag, "ui_language:    " + loc.ui_language);
  app_.log(kTag, "sys_language:   " + loc.language);
  app_.log(kTag, "sys_identifier: " + loc.identifier);
  app_.log(kTag, "sys_country:    " + loc.country);
  if (loc.language.empty()) return default_;
  const std::string language = lower(loc.language), identifier = lower(loc.identifier);
  for (const auto& r : def_languages()) {
    if (!is_language_enabled(r.index)) continue;
    // Both sides are lower-cased. A locale of fr and fr_FR matches record 3 by the language alone,
    // while the zh_TW record is compared with the whole identifier.
    if (lower(r.code) != (r.locale_identifier ? identifier : language)) continue;
    app_.log(kTag, "setting language (from device): " + r.name_english + " (" + std::to_string(r.index) + ")");
    if (app_.utils)
      app_.utils->logEvent("select_content", {{"content_type", "init_language"}, {"item_id", r.name_english}});
    return r.index;
  }
  return default_;
}

void Languages::save_session() {
  if (app_.utils) app_.utils->saveSession();
}

std::optional<int> Languages::session_index() const {
  if (!app_.session.is_object()) return std::nullopt;
  auto it = app_.session.find("language_index");
  if (it == app_.session.end() || !it->is_number()) return std::nullopt;
  return it->get<int>();
}

// A failed load is not remembered, so the next call tries again. Map nodes do not move when others
// are added, which keeps the pointer in curr_lang valid while this object lives.
const Json* Languages::table(const std::string& file) {
  if (auto it = tables_.find(file); it != tables_.end()) return &it->second;
  Json t = app_.utils ? app_.utils->loadTable("languages/" + file + ".json", pf::Folder::resources) : Json();
  if (!t.is_object()) {
    app_.log(kTag, "WARNING: text table " + file + " could not be loaded");
    return nullptr;
  }
  return &tables_.emplace(file, std::move(t)).first->second;
}

// Only the word "default" is understood; other text, even "3", logs a warning and falls back to
// the saved language.
void Languages::set_language(std::string_view requested) {
  if (requested == "default") return set_language(default_);
  app_.log(kTag, "WARNING: language index " + std::string(requested) + " not enabled!");
  set_language();
}

void Languages::set_language(std::optional<int> requested) {
  if (requested && !is_language_enabled(requested)) {
    app_.log(kTag, "WARNING: language index " + std::to_string(*requested) + " not enabled!");
    requested.reset();
  }
  // This must run before `saved` is read, so that a first start finds the device's language there
  // rather than falling to the default.
  if (!session_index()) {
    app_.log(kTag, "setting initial language");
    app_.session["language_index"] = get_device_language();
    save_session();
  }
  std::optional<int> saved = session_index();
  // A saved language that is no longer enabled is dropped here. With 7 saved, nothing requested
  // and a default of 1, `chosen` is 1, and the empty `saved` makes the later test write 1 back.
  if (!is_language_enabled(saved)) saved.reset();
  const int chosen = requested ? *requested : saved ? *saved : default_;
  const LanguageDef* r = record(chosen);
  if (!r) {
    app_.log(kTag, "WARNING: language index " + std::to_string(chosen) + " names no language");
    return;
  }
  // When the table cannot be loaded, curr_lang keeps its earlier table and the choice is saved all
  // the same.
  if (const Json* t = table(r->file)) app_.curr_lang = t;
  if (!saved || chosen != *saved) {
    app_.session["language_index"] = chosen;
    save_session();
  }
  app_.log(kTag, "set language: " + r->name_english + " (" + std::to_string(chosen) + ")");
  if (pf::truthy(app_.session, "notifications") && notifications_ && notifications_->initialized())
    notifications_->register_notifications(true);
}

std::pair<std::string, const Json*> Languages::get_text(const Json& key, const std::string& section,
                                                        std::vector<Json>* args) {
  if (!app_.curr_lang) set_language();
  if (!app_.curr_lang || key.is_null()) return {"", nullptr};
  const Json* scope = app_.curr_lang;
  if (!section.empty()) {
    auto it = scope->find(section);
    if (it == scope->end()) return {"", nullptr};
    scope = &*it;
  }
  const Json* entry = nullptr;
  if (key.is_string() && scope->is_object()) {
    auto it = scope->find(key.get<std::string>());
    if (it != scope->end()) entry = &*it;
  } else if (key.is_number() && scope->is_array()) {
    const double pos = key.get<double>();
    // Positions count from 1 and must be whole: 2 reads element 1, while 0, 2.5 and size + 1 find
    // nothing. The range test comes first so that the cast to int only sees values within the
    // list.
    if (pos >= 1 && pos <= static_cast<double>(scope->size()) && pos == static_cast<int>(pos))
      entry = &(*scope)[static_cast<size_t>(pos) - 1];
  }
  if (!entry || !entry->is_object()) return {"", nullptr};
  auto text = entry->find("text");
  // The entry is still handed back without its text, so a caller can read its other fields.
  if (text == entry->end() || !text->is_string()) return {"", entry};
  std::string out = text->get<std::string>();
  if (args) {
    for (auto& a : *args) a = pf::to_text(a);
    out = fill_placeholders(out, *args);
  }
  return {out, entry};
}

std::vector<LanguageDef> Languages::get_active_languages() const {
  std::vector<LanguageDef> active;
  for (const auto& r : def_languages())
    if (is_language_enabled(r.index)) active.push_back(r);
  return active;
}

// Reports the saved index unchecked, so before set_language has run it may name a disabled
// language.
int Languages::get_selected_language() const { return session_index().value_or(default_); }

// The constructor calls this, so app_.utils must exist by then; otherwise it has to be called
// again once utils is there.
void Languages::link_to_utils() {
  if (!app_.utils) {
    app_.log(kTag, "WARNING: Utils not fount. Linking failed.");
    return;
  }
  app_.utils->link_languages(this);
}

}  // namespace duster
