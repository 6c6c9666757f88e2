/*
 * Wraps the SQLite C interface in a connection, prepared statements and a transaction that rolls
 * back unless it was committed. SQLite failures come back as false or an empty optional with a
 * debug line, not as exceptions. The usual path is open, prepare (which also binds the values),
 * then step until it returns false; failed() then tells an error from the normal end. Columns may
 * be read only while step has just returned true.
 */
#include "platform/storage/sqlite.h"

#include <sqlite3.h>

#include "platform/core/log.h"

namespace pf {

namespace {
constexpr std::string_view kTag = "SQLITE";
}

// ---- Statement ------------------------------------------------------------

void Statement::Finalize::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

bool Statement::bind(int index, const SqlValue& value) {
  sqlite3_stmt* s = stmt_.get();
  // SQLITE_TRANSIENT makes SQLite copy text and blobs, so the values may be destroyed before the
  // statement runs. An empty string is bound as empty text, not as NULL.
  const int rc = std::visit(
      [&](const auto& v) -> int {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) return sqlite3_bind_null(s, index);
        else if constexpr (std::is_same_v<T, int64_t>) return sqlite3_bind_int64(s, index, v);
        else if constexpr (std::is_same_v<T, double>) return sqlite3_bind_double(s, index, v);
        else if constexpr (std::is_same_v<T, std::string>)
          return sqlite3_bind_text64(s, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        else return sqlite3_bind_blob64(s, index, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
      },
      value);
  if (rc == SQLITE_OK) return true;
  log_->debug(kTag, "bind " + std::to_string(index) + " failed: " + sqlite3_errstr(rc));
  return false;
}

bool Statement::bind_all(const std::vector<SqlValue>& values) {
  // SQLite numbers parameters from 1, so values[0] goes to parameter 1. Parameters without a value
  // stay NULL on a new statement; a value too many fails the bind.
  for (size_t i = 0; i < values.size(); ++i)
    if (!bind(static_cast<int>(i) + 1, values[i])) return false;
  return true;
}

bool Statement::step() {
  // After an error the statement stays stopped until reset; another sqlite3_step could start it
  // again from the beginning.
  if (failed_) return false;
  const int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) {
    failed_ = true;
    log_->debug(kTag, std::string("step failed: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_.get())));
  }
  return false;
}

void Statement::reset() {
  // The bound values are kept. The return code is ignored because it only repeats the error of the
  // last step.
  sqlite3_reset(stmt_.get());
  failed_ = false;
}

int Statement::column_count() const { return sqlite3_column_count(stmt_.get()); }

std::string Statement::column_name(int column) const {
  const char* n = sqlite3_column_name(stmt_.get(), column);
  return n ? n : "";
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL; }

int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_.get(), column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_.get(), column); }

std::string Statement::text(int column) const {
  // The text is fetched before its length, since the fetch may convert the value and the byte
  // count must be that of the converted text. The explicit length keeps embedded zero bytes.
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
  return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(stmt_.get(), column))) : std::string();
}

Blob Statement::blob(int column) const {
  // SQLite gives a null pointer for NULL and for a zero-length blob, so both become an empty Blob;
  // is_null tells them apart.
  const auto* b = static_cast<const char*>(sqlite3_column_blob(stmt_.get(), column));
  return Blob{b ? std::string(b, static_cast<size_t>(sqlite3_column_bytes(stmt_.get(), column))) : std::string()};
}

SqlValue Statement::value(int column) const {
  // Goes by the type of the value in this row, not the declared column type, so one column may
  // yield different alternatives from row to row.
  switch (sqlite3_column_type(stmt_.get(), column)) {
    case SQLITE_INTEGER: return integer(column);
    case SQLITE_FLOAT: return real(column);
    case SQLITE_TEXT: return text(column);
    case SQLITE_BLOB: return blob(column);
    default: return nullptr;
  }
}

// ---- Transaction ----------------------------------------------------------

Transaction::~Transaction() { rollback(); }

bool Transaction::commit() {
  // Clearing the pointer first means the destructor has nothing left to roll back. A transaction
  // whose BEGIN failed, or that has already ended, returns false here.
  Sqlite* db = std::exchange(db_, nullptr);
  if (!db) return false;
  if (db->exec("COMMIT")) return true;
  // A failed COMMIT, for instance on a busy database, can leave the transaction open, which would
  // block the next BEGIN.
  db->exec("ROLLBACK");
  return false;
}

void Transaction::rollback() {
  if (Sqlite* db = std::exchange(db_, nullptr)) db->exec("ROLLBACK");
}

// ---- Sqlite ---------------------------------------------------------------

bool Sqlite::open(const std::filesystem::path& file, const std::string& vfs) {
  close();
  const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 vfs.empty() ? nullptr : vfs.c_str());
  if (rc == SQLITE_OK) {
    open_code_ = 0;
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    return true;
  }
  // A failed open usually still yields a handle, which holds the detailed code and must be closed.
  // The code is saved because error_code() has no handle to ask afterwards.
  open_code_ = db_ ? sqlite3_extended_errcode(db_) : rc;
  log_.debug(kTag, "cannot open " + file.string() + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
  close();
  return false;
}

void Sqlite::close() {
  // With sqlite3_close_v2, statements still alive keep the connection going internally until the
  // last is finalized.
  if (db_) sqlite3_close_v2(std::exchange(db_, nullptr));
}

bool Sqlite::exec(std::string_view sql) {
  if (!db_) {
    log_.debug(kTag, "exec on a closed database");
    return false;
  }
  char* message = nullptr;
  // The copy supplies the terminating zero that a string_view may lack. Several statements may be
  // given; execution stops at the first that fails.
  const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return true;
  log_.debug(kTag, std::string("exec failed: ") + (message ? message : sqlite3_errstr(rc)));
  sqlite3_free(message);
  return false;
}

std::optional<Statement> Sqlite::prepare(std::string_view sql, const std::vector<SqlValue>& values) {
  if (!db_) {
    log_.debug(kTag, "prepare on a closed database");
    return std::nullopt;
  }
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  // Empty or comment-only SQL compiles without error but gives no statement, and counts as a
  // failure here. Text after the first statement is ignored.
  if (rc != SQLITE_OK || !raw) {
    log_.debug(kTag, "prepare failed: " + error());
    sqlite3_finalize(raw);
    return std::nullopt;
  }
  Statement st(raw, log_);
  // The statement already owns the raw handle, so a failed bind finalizes it on return.
  if (!st.bind_all(values)) return std::nullopt;
  return st;
}

bool Sqlite::run(std::string_view sql, const std::vector<SqlValue>& values) {
  auto st = prepare(sql, values);
  if (!st) return false;
  // Rows are discarded; stepping to the end is what makes the whole statement take effect.
  while (st->step()) {
  }
  return !st->failed();
}

int64_t Sqlite::last_insert_id() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

int Sqlite::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

// SQLite refuses a BEGIN inside an open transaction; the result then holds null, so its commit
// returns false and its destructor leaves the outer transaction alone.
Transaction Sqlite::transaction() { return Transaction(exec("BEGIN") ? this : nullptr); }

std::string Sqlite::error() const { return db_ ? sqlite3_errmsg(db_) : "database not open"; }

int Sqlite::error_code() const { return db_ ? sqlite3_extended_errcode(db_) : open_code_; }

bool Sqlite::is_damage(int code) {
  // Extended codes keep the primary code in the low byte: 779 & 0xff is 11, SQLITE_CORRUPT.
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool Sqlite::is_read_only(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_READONLY || primary == SQLITE_PERM;
}

}  // namespace pf
