#pragma once
// The game binary's command line and its scripted actions.
//
//   --store NAME        target store: play, amazon, itunes, windows, solvaranto
//   --device PROFILE    device profile (android-phone, iphone, ...)
//   --documents DIR     documents folder
//   --headless          no window
//   --run-for MS        quit cleanly after MS ms of game time
//   --screenshot MS:FILE  a PNG of the screen at MS ms (repeatable)
//   --script FILE       one action a line, in content points:
//                         MS tap X Y | MS drag X1 Y1 X2 Y2 DURATION |
//                         MS key NAME | MS screenshot FILE |
//                         MS dump FILE (the display tree as JSON)
//   --seed N            seed of the random source (else the wall clock)
//   --debug             debug build: print debug lines
//   --setting KEY=VALUE a settings key after the store's values (repeatable)
#include <optional>
#include <string>
#include <vector>

#include "platform/data/json.h"
#include "platform/runtime/runtime.h"

namespace duster {

struct ScriptAction {
  double at_ms = 0;
  std::string kind;  // "tap", "drag", "key", "screenshot", "dump"
  std::vector<double> numbers;
  std::string text;  // key name or file
};

struct CommandLine {
  pf::RuntimeOptions runtime;
  std::string store;
  bool debug = false;
  std::optional<uint64_t> seed;
  double run_for = 0;
  std::vector<ScriptAction> actions;  // screenshots and script lines
  // --setting KEY=VALUE, in order (VALUE as given).
  std::vector<std::pair<std::string, std::string>> settings;
  bool help = false;
};

extern const char* const kUsage;

// The parsed command line, or an error text.
struct ParseResult {
  std::optional<CommandLine> line;
  std::string error;
};
ParseResult parse_command_line(const std::vector<std::string>& args);
// The actions of a script text; an error text names the first bad line.
ParseResult parse_script(const std::string& text, CommandLine base);

// Schedules the actions on the runtime's clock; screenshots that fail are
// counted in `failures`.
// Writes the --setting values into the settings table: JSON where the
// value reads as JSON ("false", "3", "\"x\""), else the text itself.
void apply_settings(const CommandLine& line, pf::Json& settings);

void schedule_actions(pf::Runtime& rt, const std::vector<ScriptAction>& actions, int& failures);

}  // namespace duster
