// The progress store: first start, restarts, the rows of the file and what
// happens to files it cannot read.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "platform/data/base64.h"
#include "platform/storage/sqlite.h"
#include "platform/storage/storage.h"
#include "shell_fixture.h"

namespace duster {
namespace {

namespace fs = std::filesystem;
using pf::Json;

class StatsTest : public ShellTest {
 public:
  fs::path file() { return h.documents() / kStatsFile; }
  // Every row of the file as (id, decoded JSON or the raw value).
  std::vector<std::pair<int64_t, Json>> rows() {
    pf::Sqlite db(rt->log());
    std::vector<std::pair<int64_t, Json>> out;
    if (!db.open(file())) return out;
    auto st = db.prepare("SELECT id, value FROM settings ORDER BY id");
    while (st && st->step()) {
      auto text = pf::base64_decode(st->text(1));
      out.push_back({st->integer(0), text ? Json::parse(*text, nullptr, false) : Json(st->text(1))});
    }
    return out;
  }
  // A file holding one table of the given raw values.
  void make_file(const std::vector<std::string>& values, const char* table = "settings") {
    pf::Sqlite db(rt->log());
    ASSERT_TRUE(db.open(file()));
    ASSERT_TRUE(db.exec(std::string("CREATE TABLE ") + table + " (id INTEGER PRIMARY KEY AUTOINCREMENT, value TEXT);"));
    for (auto& v : values) ASSERT_TRUE(db.run(std::string("INSERT INTO ") + table + " (value) VALUES (?)", {v}));
  }
  static std::string encoded(const Json& j) { return pf::base64_encode(j.dump()); }
  static Json record_with(int coins) {
    auto j = default_stats().to_json();
    j["coins"] = coins;
    return j;
  }
};

TEST_F(StatsTest, FirstStartStoresTheDefaultsAsRowOne) {
  boot();
  EXPECT_EQ(record().coins, 10);
  for (int p = 1; p <= 7; ++p)
    for (int s = 1; s <= 7; ++s) EXPECT_EQ(record().price(p, s), s <= 4 ? 7 : 5);
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].first, 1);
  EXPECT_EQ(r[0].second, default_stats().to_json());
}

TEST_F(StatsTest, RestartReadsWhatWasSavedIntoTheSameRow) {
  boot();
  record().coins = 3;
  record().price(3, 6) = 0;
  app->stats->save();
  boot();
  EXPECT_EQ(record().coins, 3);
  EXPECT_EQ(record().price(3, 6), 0);
  EXPECT_EQ(record().price(3, 5), 5);
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_TRUE(h.logged("LIB_STATS")) << "saving writes its debug lines";
}

TEST_F(StatsTest, TheNewestOfTwoRowsIsReadAndUpdatedTheOtherStays) {
  // Keys in another order read the same.
  make_file({encoded(record_with(20)), R"({"coins": 30, "albums": [[7,7,7,7,5,5,5],[7,7,7,7,5,5,5],[7,7,7,7,5,5,5],)"
                                       R"([7,7,7,7,5,5,5],[7,7,7,7,5,5,5],[7,7,7,7,5,5,5],[0,7,7,7,5,5,5]]})"});
  // The second row is raw JSON; store it encoded as the store writes it.
  {
    pf::Sqlite db(rt->log());
    ASSERT_TRUE(db.open(file()));
    auto raw = db.prepare("SELECT value FROM settings WHERE id = 2");
    ASSERT_TRUE(raw && raw->step());
    const std::string text = raw->text(0);
    raw.reset();
    ASSERT_TRUE(db.run("UPDATE settings SET value = ? WHERE id = 2", {pf::base64_encode(text)}));
  }
  boot();
  EXPECT_EQ(record().coins, 30);
  EXPECT_EQ(record().price(7, 1), 0);
  record().coins = 31;
  app->stats->save();
  auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].second["coins"], 20);
  EXPECT_EQ(r[1].second["coins"], 31);
}

