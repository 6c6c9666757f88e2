#pragma once
// A thin RAII wrapper over SQLite for the app's small databases.
//
// - Values only ever go in as bound parameters ("... WHERE id = ?"), never
//   pasted into the text of a statement: text, whole numbers, doubles, blobs
//   and null.
// - exec() is for fixed statements that carry no values (CREATE TABLE ...).
// - A Statement must not outlive its Sqlite; closing the database with
//   statements still alive is safe (SQLite closes once they are gone).
// - A Transaction rolls back when it leaves scope without commit().
// - Failures are a debug line (tag "SQLITE") and an empty or false result;
//   nothing throws. A file that is not a database opens but every statement
//   on it fails.
//
//   pf::Sqlite db(log);
//   if (db.open(path)) {
//     db.exec("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v TEXT)");
//     db.run("INSERT INTO t (v) VALUES (?)", {std::string("hello")});
//     if (auto st = db.prepare("SELECT v FROM t ORDER BY id DESC LIMIT 1"); st && st->step())
//       use(st->text(0));
//   }
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pf {

class Log;

// Bytes stored as a blob (as opposed to text).
struct Blob {
  std::string bytes;
  bool operator==(const Blob&) const = default;
};

using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string, Blob>;

class Statement {
 public:
  // Binds `value` to the 1-based parameter `index`; false when out of range.
  bool bind(int index, const SqlValue& value);
  // Binds values to parameters 1, 2, ... in order.
  bool bind_all(const std::vector<SqlValue>& values);
  // Runs to the next row: true while a row is there, false at the end or on
  // error (failed() tells which).
  bool step();
  bool failed() const { return failed_; }
  // Runs again from the start with the same bound values.
  void reset();

  // Columns of the current row, 0-based.
  int column_count() const;
  std::string column_name(int column) const;
  bool is_null(int column) const;
  int64_t integer(int column) const;
  double real(int column) const;
  // Text of the column (numbers as SQLite writes them; null as "").
  std::string text(int column) const;
  Blob blob(int column) const;
  // The column with its stored type.
  SqlValue value(int column) const;

 private:
  friend class Sqlite;
  struct Finalize {
    void operator()(sqlite3_stmt* s) const;
  };
  Statement(sqlite3_stmt* s, Log& log) : stmt_(s), log_(&log) {}
  std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
  Log* log_;
  bool failed_ = false;
};

class Sqlite;

// Begun by Sqlite::transaction(); rolls back on scope exit unless committed.
class Transaction {
 public:
  Transaction(Transaction&& o) noexcept : db_(std::exchange(o.db_, nullptr)) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();
  // True when the changes are stored.
  bool commit();
  // Gives the changes up now.
  void rollback();
  // False when the transaction could not begin (every step is then a no-op).
  bool active() const { return db_ != nullptr; }

 private:
  friend class Sqlite;
  explicit Transaction(Sqlite* db) : db_(db) {}
  Sqlite* db_;
};

class Sqlite {
 public:
  explicit Sqlite(Log& log) : log_(log) {}
  ~Sqlite() { close(); }
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  // How long a statement waits for a lock that another connection holds
  // before it fails with SQLITE_BUSY.
  static constexpr int kBusyTimeoutMs = 1000;

  // Opens (creating when missing) the database file; closes an open one
  // first. False when it cannot be opened. `vfs` names a registered SQLite
  // file layer (empty: the default one).
  bool open(const std::filesystem::path& file, const std::string& vfs = {});
  void close();
  bool is_open() const { return db_ != nullptr; }

  // Runs fixed SQL without values (one or more statements).
  bool exec(std::string_view sql);
  // A prepared statement with `values` bound to its parameters in order.
  std::optional<Statement> prepare(std::string_view sql, const std::vector<SqlValue>& values = {});
  // Prepares and runs a statement that returns no rows (INSERT, UPDATE ...).
  bool run(std::string_view sql, const std::vector<SqlValue>& values = {});

  // Row id of the last INSERT on this connection.
  int64_t last_insert_id() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int changes() const;
  // Begins a transaction (BEGIN); see Transaction.
  Transaction transaction();
  // The last error text of the connection.
  std::string error() const;
  // SQLite's (extended) result code of the last failure: of the open, or of
  // the last statement on the connection.
  int error_code() const;

  // What a failure code says about the file: damaged (not a database, or
  // corrupt), as opposed to busy, locked, read-only, full or an I/O error,
  // which leave a healthy file as it was.
  static bool is_damage(int code);
  // True for the codes of a file that cannot be written as it is
  // (read-only file or folder).
  static bool is_read_only(int code);

 private:
  sqlite3* db_ = nullptr;
  int open_code_ = 0;
  Log& log_;
};

}  // namespace pf
