#pragma once
// The rate-dialog state in "options.data" (key-value text format): when the
// dialog was last offered or answered, and the player's choice.
#include <optional>

#include "core/load_save.h"

namespace duster {

class App;

inline constexpr const char* kRateDialogFile = "options.data";

struct RateDialogState {
  std::optional<double> choice;  // 1 = offer again, 2 = rated: never again
  std::optional<double> date;    // epoch seconds
};

class Database {
 public:
  explicit Database(App& app) : app_(app), load_save_(app) {}
  // Makes "options.data" with choice 1 and the current time when it is
  // missing; an existing file is left alone. False when the file could not
  // be made: the defaults are then kept in memory and read from there.
  bool create();
  // Stores choice and date; false when the file could not be written (the
  // values are kept in memory all the same).
  bool setRateDialog(double choice, double date);
  // The stored choice and date; unset values when neither the file nor the
  // memory copy holds them.
  RateDialogState getRateDialog();

 private:
  // The file's table, else the memory copy, else an empty table.
  pf::Json load();
  App& app_;
  LoadSave load_save_;
  pf::Json memory_;  // what was last written or read
};

}  // namespace duster
