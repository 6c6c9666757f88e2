/*
 * Keeps the rate dialog's choice and date in a storage file with a copy in memory. Every read goes
 * through load, which takes the file when it holds a table and the copy otherwise. Writes set the
 * copy before saving, so it is already in place if the save fails.
 */
#include "core/database.h"

#include "core/app.h"
#include "platform/runtime/runtime.h"

namespace duster {

using pf::Json;

bool Database::create() {
  if (app_.rt.storage().exists(kRateDialogFile)) return true;
  memory_ = {{"rate_dialog_first_show_date", app_.rt.clock().epoch_seconds()}, {"rate_dialog_choice", 1}};
  if (load_save_.Save(memory_, kRateDialogFile)) return true;
  app_.log("DATABASE", std::string("could not create ") + kRateDialogFile + ", keeping the defaults in memory");
  return false;
}

Json Database::load() {
  if (app_.rt.storage().exists(kRateDialogFile)) {
    Json t = load_save_.Load(kRateDialogFile);
    // A file that does not load as an object falls through to the memory copy.
    if (t.is_object()) return memory_ = t;
  }
  return memory_.is_object() ? memory_ : Json::object();
}

bool Database::setRateDialog(double choice, double date) {
  // Starting from the loaded table keeps any other keys it holds.
  Json t = load();
  t["rate_dialog_choice"] = choice;
  t["rate_dialog_first_show_date"] = date;
  memory_ = t;
  if (load_save_.Save(t, kRateDialogFile)) return true;
  app_.log("DATABASE", std::string("could not write ") + kRateDialogFile);
  return false;
}

RateDialogState Database::getRateDialog() {
  Json t = load();
  RateDialogState s;
  // A missing or non-numeric key leaves its field unset.
  if (auto it = t.find("rate_dialog_choice"); it != t.end() && it->is_number()) s.choice = it->get<double>();
  if (auto it = t.find("rate_dialog_first_show_date"); it != t.end() && it->is_number())
    s.date = it->get<double>();
  return s;
}

}  // namespace duster
