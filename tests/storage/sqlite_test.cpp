/*
 * Runs the SQLite wrapper against a real database file in a temporary folder. The fixture opens
 * the file and creates the settings table, then each test drives the handle through exec, run,
 * prepare and transaction. Prepared statements are stepped before their columns are read. Failures
 * come back as false or an empty result, with details in the captured log, so the tests check
 * return values and then look at what the table really holds.
 */
#include "platform/storage/sqlite.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/log.h"
#include "tests/storage/temp_dir.h"

namespace pf {
namespace {

struct SqliteTest : ::testing::Test {
  SqliteTest() {
    log.set_capture(true);
    // ASSERT macros return from the function and cannot be used in a constructor, hence EXPECT
    // here.
    EXPECT_TRUE(db.open(file));
    EXPECT_TRUE(db.exec("CREATE TABLE IF NOT EXISTS settings (id INTEGER PRIMARY KEY AUTOINCREMENT, value TEXT);"));
  }
  // A failed prepare or step gives -1, so an error is not mistaken for an empty table.
  int64_t rows() {
    auto st = db.prepare("SELECT COUNT(*) FROM settings");
    return st && st->step() ? st->integer(0) : -1;
  }
  // Declaration order matters: the handle is destroyed before the log it refers to and before the
  // folder that holds its file.
  test::TempDir tmp;
  std::filesystem::path file = tmp.path() / "car_stats.db";
  Log log;
  Sqlite db{log};
};

TEST_F(SqliteTest, EveryValueTypeRoundTripsThroughBoundParameters) {
  // Columns without a declared type have no affinity, so SQLite stores each value in the type it
  // was bound with.
  ASSERT_TRUE(db.exec("CREATE TABLE t (a, b, c, d, e)"));
  const std::string tricky = "it's'); DROP TABLE t; --";
  // The explicit length of 4 keeps the leading zero byte, where a plain C string would end at
  // once.
  const Blob bytes{std::string("\0\1\2\xff", 4)};
  ASSERT_TRUE(db.run("INSERT INTO t VALUES (?, ?, ?, ?, ?)",
                     {tricky, int64_t{1} << 40, 0.25, bytes, nullptr}));
  auto st = db.prepare("SELECT a, b, c, d, e FROM t WHERE a = ?", {tricky});
  ASSERT_TRUE(st);
  ASSERT_TRUE(st->step());
  EXPECT_EQ(st->value(0), SqlValue(tricky));
  EXPECT_EQ(st->value(1), SqlValue(int64_t{1} << 40));
  EXPECT_EQ(st->value(2), SqlValue(0.25));
  EXPECT_EQ(st->value(3), SqlValue(bytes));
  EXPECT_TRUE(st->is_null(4));
  EXPECT_EQ(st->column_name(1), "b");
  // step() is false at the end of the rows as well as on an error; failed() tells the two apart.
  EXPECT_FALSE(st->step());
  EXPECT_FALSE(st->failed());
}

TEST_F(SqliteTest, NewestRowIsReadAndUpdatedAcrossReopen) {
  ASSERT_TRUE(db.run("INSERT INTO settings (value) VALUES (?)", {std::string("first")}));
  EXPECT_EQ(db.last_insert_id(), 1);
  ASSERT_TRUE(db.run("INSERT INTO settings (value) VALUES (?)", {std::string("second")}));
  ASSERT_TRUE(db.run("UPDATE settings SET value = ? WHERE id = (SELECT MAX(id) FROM settings)", {std::string("saved")}));
  EXPECT_EQ(db.changes(), 1);
  db.close();
  EXPECT_FALSE(db.is_open());

  ASSERT_TRUE(db.open(file));
  auto st = db.prepare("SELECT * FROM settings ORDER BY id DESC LIMIT 1");
  ASSERT_TRUE(st && st->step());
  EXPECT_EQ(st->integer(0), 2);
  EXPECT_EQ(st->text(1), "saved");
  // The update touched only the highest id, so row 1 must still hold its own value.
  auto first = db.prepare("SELECT value FROM settings WHERE id = ?", {int64_t{1}});
  ASSERT_TRUE(first && first->step());
  EXPECT_EQ(first->text(0), "first");
}

TEST_F(SqliteTest, TransactionRollsBackUnlessCommitted) {
  {
    // Leaving the scope without a commit is what rolls the insert back.
    auto tx = db.transaction();
    ASSERT_TRUE(tx.active());
    ASSERT_TRUE(db.run("INSERT INTO settings (value) VALUES (?)", {std::string("dropped")}));
  }
  EXPECT_EQ(rows(), 0);
  {
    auto tx = db.transaction();
    ASSERT_TRUE(db.run("INSERT INTO settings (value) VALUES (?)", {std::string("kept")}));
    EXPECT_TRUE(tx.commit());
  }
  EXPECT_EQ(rows(), 1);
}

TEST_F(SqliteTest, BadStatementsAndBadFilesFailWithADebugLine) {
  EXPECT_FALSE(db.prepare("SELECT * FROM nowhere"));
  // One placeholder and two values: the call is refused as a whole, and the row count below stays
  // 0.
  EXPECT_FALSE(db.run("INSERT INTO settings (value) VALUES (?)", {std::string("a"), std::string("extra")}));
  EXPECT_FALSE(db.exec("NOT SQL"));
  EXPECT_TRUE(log.contains("SQLITE"));
  EXPECT_EQ(rows(), 0);

  // A file that holds something else than a database.
  const auto junk = tmp.path() / "junk.db";
  { std::ofstream(junk) << std::string(4096, 'j'); }
  Sqlite other(log);
  // A successful open therefore proves nothing about the content; the junk shows at the first
  // statement.
  ASSERT_TRUE(other.open(junk));  // SQLite reads the header lazily
  EXPECT_FALSE(other.prepare("SELECT * FROM settings"));
  // SQLite can create a missing file but not the folders above it.
  EXPECT_FALSE(Sqlite(log).open(tmp.path() / "no" / "such" / "folder.db"));

  Sqlite closed(log);
  EXPECT_FALSE(closed.exec("SELECT 1"));
  EXPECT_FALSE(closed.prepare("SELECT 1"));
  EXPECT_FALSE(closed.transaction().active());
}

}  // namespace
}  // namespace pf
