// The game binary: reads the command line, makes the runtime and the app,
// runs start-up and then the frames until the player quits (or --run-for
// ends the run).
#include <cstdio>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/cli.h"
#include "core/startup.h"
#include "app/wiring.h"
#include "platform/runtime/runtime.h"

int main(int argc, char** argv) {
  const auto parsed = duster::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.line) {
    std::fprintf(stderr, "%s\n%s", parsed.error.c_str(), duster::kUsage);
    return 2;
  }
  const auto& cl = *parsed.line;
  if (cl.help) {
    std::fputs(duster::kUsage, stdout);
    return 0;
  }
  pf::Runtime rt(cl.runtime);
  int failures = 0;
  int code = 0;
  {
    duster::App app(rt, {.targetPlatform = cl.store, .debug = cl.debug, .keep_all_analytics = cl.debug});
    duster::apply_settings(cl, app.tovira_settings);
    duster::Startup startup(app, duster::game_startup_hooks(), {.seed_from_clock = !cl.seed});
    duster::schedule_actions(rt, cl.actions, failures);
    startup.launch();
    code = rt.run(cl.run_for);
  }
  return failures ? 1 : code;
}