TEST_F(StatsTest, ResetAndTheOlderShapeStartAgainFromTheDefaultsInANewRow) {
  boot();
  record().coins = 50;
  record().price(1, 1) = 0;
  app->stats->save();
  app->stats->load(true);
  EXPECT_EQ(record().coins, 10);
  EXPECT_EQ(record().price(1, 1), 7);
  EXPECT_EQ(rows().size(), 2u);
  boot();
  EXPECT_EQ(record().coins, 10);

  // A record of the older shape (with "minigames") is not used.
  auto old = record_with(99);
  old["minigames"] = Json::array();
  fs::remove(file());
  make_file({encoded(old)});
  boot();
  EXPECT_EQ(record().coins, 10);
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[0].second["coins"], 99) << "the old row stays in the file";
}

TEST_F(StatsTest, AnEmptyTableAndASaveWithoutRowsAddARow) {
  make_file({});
  boot();
  EXPECT_EQ(record().coins, 10);
  EXPECT_EQ(rows().size(), 1u);
  {
    pf::Sqlite db(rt->log());
    ASSERT_TRUE(db.open(file()));
    ASSERT_TRUE(db.exec("DELETE FROM settings;"));
  }
  record().coins = 12;
  app->stats->save();
  auto r = rows();
  ASSERT_EQ(r.size(), 1u) << "an update that touches no row inserts one";
  EXPECT_EQ(r[0].second["coins"], 12);
}

TEST_F(StatsTest, SaveWithoutARecordWritesNothing) {
  boot();
  record().coins = 44;
  app->stats->data.reset();
  app->stats->save();
  boot();
  EXPECT_EQ(record().coins, 10);
}

// Out-of-range values are said and brought to the nearest valid value; a
// price that is not 0 never reads as owned (no free stickers).
TEST_F(StatsTest, OutOfRangeValuesAreNamedAndNeverAnOwnedItem) {
  struct Case {
    Json coins;
    Json price;  // page 3, slot 4 (a piece of 7)
    int want_coins, want_price;
  } cases[] = {
      {5000000, -4, kMaxCoins, 7}, {-3, 0.3, 0, 1}, {12.6, 6.7, 13, 7}, {1, 2e9, 1, kMaxCoins}, {4, -0.0, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coins.dump() + " " + c.price.dump());
    fs::remove_all(h.documents());
    fs::create_directories(h.documents());
    auto j = record_with(0);
    j["coins"] = c.coins;
    j["albums"][2][3] = c.price;
    make_file({encoded(j)});
    h.clear_log();
    boot();
    EXPECT_EQ(record().coins, c.want_coins);
    EXPECT_EQ(record().price(3, 4), c.want_price);
    EXPECT_EQ(h.logged("read as"), c.want_coins != c.coins || c.want_price != c.price);
    EXPECT_FALSE(fs::exists(h.documents() / "car_stats.db.bad"));
  }
}

// A garbage newest row does not cost the valid record below it: that row
// is read and saved into, the bad row stays as it was.
TEST_F(StatsTest, AGarbageNewestRowFallsBackToTheNewestValidRow) {
  auto short_page = record_with(40);
  short_page["albums"][6].erase(0);
  make_file({encoded(record_with(20)), encoded(record_with(30)), "%%% not base64", encoded(short_page)});
  boot();
  EXPECT_EQ(record().coins, 30);
  EXPECT_TRUE(h.logged("row 4 does not decode: passed over"));
  EXPECT_TRUE(h.logged("row 3 does not decode: passed over"));
  record().coins = 31;
  app->stats->save();
  auto r = rows();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].second["coins"], 20);
  EXPECT_EQ(r[1].second["coins"], 31);
  EXPECT_EQ(r[3].second["coins"], 40) << "the bad rows are kept";
  boot();
  EXPECT_EQ(record().coins, 31);
  EXPECT_FALSE(fs::exists(h.documents() / "car_stats.db.bad"));
}

