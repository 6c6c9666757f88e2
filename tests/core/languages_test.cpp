// The language service: the language follows the device profile, the
// choice is kept in the session, texts are looked up by key.
#include "core/languages.h"
#include "core/session.h"
#include "core_fixture.h"
#include "platform/native/native.h"

namespace duster {
namespace {

using pf::Json;

// Starts the language service on a device with a given language and locale, then checks which
// language is chosen, what is saved and which texts come back. Choosing a language stores its
// index in the session, writes the session file and points the app at the loaded text table. Until
// a choice or a first look-up, no table is loaded. Indexes count from 1, while the list of
// definitions is an ordinary vector, so index 12 is found at position 11.
class LanguagesTest : public CoreTest {
 protected:
  // The partner build, whose settings follow the device language, on a
  // device whose locale is `language`/`locale`.
  Languages& start(const std::string& language, const std::string& locale) {
    AppOptions o;
    o.targetPlatform = "solvaranto";
    boot(o);
    // The device must be set before the service is used. The session is loaded before its saved
    // index is erased, because the documents folder survives a new start and would bring back the
    // choice of the previous case.
    rt->native().device().language = language;
    rt->native().device().locale = locale;
    load_session(*app);
    app->session.erase("language_index");  // as start-up does in this build: follow the device again
    app->lib_languages = std::make_unique<Languages>(*app);
    return *app->lib_languages;
  }
};

TEST_F(LanguagesTest, LanguageComesFromTheDeviceProfile) {
  struct Case {
    const char* language;
    const char* locale;
    int index;
    const char* daily_bonus;
  };
  // The region does not matter for the enabled languages here, and neither does upper or lower
  // case. Russian has a definition but is not enabled, so it falls back to English, index 1, as
  // does a device that reports no language at all.
  for (const Case& c : {Case{"fr", "fr_CA", 3, "BONUS QUOTIDIEN"}, Case{"FR", "FR_fr", 3, "BONUS QUOTIDIEN"},
                        Case{"pt", "pt_PT", 9, "BÔNUS DIÁRIO"}, Case{"de", "de_DE", 4, "TAGESBONUS"},
                        Case{"it", "it_IT", 6, "BONUS GIORNALIERO"}, Case{"es", "es_MX", 12, "BONIFICACIÓN DIARIA"},
                        Case{"zh", "zh_TW", 1, "DAILY BONUS"}, Case{"ru", "ru_RU", 1, "DAILY BONUS"},
                        Case{"", "", 1, "DAILY BONUS"}}) {
    SCOPED_TRACE(c.locale);
    Languages& l = start(c.language, c.locale);
    EXPECT_EQ(app->curr_lang, nullptr);
    l.set_language();
    EXPECT_EQ(app->session["language_index"], c.index);
    // Read back from the disk, to show that the choice was saved and not just set in memory.
    EXPECT_EQ(Json::parse(read("session.dat"))["language_index"], c.index);
    ASSERT_NE(app->curr_lang, nullptr);
    EXPECT_EQ(l.get_text("daily_bonus").first, c.daily_bonus);
    EXPECT_EQ(app->utils->languages(), &l);
  }
}

TEST_F(LanguagesTest, ChoosingKeepsOrReplacesTheSavedLanguage) {
  Languages& l = start("de", "de_DE");
  l.set_language();
  EXPECT_EQ(l.get_selected_language(), 4);
  l.set_language(5);  // disabled: warning, the saved choice stays
  EXPECT_TRUE(rt->log().contains("WARNING: language index 5 not enabled!"));
  EXPECT_EQ(app->session["language_index"], 4);
  EXPECT_EQ(l.get_text("today").first, "HEUTE");
  // There are 27 definitions, so 99 lies outside the list. It is refused like a disabled language,
  // and the saved 4 stays.
  l.set_language(99);
  EXPECT_EQ(app->session["language_index"], 4);
  l.set_language("default");
  EXPECT_EQ(app->session["language_index"], 1);
  EXPECT_EQ(Json::parse(read("session.dat"))["language_index"], 1);
  EXPECT_EQ(l.get_text("native_confirm").first, "Confirm");
  // A table is loaded once and shared.
  const Json* english = app->curr_lang;
  l.set_language(3);
  l.set_language(1);
  // Compares the pointers and not the contents: going to French and back must return the very same
  // table.
  EXPECT_EQ(app->curr_lang, english);
}

TEST_F(LanguagesTest, LookUps) {
  Languages& l = start("en", "en_US");
  EXPECT_EQ(l.get_selected_language(), 1);  // before any choice: no table loaded
  EXPECT_EQ(app->curr_lang, nullptr);
  EXPECT_EQ(l.get_text("daily_bonus").first, "DAILY BONUS");  // loads the language first
  // "notifications" is a list, so a text key finds nothing in it. The result is an empty text and
  // a null entry, not an error. The same holds below for a number past the end and for "3" as a
  // text, which is not taken as the number 3.
  EXPECT_EQ(l.get_text("day", "notifications"), (std::pair<std::string, const Json*>{"", nullptr}));
  EXPECT_EQ(l.get_text(3, "notifications").first, "\U0001F9DA Enjoy the fun of mini games. \U0001F337");
  EXPECT_EQ(l.get_text(11, "notifications").first, "");
  EXPECT_EQ(l.get_text("3", "notifications").first, "");
  EXPECT_EQ(l.get_text(nullptr).first, "");
  EXPECT_EQ(l.get_text("missing").first, "");
  // The second half of the result is the record the text came from, for callers that need more
  // than the text.
  auto [text, entry] = l.get_text("day");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ((*entry)["text"], text);

  std::vector<Json> args = {7, true, 1.5};
  EXPECT_EQ(l.get_text("day", "", &args).first, "DAY");
  // The conversion happens even though "DAY" has no placeholder to fill, so a caller must expect
  // its arguments to change.
  EXPECT_EQ(args, (std::vector<Json>{"7", "true", "1.5"}));  // turned into texts in place
}

TEST_F(LanguagesTest, PlaceholdersAreFilledOnlyWhereNamed) {
  using Args = std::vector<Json>;
  EXPECT_EQ(fill_placeholders("%s has %d coins", Args{"Rufflo", 12}), "Rufflo has 12 coins");
  EXPECT_EQ(fill_placeholders("%s has %d coins", Args{"Rufflo"}), "Rufflo has  coins");          // missing
  EXPECT_EQ(fill_placeholders("%s", Args{"a", "b", "c"}), "a");                                   // extra
  // %d cuts the fraction off and does not round, so "7.9" gives 7, and %% gives one percent sign.
  // A text that is not a number is put in unchanged, as the next line shows.
  EXPECT_EQ(fill_placeholders("%d%%", Args{"7.9"}), "7%");
  EXPECT_EQ(fill_placeholders("%d", Args{"seven"}), "seven");
  EXPECT_EQ(fill_placeholders("%n %x %5s %", Args{"a"}), "%n %x %5s %");  // nothing else is a placeholder
  EXPECT_EQ(fill_placeholders("%s", Args{"%s%n"}), "%s%n");               // arguments are not patterns
}

TEST_F(LanguagesTest, TablesAndRecords) {
  Languages& l = start("en", "en_US");
  std::vector<int> active;
  for (const auto& r : l.get_active_languages()) active.push_back(r.index);
  EXPECT_EQ(active, (std::vector<int>{1, 3, 4, 6, 9, 12}));
  // The records come back by value, so a caller may change them without touching the shared
  // definitions.
  auto copy = l.get_active_languages();
  copy[0].name = "changed";
  EXPECT_EQ(def_languages()[0].name, "English");
  EXPECT_EQ(def_languages().size(), 27u);
  EXPECT_TRUE(def_languages()[17].locale_identifier);
  EXPECT_EQ(def_languages()[10].name, "Русский ");
  EXPECT_FALSE(l.is_language_enabled(std::nullopt));
  EXPECT_FALSE(l.is_language_enabled(18));
  EXPECT_TRUE(l.is_language_enabled(12));

  // Every table has the same keys, and the English notifications are the
  // settings' alerts.
  const Json english = app->utils->loadTable("languages/language_eng.json", pf::Folder::resources);
  for (int index : active) {
    const Json t = app->utils->loadTable("languages/" + def_languages()[index - 1].file + ".json", pf::Folder::resources);
    ASSERT_TRUE(t.is_object()) << index;
    for (const auto& [key, v] : english.items()) EXPECT_TRUE(t.contains(key)) << index << " " << key;
    // Each table holds all the English keys, and the equal size rules out extra ones, so the two
    // key sets are the same.
    EXPECT_EQ(t.size(), english.size());
    EXPECT_EQ(t["notifications"].size(), 10u);
  }
  // Compared by position, so the table and the settings must keep their ten entries in the same
  // order.
  for (size_t i = 0; i < 10; ++i)
    EXPECT_EQ(english["notifications"][i]["text"], app->tovira_settings["notifications"][i]["alert"]) << i;
}

// Stands in for the notifications and counts just the registrations that ask to replace the
// existing ones. A call with false goes uncounted.
class CountingLink : public NotificationLink {
 public:
  bool initialized() const override { return true; }
  void register_notifications(bool replace) override { calls += replace ? 1 : 0; }
  int calls = 0;
};

TEST_F(LanguagesTest, ALanguageChoiceRenewsTheNotifications) {
  Languages& l = start("it", "it_IT");
  // The service is given a pointer to this local object, so it has to live through both language
  // choices below.
  CountingLink link;
  l.set_notification_link(&link);
  l.set_language();
  EXPECT_EQ(link.calls, 1);
  // With the player's switch off, choosing a language must not register anything, so the count
  // stays at 1.
  app->session["notifications"] = false;
  l.set_language();
  EXPECT_EQ(link.calls, 1);
}

}  // namespace
}  // namespace duster
