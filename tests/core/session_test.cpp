// The session record and the table files of the documents folder.
#include <sys/resource.h>

#include <csignal>

#include "core/session.h"
#include "core_fixture.h"

namespace duster {
namespace {

using pf::Json;

using SessionTest = CoreTest;

// Saves and reloads the app's files in the documents folder: the session record, free tables, the
// key-value file and the rate dialog's state. A second boot() stands for the next launch, since
// the folder is kept while the app's memory is not. The clock is set by hand wherever a stamp is
// compared. Several tests damage or block a file first, to check that loading falls back to
// defaults and that a failed save reports it.
TEST_F(SessionTest, FirstLaunchCreatesTheRecordSecondLaunchKeepsIt) {
  boot();
  // Set before the load, because a new record takes its first_run from this clock.
  rt->clock().set_epoch_seconds(1'800'000'000);
  load_session(*app);
  const Json expected = {{"music", true}, {"sound", true}, {"notifications", true}, {"first_run", 1'800'000'000}};
  EXPECT_EQ(app->session, expected);
  EXPECT_EQ(Json::parse(read("session.dat")), expected);

  // A later Part adds fields; the record on disk gains them whole.
  app->session["dailyRewardsCount"] = 3;
  app->session["coppa"] = false;  // as an older build may have left it
  ASSERT_TRUE(app->utils->saveSession());
  const std::string saved = read("session.dat");

  boot();
  // A different time from the first launch, so a first_run stamped again would be noticed.
  rt->clock().set_epoch_seconds(1'900'000'000);
  load_session(*app);
  EXPECT_EQ(app->session["first_run"], 1'800'000'000);
  EXPECT_EQ(app->session["dailyRewardsCount"], 3);
  EXPECT_EQ(app->session["coppa"], false);
  EXPECT_EQ(read("session.dat"), saved);  // nothing to stamp: not rewritten
}

TEST_F(SessionTest, UnreadableOrNonRecordFileGivesAFreshRecord) {
  // Some of these are not JSON at all and others are valid JSON but not a record. Both kinds must
  // end in a full set of defaults, written back over the bad file.
  for (const char* text : {"{not json", "", "[1, 2]", "42", "\"music\"", "null", "true"}) {
    SCOPED_TRACE(text);
    boot();
    write("session.dat", text);
    rt->clock().set_epoch_seconds(1'850'000'000);
    load_session(*app);
    ASSERT_TRUE(app->session.is_object());
    EXPECT_EQ(app->session["music"], true);
    EXPECT_EQ(app->session["first_run"], 1'850'000'000);
    EXPECT_EQ(Json::parse(read("session.dat")), app->session);
  }
}

TEST_F(SessionTest, StartFollowsTheNotificationSettingAndKeepsAMissingFirstRun) {
  boot();
  write("session.dat", R"({"music":false,"sound":true,"notifications":false})");
  load_session(*app);
  // The record is completed and not replaced: the player's false stays, while the missing
  // first_run is added and saved at once.
  EXPECT_EQ(app->session["music"], false);
  EXPECT_TRUE(app->session.contains("first_run"));
  EXPECT_EQ(Json::parse(read("session.dat"))["first_run"], app->session["first_run"]);
}

// A write that the disk refuses half-way must report failure and keep the
// old file whole, so the player keeps their switches and counters.
TEST_F(SessionTest, FailedSaveKeepsTheOldFile) {
  boot();
  load_session(*app);
  const std::string before = read("session.dat");
  // Far larger than the 4096 bytes allowed below, so the write has to break off part of the way.
  app->session["padding"] = std::string(100000, 'x');

  // Going over the file size limit raises this signal, which ends the process by default. Ignored,
  // it lets the write fail with an error that the save can report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered. The hard one stays, so the process may raise the limit again
  // afterwards.
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // The three saves run under the limit and their results are checked after it is lifted, so the
  // limit cannot disturb the test's own output.
  const bool saved = app->utils->saveSession();
  const bool table_saved = app->utils->saveTable(app->session, "lib_ads_data.json");
  const bool options_saved = app->utils->load_save().Save({{"padding", std::string(100000, 'y')}}, "options.data");
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);

  EXPECT_FALSE(saved);
  EXPECT_FALSE(table_saved);
  EXPECT_FALSE(options_saved);
  EXPECT_EQ(read("session.dat"), before);
  // A failed first save must not leave a cut-off file behind, as the next launch would try to read
  // it.
  EXPECT_EQ(read("lib_ads_data.json"), "<missing>");
  EXPECT_EQ(read("options.data"), "<missing>");
  EXPECT_TRUE(rt->log().contains("saveTable: could not write session.dat"));
}

TEST_F(SessionTest, TablesInSubfoldersAndFolders) {
  boot();
  Utils& u = *app->utils;
  const Json table = {{"list", {1, 2, 3}}, {"name", "Rufflo"}, {"nested", {{"x", 1.5}}}};
  EXPECT_TRUE(u.saveTable(table, "xpcache/creative.json"));
  EXPECT_TRUE(u.fileExists("xpcache/creative.json"));
  EXPECT_EQ(u.loadTable("xpcache/creative.json"), table);
  EXPECT_TRUE(u.saveTable(Json::array({1, 2}), "xpcache/creative.json"));  // replaced whole
  EXPECT_EQ(u.loadTable("xpcache/creative.json"), Json::array({1, 2}));

  // A lone \xC3 is not valid UTF-8. The save must still succeed and leave a file that parses, so
  // one bad text does not lose the whole table.
  EXPECT_TRUE(u.saveTable({{"cut", "ab\xC3"}}, "cut.json"));  // a text cut inside a character
  EXPECT_TRUE(u.loadTable("cut.json").is_object());
  EXPECT_TRUE(u.loadTable("missing.json").is_null());
  write("broken.json", "{\"a\":");
  EXPECT_TRUE(u.loadTable("broken.json").is_null());
  EXPECT_TRUE(rt->log().contains("broken.json is not valid JSON"));
  // A path that climbs out of the folder is refused for reading and for writing, with the same
  // results as a missing file and a failed save.
  EXPECT_TRUE(u.loadTable("../outside.json").is_null());
  EXPECT_FALSE(u.saveTable(table, "../outside.json"));

  // Resources are read from the resource folder.
  EXPECT_TRUE(u.fileExists("languages/language_eng.json", pf::Folder::resources));
  // Without a folder argument the documents folder is searched, and the language tables are not
  // there.
  EXPECT_FALSE(u.fileExists("languages/language_eng.json"));
  EXPECT_TRUE(u.loadTable("languages/language_eng.json", pf::Folder::resources).is_object());
  EXPECT_THROW(u.fileExists(""), std::invalid_argument);
}

TEST_F(SessionTest, OptionsDataKeyValueFile) {
  boot();
  LoadSave& ls = app->utils->load_save();
  // A missing file gives the value false, not null as loadTable does, so callers have to test for
  // it differently.
  EXPECT_EQ(ls.Load("options.data"), false);
  EXPECT_TRUE(rt->log().contains("No data to load yet."));
  ASSERT_TRUE(ls.Save({{"x", 5}, {"flag", true}, {"name", "12"}, {"a", {{"b", 1}}}}, "options.data"));
  const std::string text = read("options.data");
  // Nested records are flattened into keys joined by a colon, as in a:b. Only the length is
  // compared, which leaves the order of the pairs open.
  EXPECT_EQ(text.size(), std::string("x<=>5~flag<=>true~name<=>12~a:b<=>1~").size());
  // The file keeps no types, so they are worked out again from the text: the string "12" comes
  // back as the number 12.
  EXPECT_EQ(ls.Load("options.data"), (Json{{"x", 5}, {"flag", true}, {"name", 12}, {"a", {{"b", 1}}}}));
}

TEST_F(SessionTest, RateDialogStore) {
  boot();
  rt->clock().set_epoch_seconds(1'800'000'000);
  Database& db = app->utils->database();
  EXPECT_TRUE(db.create());
  // A new store starts with choice 1 and the current time as its date.
  RateDialogState s = db.getRateDialog();
  EXPECT_EQ(s.choice, 1);
  EXPECT_EQ(s.date, 1'800'000'000);

  rt->clock().set_epoch_seconds(1'800'100'000);
  EXPECT_TRUE(db.create());  // an existing file is left alone
  EXPECT_EQ(db.getRateDialog().date, 1'800'000'000);
  EXPECT_TRUE(db.setRateDialog(2, 1'800'200'000));
  // The new app has to read the choice from the file, which shows that setRateDialog wrote it.
  boot();
  s = app->utils->database().getRateDialog();
  EXPECT_EQ(s.choice, 2);
  EXPECT_EQ(s.date, 1'800'200'000);
}

// When "options.data" cannot be made, the store says so and answers from
// the defaults it keeps in memory.
TEST_F(SessionTest, RateDialogStoreThatCannotWrite) {
  boot();
  rt->clock().set_epoch_seconds(1'800'000'000);
  ASSERT_TRUE(rt->storage().make_folder("options.data"));  // a folder where the file should be
  Database& db = app->utils->database();
  EXPECT_FALSE(db.create());
  RateDialogState s = db.getRateDialog();
  EXPECT_EQ(s.choice, 1);
  EXPECT_EQ(s.date, 1'800'000'000);
  EXPECT_FALSE(db.setRateDialog(2, 1'800'000'500));
  // The failed write still changed the copy in memory, so the answer holds for this run although
  // setRateDialog returned false.
  EXPECT_EQ(db.getRateDialog().choice, 2);
}

}  // namespace
}  // namespace duster