// Another version of the table (a column more, in any place) is still ours.
TEST_F(StatsTest, ATableWithExtraColumnsIsRead) {
  {
    pf::Sqlite db(rt->log());
    ASSERT_TRUE(db.open(file()));
    ASSERT_TRUE(db.exec("CREATE TABLE settings (id INTEGER PRIMARY KEY AUTOINCREMENT, created TEXT, value TEXT, "
                        "note TEXT DEFAULT 'x');"));
    ASSERT_TRUE(db.run("INSERT INTO settings (created, value) VALUES ('today', ?)", {encoded(record_with(55))}));
  }
  boot();
  EXPECT_EQ(record().coins, 55);
  record().coins = 56;
  app->stats->save();
  boot();
  EXPECT_EQ(record().coins, 56);
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_FALSE(fs::exists(h.documents() / "car_stats.db.bad"));
}

// A healthy file that cannot be reached or written now (a lock another
// program holds, a folder where the journal goes, a full disk) is never
// moved aside and never loses what it holds.
TEST_F(StatsTest, ABusyLockedOrFullDiskLeavesTheFileAsItWas) {
  boot();
  record().coins = 77;
  record().price(2, 5) = 0;
  ASSERT_TRUE(app->stats->save());
  const auto saved = rt->storage().read(kStatsFile);
  auto expect_kept = [&] {
    EXPECT_EQ(rt->storage().read(kStatsFile), saved);
    EXPECT_FALSE(fs::exists(h.documents() / "car_stats.db.bad"));
  };

  {  // A second connection holds the write lock for longer than the wait.
    SCOPED_TRACE("lock held");
    pf::Sqlite other(rt->log());
    ASSERT_TRUE(other.open(file()));
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));
    record().coins = 78;
    EXPECT_FALSE(app->stats->save());
    EXPECT_TRUE(h.logged("cannot write car_stats.db (database is locked)"));
    h.clear_log();
    boot();  // a start while it is held plays from memory
    EXPECT_EQ(record().coins, 10);
    EXPECT_FALSE(app->stats->on_disk());
    EXPECT_TRUE(h.logged("car_stats.db is left as it is"));
    EXPECT_FALSE(app->stats->save());
    other.exec("ROLLBACK");
  }
  expect_kept();
  app->stats->load();  // a later load that reaches the file
  EXPECT_TRUE(app->stats->on_disk());
  EXPECT_EQ(record().coins, 77);

  {  // A folder where SQLite puts its journal: no write can start.
    SCOPED_TRACE("journal folder");
    fs::create_directory(h.documents() / "car_stats.db-journal");
    record().coins = 79;
    EXPECT_FALSE(app->stats->save());
    boot();
    expect_kept();
    fs::remove(h.documents() / "car_stats.db-journal");
  }

  {  // A full disk, through a limit on the size of every file written.
    SCOPED_TRACE("file-size limit");
    boot();
    EXPECT_EQ(record().coins, 77);
    record().coins = 80;
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 512;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool saved_now = app->stats->save();
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved_now) << "the write fails instead of the signal ending the game";
    expect_kept();
    EXPECT_TRUE(app->stats->save()) << "the next save writes the record whole";
    boot();
    EXPECT_EQ(record().coins, 80);
    EXPECT_EQ(record().price(2, 5), 0);
  }
}

// An empty file is what a first start leaves when its first write failed.
TEST_F(StatsTest, AnEmptyFileStartsAsANewOne) {
  ASSERT_TRUE(rt->storage().write(kStatsFile, ""));
  boot();
  EXPECT_EQ(record().coins, 10);
  EXPECT_TRUE(app->stats->on_disk());
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_FALSE(fs::exists(h.documents() / "car_stats.db.bad"));
}

// Marks a file immutable (no write, even by root), or clears the mark.
bool set_immutable(const fs::path& file, bool on) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

