#pragma once
// `stats`: the progress store. What the player owns survives every restart:
// the coins and the price of every album piece and sticker (0 = owned), kept
// as the newest row of one table in the SQLite file "car_stats.db" of the
// documents folder, each row the Base64 of the record's JSON.
//
// Faults never cost the player a file: a file that cannot be opened or read
// (not a database, no table, a row that does not decode, a record of the
// wrong shape) is moved aside to "car_stats.db.bad" (or ".bad.2", ...)
// before a fresh file with the defaults takes its place. When even that
// fails the record lives in memory only and saving writes nothing.
#include <array>
#include <optional>
#include <string>

#include "platform/runtime/event_bus.h"

namespace pf {
class Sqlite;
}

namespace duster {

class App;

inline constexpr const char* kStatsFile = "car_stats.db";
inline constexpr int kAlbumPages = 7;
inline constexpr int kPageSlots = 7;
inline constexpr int kMaxCoins = 999999;

// The progress record (`stats.data`).
struct ProgressRecord {
  int coins = 10;
  // albums[p - 1][slot - 1]: price in coins of item `slot` of page `p`.
  std::array<std::array<int, kPageSlots>, kAlbumPages> albums{};

  // The price of a slot, both 1-based; 0 = owned.
  int& price(int page, int slot) { return albums.at(page - 1).at(slot - 1); }
  int price(int page, int slot) const { return albums.at(page - 1).at(slot - 1); }

  pf::Json to_json() const;
  // The record in `j`, or nothing when `j` has the wrong shape (no numeric
  // `coins`, `albums` not 7 lists of 7 numbers). Coins are held in 0..999999
  // and prices at 0 or above.
  static std::optional<ProgressRecord> from_json(const pf::Json& j);
};

// `default_stats`: 10 coins, every page 7, 7, 7, 7, 5, 5, 5.
ProgressRecord default_stats();

class Stats {
 public:
  // Loads the record at once (`load()`).
  explicit Stats(App& app);

  // The live record; unset until loaded.
  std::optional<ProgressRecord> data;

  // Fills `data` from the newest row, or (reset, first start, empty table)
  // from the defaults stored as a new row.
  void load(bool reset = false);
  // Writes `data` into the newest row (a new row when the table has none);
  // nothing while `data` is unset.
  void save();
  // False once the file could neither be read nor moved aside: the record
  // then lives in memory only.
  bool on_disk() const { return on_disk_; }

 private:
  void debug(const std::string& text) const;
  // Moves an unreadable file aside and starts a fresh one with `data`.
  void replace_unreadable(const std::string& why);
  // Creates the table when missing and inserts `data` as a new row.
  bool insert_row(pf::Sqlite& db);
  App& app_;
  bool on_disk_ = true;
};

}  // namespace duster
