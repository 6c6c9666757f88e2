// The progress store: first start, restarts, the rows of the file and what
// happens to files it cannot read.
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

TEST_F(StatsTest, RecordsAreHeldInRangeWhenRead) {
  auto j = record_with(5000000);
  j["albums"][2][3] = -4;
  j["albums"][2][4] = 6.7;
  make_file({encoded(j)});
  boot();
  EXPECT_EQ(record().coins, kMaxCoins);
  EXPECT_EQ(record().price(3, 4), 0);
  EXPECT_EQ(record().price(3, 5), 6);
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
