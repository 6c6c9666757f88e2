#pragma once
// `stats`: the progress store. What the player owns survives every restart:
// the coins and the price of every album piece and sticker (0 = owned), kept
// as the newest row of one table in the SQLite file "car_stats.db" of the
// documents folder, each row the Base64 of the record's JSON.
//
// Faults never cost the player progress:
// - Only a damaged file (not a database, corrupt, no table of records, no
//   row that decodes) is moved aside to "car_stats.db.bad" (or ".bad.2",
//   ...) before a fresh file with the defaults takes its place. A file that
//   is busy (a lock held elsewhere, waited for up to a second), read-only,
//   or on a full disk is left as it is: the game plays from memory and says
//   so.
// - A newest row that does not decode is passed over for the newest one
//   that does (and that row is the one saved into); the bad row stays.
// - Values out of range are a debug line and the nearest valid value; a
//   price is never read as "owned" unless it is 0.
// - A save that fails leaves the file as it was; the record stays in memory
//   and the next save writes it whole.
#include <array>
#include <optional>
#include <string>
#include <vector>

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

// The daily bonus as the store keeps it, so that paying the coins and
// marking the day paid are one save: the local date ("%d-%m-%Y") and cycle
// day of the reward the day check found due, and whether it was paid.
struct BonusEntry {
  std::string date;
  int day = 1;
  bool paid = false;
  bool operator==(const BonusEntry&) const = default;
};

// The progress record (`stats.data`).
struct ProgressRecord {
  int coins = 10;
  // albums[p - 1][slot - 1]: price in coins of item `slot` of page `p`.
  std::array<std::array<int, kPageSlots>, kAlbumPages> albums{};
  // Stored as "daily_bonus" beside "albums" and "coins" once a day check
  // found the bonus due.
  std::optional<BonusEntry> daily_bonus;

  // The price of a slot, both 1-based; 0 = owned.
  int& price(int page, int slot) { return albums.at(page - 1).at(slot - 1); }
  int price(int page, int slot) const { return albums.at(page - 1).at(slot - 1); }

  pf::Json to_json() const;
  // The record in `j`, or nothing when `j` has the wrong shape (no numeric
  // `coins`, `albums` not 7 lists of 7 numbers). Values out of range are
  // brought to the nearest valid one, each with a line in `notes`: coins
  // into 0..999999, a negative price to the item's default price (never
  // owned), a fraction to the nearest whole price of at least 1, a price
  // above 999999 to 999999. A "daily_bonus" of the wrong shape is dropped.
  static std::optional<ProgressRecord> from_json(const pf::Json& j, std::vector<std::string>* notes = nullptr);
};

// `default_stats`: 10 coins, every page 7, 7, 7, 7, 5, 5, 5.
ProgressRecord default_stats();

class Stats {
 public:
  // Loads the record at once (`load()`).
  explicit Stats(App& app);

  // The live record; unset until loaded.
  std::optional<ProgressRecord> data;

  // Fills `data` from the newest row that decodes, or (reset, first start,
  // empty table) from the defaults stored as a new row.
  void load(bool reset = false);
  // Writes `data` into its row (a new row when the table has none); nothing
  // while `data` is unset. False when nothing was written (the file stays
  // as it was).
  bool save();
  // A purchase: takes the item's price from the coins and marks it owned, in
  // memory and in one save. False (nothing changes) when the item is owned,
  // out of range or the coins do not reach.
  bool buy(int page, int slot);
  // False while the record lives in memory only (the file could neither be
  // read nor replaced, or is busy); true again after a later load that
  // reaches the file.
  bool on_disk() const { return on_disk_; }

 private:
  void debug(const std::string& text) const;
  // Moves a damaged file aside and starts a fresh one with `data`.
  void replace_damaged(const std::string& why);
  // The record stays in memory; the file is not touched.
  void keep_in_memory(const std::string& why);
  // Creates the table when missing and inserts `data` as a new row.
  bool insert_row(pf::Sqlite& db);
  App& app_;
  bool on_disk_ = true;
  int64_t row_ = 0;  // the row `data` came from and is saved into; 0: the newest
};

}  // namespace duster
