// The state files the game reads at start, each written as the input and
// read the way a start reads it, then used and written again; a file that
// does not read is kept aside with its bytes, never lost.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/wiring.h"
#include "core/database.h"
#include "core/session.h"
#include "core/startup.h"
#include "core/utils.h"
#include "game/daily_bonus.h"
#include "platform/data/json.h"
#include "fuzz/targets.h"
#include "fuzz/world.h"
#include "platform/native/native.h"
#include "platform/time/clock.h"
#include "services/notifications/lib_notification.h"

namespace duster::fuzz {

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// A file that its reader refused is kept aside byte for byte, and one that
// it read is not.
void kept_aside_unless_read(const std::string& name, std::string_view input, bool read) {
  const auto aside = document(name + ".bad");
  if (read && aside) fail(name + " was read but also kept aside");
  if (!read && (!aside || *aside != input)) fail(name + " was refused but not kept aside whole");
}

}  // namespace

// "session.dat": the whole start-up (the session, the languages, the sounds'
// switches, the menu), then the town's daily bonus check, on the next day
// too.
void session_file(std::string_view input) {
  empty_documents();
  put_document("session.dat", input);
  World w("play", false);
  Startup startup(w.app(), game_startup_hooks(), StartupOptions{.seed_from_clock = false});
  startup.launch();
  w.run(1000);
  if (!w.app().session.is_object() || !w.app().session.contains("first_run")) fail("no session after start-up");
  const auto parsed = pf::parse_json(input);
  kept_aside_unless_read("session.dat", input, parsed && parsed->is_object());
  check_daily_bonus(w.app());
  w.rt().clock().set_epoch_seconds(w.rt().clock().epoch_seconds() + 86400);
  check_daily_bonus(w.app());
}

// "options.data": the rate dialog's state, read when the dialog may be
// offered, and written by the player's answer.
void options_file(std::string_view input) {
  empty_documents();
  put_document(kRateDialogFile, input);
  World w;
  w.app().tovira_settings["rateDialog"] = true;
  w.app().utils->showRateDialog = true;
  const bool offered = w.app().utils->rateDialog();
  if (offered) w.rt().native().press_alert_button(2);  // "Remind me later"
  const bool read = well_formed_key_values(input);
  kept_aside_unless_read(kRateDialogFile, input, read);
  Database db(w.app());
  (void)db.getRateDialog();
}

// "local_notifications.json": read by the runtime at start; the series is
// scheduled over it, the stored ones fall due, and the next start reads
// what this one wrote.
void notifications_file(std::string_view input) {
  empty_documents();
  put_document("local_notifications.json", input);
  {
    World w;
    w.app().session["notifications"] = true;
    LibNotification notifications(w.app());
    notifications.init({.register_delay = 0.0, .user_initiated = true});
    w.run(3000);
    w.rt().step(7 * 86400 * 1000.0);  // a week later: the stored ones fall due
    w.run(1000);
    notifications.cancel_notifications();
  }
  World w;
  w.run(1000);
}

}  // namespace duster::fuzz
