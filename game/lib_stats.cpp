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
constexpr const char* kSelect = "SELECT * FROM settings ORDER BY id DESC LIMIT 1";
constexpr const char* kInsert = "INSERT INTO settings (value) VALUES (?)";
constexpr const char* kUpdate = "UPDATE settings SET value = ? WHERE id = (SELECT MAX(id) FROM settings)";

// A whole number from a JSON number, held in [lo, hi]; nothing for a
// non-number.
std::optional<int> whole(const pf::Json& v, double lo, double hi) {
  if (!v.is_number()) return std::nullopt;
  return int(std::clamp(std::floor(v.get<double>()), lo, hi));
}

std::string encode(const ProgressRecord& r) { return pf::base64_encode(r.to_json().dump()); }
}  // namespace

pf::Json ProgressRecord::to_json() const {
  pf::Json pages = pf::Json::array();
  for (const auto& page : albums) pages.push_back(page);
  return {{"albums", pages}, {"coins", coins}};
}

std::optional<ProgressRecord> ProgressRecord::from_json(const pf::Json& j) {
  if (!j.is_object() || !j.contains("coins") || !j.contains("albums")) return std::nullopt;
  ProgressRecord r;
  auto coins = whole(j["coins"], 0, kMaxCoins);
  const auto& pages = j["albums"];
  if (!coins || !pages.is_array() || pages.size() != kAlbumPages) return std::nullopt;
  r.coins = *coins;
  for (int p = 0; p < kAlbumPages; ++p) {
    if (!pages[p].is_array() || pages[p].size() != kPageSlots) return std::nullopt;
    for (int s = 0; s < kPageSlots; ++s) {
      auto price = whole(pages[p][s], 0, kMaxCoins);
      if (!price) return std::nullopt;
      r.albums[p][s] = *price;
    }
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

bool Stats::insert_row(pf::Sqlite& db) { return db.exec(kCreate) && db.run(kInsert, {encode(*data)}); }

namespace {
// What the newest row of an existing file holds.
struct NewestRow {
  enum Kind { record, empty, old_shape, unreadable } kind;
  std::optional<ProgressRecord> value;
  std::string why;  // for unreadable
};

NewestRow read_newest(pf::Sqlite& db) {
  auto st = db.prepare(kSelect);
  if (!st) return {NewestRow::unreadable, {}, "it has no table of records"};
  if (!st->step()) {
    if (st->failed()) return {NewestRow::unreadable, {}, "its rows cannot be read"};
    return {NewestRow::empty, {}, {}};
  }
  const auto text = pf::base64_decode(st->text(st->column_count() > 1 ? 1 : 0));
  const auto json = text ? pf::parse_json(*text) : std::nullopt;
  if (!json) return {NewestRow::unreadable, {}, "its newest row does not decode"};
  if (json->is_object() && json->contains("minigames")) return {NewestRow::old_shape, {}, {}};
  auto record = ProgressRecord::from_json(*json);
  if (!record) return {NewestRow::unreadable, {}, "its newest record has the wrong shape"};
  return {NewestRow::record, record, {}};
}
}  // namespace

void Stats::load(bool reset) {
  const auto path = app_.rt.storage().path(kStatsFile);
  std::error_code ec;
  const bool existed = path && std::filesystem::exists(*path, ec);
  data = default_stats();
  pf::Sqlite db(app_.rt.log());
  if (!path || !db.open(*path)) {
    if (existed) return replace_unreadable("it does not open");
    debug("cannot create " + std::string(kStatsFile) + ": the record lives in memory only");
    on_disk_ = false;
    return;
  }
  if (existed && !reset) {
    auto row = read_newest(db);
    switch (row.kind) {
      case NewestRow::record:
        data = row.value;
        return;
      case NewestRow::unreadable:
        db.close();
        return replace_unreadable(row.why);
      case NewestRow::old_shape:
        debug("stored record of an older shape: starting again from the defaults");
        break;
      case NewestRow::empty:
        break;
    }
  }
  if (insert_row(db)) return;
  db.close();
  if (existed) return replace_unreadable("no row can be added");
  debug("cannot write " + std::string(kStatsFile) + ": the record lives in memory only");
  on_disk_ = false;
}

void Stats::replace_unreadable(const std::string& why) {
  namespace fs = std::filesystem;
  auto& storage = app_.rt.storage();
  const fs::path path = *storage.path(kStatsFile);
  std::error_code ec;
  fs::path aside = path.string() + ".bad";
  for (int n = 2; fs::exists(aside, ec); ++n) aside = path.string() + ".bad." + std::to_string(n);
  fs::rename(path, aside, ec);
  if (ec) {
    debug(std::string(kStatsFile) + " cannot be read (" + why + ") nor moved aside (" + ec.message() +
          "): the record lives in memory only");
    on_disk_ = false;
    return;
  }
  // A journal left by the unreadable file belongs to it, not to the new one.
  const fs::path journal = path.string() + "-journal";
  if (fs::exists(journal, ec)) fs::rename(journal, aside.string() + "-journal", ec);
  debug(std::string(kStatsFile) + " cannot be read (" + why + "): moved aside to " + aside.filename().string() +
        ", starting from the defaults");
  pf::Sqlite db(app_.rt.log());
  on_disk_ = db.open(path) && insert_row(db);
  if (!on_disk_) debug("cannot write a new " + std::string(kStatsFile) + ": the record lives in memory only");
}

void Stats::save() {
  debug("Saving stats");
  if (!data) return;
  if (!on_disk_) {
    debug("the record lives in memory only: nothing written");
    return;
  }
  pf::Sqlite db(app_.rt.log());
  debug("Open db");
  const auto path = app_.rt.storage().path(kStatsFile);
  debug("Encode data 1");
  const std::string text = data->to_json().dump();
  debug("Encode data 2");
  const std::string value = pf::base64_encode(text);
  debug("query");
  bool ok = path && db.open(*path) && db.run(kUpdate, {value}) && db.changes() > 0;
  // No row to update (or no table any more): the record becomes a new row.
  if (!ok && db.is_open()) ok = insert_row(db);
  db.close();
  debug("close");
  if (!ok) replace_unreadable("the record cannot be written");
  debug("end");
}

}  // namespace duster
