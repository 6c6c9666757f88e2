#include "game/lib_stats.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/app.h"
#include "platform/data/base64.h"
#include "platform/data/json.h"
#include "platform/runtime/runtime.h"
#include "platform/storage/sqlite.h"
#include "platform/storage/storage.h"

namespace duster {

namespace {
constexpr const char* kTag = "LIB_STATS";
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS settings (id INTEGER PRIMARY KEY AUTOINCREMENT, value TEXT);";
// By name, so that a table with more columns reads the same.
constexpr const char* kSelect = "SELECT id, value FROM settings ORDER BY id DESC";
constexpr const char* kInsert = "INSERT INTO settings (value) VALUES (?)";
constexpr const char* kUpdate = "UPDATE settings SET value = ? WHERE id = ?";
constexpr const char* kUpdateNewest = "UPDATE settings SET value = ? WHERE id = (SELECT MAX(id) FROM settings)";
// What belongs to the database file and goes aside with it.
const std::initializer_list<std::string_view> kCompanions = {"-journal", "-wal", "-shm"};

std::string encode(const ProgressRecord& r) { return pf::base64_encode(r.to_json().dump()); }

std::string text_of(double v) { return pf::number_text(v); }
}  // namespace

pf::Json ProgressRecord::to_json() const {
  pf::Json pages = pf::Json::array();
  for (const auto& page : albums) pages.push_back(page);
  pf::Json j = {{"albums", pages}, {"coins", coins}};
  if (daily_bonus)
    j["daily_bonus"] = {{"date", daily_bonus->date}, {"day", daily_bonus->day}, {"paid", daily_bonus->paid}};
  return j;
}

std::optional<ProgressRecord> ProgressRecord::from_json(const pf::Json& j, std::vector<std::string>* notes) {
  if (!j.is_object() || !j.contains("coins") || !j.contains("albums")) return std::nullopt;
  const auto& coins = j["coins"];
  const auto& pages = j["albums"];
  if (!coins.is_number() || !pages.is_array() || pages.size() != kAlbumPages) return std::nullopt;
  auto note = [&](const std::string& text) {
    if (notes) notes->push_back(text);
  };
  ProgressRecord r = default_stats();
  const double c = coins.get<double>();
  r.coins = int(std::clamp(std::round(c), 0.0, double(kMaxCoins)));
  if (double(r.coins) != c) note("coins " + text_of(c) + " read as " + std::to_string(r.coins));
  for (int p = 0; p < kAlbumPages; ++p) {
    if (!pages[p].is_array() || pages[p].size() != kPageSlots) return std::nullopt;
    for (int s = 0; s < kPageSlots; ++s) {
      if (!pages[p][s].is_number()) return std::nullopt;
      const double v = pages[p][s].get<double>();
      int& price = r.albums[p][s];
      // 0 is the one mark of an owned item; anything else stays for sale.
      if (v == 0) price = 0;
      // A negative price keeps the item's own price from the defaults.
      else if (v > 0) price = int(std::clamp(std::round(v), 1.0, double(kMaxCoins)));
      if (double(price) != v)
        note("price of page " + std::to_string(p + 1) + " slot " + std::to_string(s + 1) + " " + text_of(v) +
             " read as " + std::to_string(price));
    }
  }
  if (auto it = j.find("daily_bonus"); it != j.end()) {
    const auto& b = *it;
    if (b.is_object() && b.value("date", pf::Json()).is_string() && b.value("day", pf::Json()).is_number_integer() &&
        b.value("paid", pf::Json()).is_boolean() && b["day"].get<int64_t>() >= 1 && b["day"].get<int64_t>() <= 7)
      r.daily_bonus = BonusEntry{b["date"].get<std::string>(), b["day"].get<int>(), b["paid"].get<bool>()};
    else
      note("daily_bonus of the wrong shape dropped");
  }
  return r;
}

ProgressRecord default_stats() {
  ProgressRecord r;
  for (auto& page : r.albums) page = {7, 7, 7, 7, 5, 5, 5};
  return r;
}

Stats::Stats(App& app) : app_(app) { load(); }

void Stats::debug(const std::string& text) const { app_.log(kTag, text); }

bool Stats::insert_row(pf::Sqlite& db) {
  if (!db.exec(kCreate) || !db.run(kInsert, {encode(*data)})) return false;
  row_ = db.last_insert_id();
  return true;
}

namespace {
// What the rows of an existing file hold.
struct Rows {
  enum Kind { record, empty, old_shape, damaged, unreachable } kind;
  std::optional<ProgressRecord> value;
  int64_t id = 0;
  std::string why;  // damaged, unreachable
};

// Why a statement failed, as the store tells it apart: a damaged file or
// one it cannot reach now.
Rows failure(const pf::Sqlite& db, const std::string& doing) {
  const int code = db.error_code();
  if (pf::Sqlite::is_damage(code)) return {Rows::damaged, {}, 0, doing + ": " + db.error()};
  return {Rows::unreachable, {}, 0, doing + ": " + db.error()};
}

Rows read_rows(pf::Sqlite& db, std::vector<std::string>& notes) {
  auto st = db.prepare(kSelect);
  if (!st) {
    // A database without our table (or its value column) is not ours to
    // read; a file SQLite cannot parse, or cannot reach, says so by code.
    if ((db.error_code() & 0xff) == 1 /* SQLITE_ERROR */) return {Rows::damaged, {}, 0, "it has no table of records"};
    return failure(db, "its table cannot be read");
  }
  int skipped = 0;
  while (st->step()) {
    const int64_t id = st->integer(0);
    const auto text = pf::base64_decode(st->text(1));
    const auto json = text ? pf::parse_json(*text) : std::nullopt;
    if (json && json->is_object() && json->contains("minigames")) return {Rows::old_shape, {}, id, {}};
    std::vector<std::string> row_notes;
    auto record = json ? ProgressRecord::from_json(*json, &row_notes) : std::nullopt;
    if (!record) {
      notes.push_back("row " + std::to_string(id) + " does not decode: passed over");
      ++skipped;
      continue;
    }
    for (auto& n : row_notes) notes.push_back("row " + std::to_string(id) + ": " + n);
    return {Rows::record, record, id, {}};
  }
  if (st->failed()) return failure(db, "its rows cannot be read");
  if (skipped > 0) return {Rows::damaged, {}, 0, "no row decodes"};
  return {Rows::empty, {}, 0, {}};
}
}  // namespace

void Stats::load(bool reset) {
  namespace fs = std::filesystem;
  const auto path = app_.rt.storage().path(kStatsFile);
  std::error_code ec;
  const auto type = path ? fs::symlink_status(*path, ec).type() : fs::file_type::not_found;
  // An empty file is what a first start leaves when its first write failed:
  // nothing to keep, it starts as a new one.
  const bool existed = type != fs::file_type::not_found &&
                       !(type == fs::file_type::regular && fs::file_size(*path, ec) == 0 && !ec);
  data = default_stats();
  row_ = 0;
  if (!path) return keep_in_memory("it has no place in the documents folder");
  if (existed && !fs::is_regular_file(*path, ec)) return replace_damaged("it is not a file");
  pf::Sqlite db(app_.rt.log());
  if (!db.open(*path, app_.rt.storage().sqlite_vfs())) {
    if (existed && pf::Sqlite::is_damage(db.error_code())) return replace_damaged("it does not open");
    return keep_in_memory("it cannot be opened: " + db.error());
  }
  if (existed && !reset) {
    std::vector<std::string> notes;
    auto rows = read_rows(db, notes);
    for (const auto& n : notes) debug(n);
    switch (rows.kind) {
      case Rows::record:
        data = rows.value;
        row_ = rows.id;
        on_disk_ = true;
        return;
      case Rows::damaged:
        db.close();
        return replace_damaged(rows.why);
      case Rows::unreachable:
        return keep_in_memory(rows.why);
      case Rows::old_shape:
        debug("stored record of an older shape: starting again from the defaults");
        break;
      case Rows::empty:
        break;
    }
  }
  if (insert_row(db)) {
    on_disk_ = true;
    return;
  }
  const int code = db.error_code();
  const std::string error = db.error();
  db.close();
  if (existed && pf::Sqlite::is_damage(code)) return replace_damaged("no row can be added");
  keep_in_memory("no row can be added: " + error);
}

void Stats::keep_in_memory(const std::string& why) {
  debug(std::string(kStatsFile) + " is left as it is (" + why +
        "): playing from the defaults in memory, nothing is saved until a later start reaches the file");
  on_disk_ = false;
}

void Stats::replace_damaged(const std::string& why) {
  auto& storage = app_.rt.storage();
  if (!storage.move_aside(kStatsFile, why, "the defaults", kCompanions)) {
    debug("the record lives in memory only");
    on_disk_ = false;
    return;
  }
  pf::Sqlite db(app_.rt.log());
  on_disk_ = db.open(*storage.path(kStatsFile), storage.sqlite_vfs()) && insert_row(db);
  if (!on_disk_) debug("cannot write a new " + std::string(kStatsFile) + ": the record lives in memory only");
}

bool Stats::save() {
  debug("Saving stats");
  if (!data) return false;
  if (!on_disk_) {
    debug("the record lives in memory only: nothing written");
    return false;
  }
  pf::Sqlite db(app_.rt.log());
  debug("Open db");
  const auto path = app_.rt.storage().path(kStatsFile);
  debug("Encode data 1");
  const std::string text = data->to_json().dump();
  debug("Encode data 2");
  const std::string value = pf::base64_encode(text);
  debug("query");
  bool ok = path && db.open(*path, app_.rt.storage().sqlite_vfs());
  if (ok) {
    ok = row_ > 0 ? db.run(kUpdate, {value, row_}) : db.run(kUpdateNewest, {value});
    // No row to update (or no table any more): the record becomes a new row.
    if (ok && db.changes() == 0) ok = insert_row(db);
    else if (!ok && (db.error_code() & 0xff) == 1 /* SQLITE_ERROR: no table */) ok = insert_row(db);
  }
  if (!ok) {
    // The file stays as it was: a full disk, a lock or a read-only file is
    // no reason to give up what it holds. The record is written whole by the
    // next save that succeeds.
    const int code = db.error_code();
    debug(std::string("cannot write ") + kStatsFile + " (" + (db.is_open() ? db.error() : "it does not open") +
          (pf::Sqlite::is_read_only(code) ? "; the file is read-only" : "") +
          "): it keeps the last saved record, this change lives in memory until a save succeeds");
  }
  db.close();
  debug("close");
  debug("end");
  return ok;
}

bool Stats::buy(int page, int slot) {
  if (!data || page < 1 || page > kAlbumPages || slot < 1 || slot > kPageSlots) return false;
  auto& record = *data;
  const int cost = record.price(page, slot);
  if (cost <= 0 || cost > record.coins) return false;
  // Coins and item change together, in one row written by one statement:
  // no start after a kill finds the coins gone and the item not owned.
  record.coins -= cost;
  record.price(page, slot) = 0;
  save();
  return true;
}

}  // namespace duster