// A file that cannot be written is read, kept, and the debug line says the
// change lives in memory (not that the game starts from the defaults).
TEST_F(StatsTest, AReadOnlyFileIsReadAndKeptAndTheLineSaysSo) {
  boot();
  record().coins = 33;
  ASSERT_TRUE(app->stats->save());
  if (!set_immutable(file(), true)) GTEST_SKIP() << "the file system cannot mark a file read-only";
  struct Clear {
    fs::path f;
    ~Clear() { set_immutable(f, false); }
  } clear{file()};
  const auto before = rt->storage().read(kStatsFile);
  boot();
  EXPECT_EQ(record().coins, 33);
  record().coins = 34;
  h.clear_log();
  EXPECT_FALSE(app->stats->save());
  EXPECT_TRUE(h.logged("the file is read-only): it keeps the last saved record, this change lives in memory"));
  EXPECT_FALSE(h.logged("starting from the defaults"));
  EXPECT_EQ(rt->storage().read(kStatsFile), before);
  EXPECT_FALSE(fs::exists(h.documents() / "car_stats.db.bad"));
  EXPECT_EQ(record().coins, 34);
}

// Files the store cannot read: the defaults, a debug line, and the file kept
// aside byte for byte before a fresh one takes its place.
TEST_F(StatsTest, UnreadableFilesAreMovedAsideNeverOverwritten) {
  auto without = [](const char* k) {
    auto j = record_with(40);
    j.erase(k);
    return j;
  };
  auto short_pages = record_with(40);
  short_pages["albums"].erase(0);
  auto short_page = record_with(40);
  short_page["albums"][6].erase(0);
  auto text_coins = record_with(40);
  text_coins["coins"] = "40";
  struct Case {
    const char* what;
    std::function<void(StatsTest&)> make;
  } cases[] = {
      {"not Base64", [](StatsTest& t) { t.make_file({"%%% not base64"}); }},
      {"Base64 of no JSON", [](StatsTest& t) { t.make_file({pf::base64_encode("{coins: ")}); }},
      {"no coins", [&](StatsTest& t) { t.make_file({encoded(without("coins"))}); }},
      {"no albums", [&](StatsTest& t) { t.make_file({encoded(without("albums"))}); }},
      {"six pages", [&](StatsTest& t) { t.make_file({encoded(short_pages)}); }},
      {"a page of six", [&](StatsTest& t) { t.make_file({encoded(short_page)}); }},
      {"coins as text", [&](StatsTest& t) { t.make_file({encoded(text_coins)}); }},
      {"a JSON list", [](StatsTest& t) { t.make_file({encoded(Json::array({1, 2}))}); }},
      {"another app's table", [&](StatsTest& t) { t.make_file({encoded(record_with(40))}, "scores"); }},
      {"not a database", [](StatsTest& t) { ASSERT_TRUE(t.rt->storage().write(kStatsFile, std::string(3000, 'x'))); }},
      {"a folder", [](StatsTest& t) { fs::create_directory(t.file()); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(h.documents());
    fs::create_directories(h.documents());
    c.make(*this);
    const auto before = fs::is_directory(file()) ? std::string("<dir>") : rt->storage().read(kStatsFile).value_or("");
    h.clear_log();
    boot();
    EXPECT_EQ(record().coins, 10);
    EXPECT_TRUE(h.logged("moved aside to car_stats.db.bad"));
    const fs::path aside = h.documents() / "car_stats.db.bad";
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(fs::is_directory(aside) ? std::string("<dir>") : rt->storage().read("car_stats.db.bad").value_or(""),
              before);
    // The fresh file works as a first start.
    ASSERT_EQ(rows().size(), 1u);
    record().coins = 8;
    app->stats->save();
    boot();
    EXPECT_EQ(record().coins, 8);
  }
  // A second unreadable file does not replace the first one set aside.
  ASSERT_TRUE(rt->storage().write(kStatsFile, "garbage"));
  boot();
  EXPECT_TRUE(fs::exists(h.documents() / "car_stats.db.bad"));
  EXPECT_EQ(rt->storage().read("car_stats.db.bad.2").value_or(""), "garbage");
}

}  // namespace
}  // namespace duster
