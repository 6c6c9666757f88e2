/*
 * Completes the app's table of shell calls: an entry still empty at the time of a call gets its
 * default, one already set is left alone, and the same shared table comes back each time.
 */
#include "game/neighbours.h"

#include "core/app.h"
#include "game/lib_interface.h"

namespace duster {

namespace {
constexpr const char* kTag = "LIB_INTERFACE";
}

ShellNeighbours& neighbours(App& app) {
  if (!app.shell_neighbours) app.shell_neighbours = std::make_shared<ShellNeighbours>();
  auto& n = *app.shell_neighbours;
  if (!n.new_want_to_exit_popup)
    n.new_want_to_exit_popup = [](Interface& i, std::function<void(bool)> answer) {
      i.app.log(kTag, "exit confirmation: not part of this build, staying");
      // The answer arrives before new_want_to_exit_popup returns, so a caller must be ready for it
      // beforehand.
      answer(false);
    };
  if (!n.close_popup) n.close_popup = [](Interface&) {};
  if (!n.check_daily_bonus) n.check_daily_bonus = [](App&) { return false; };
  if (!n.new_daily_bonus_popup) n.new_daily_bonus_popup = [](Interface&) {};
  if (!n.new_crosspromo_button)
    n.new_crosspromo_button = [](App&, double) {
      auto g = std::make_shared<pf::Group>();
      g->isVisible = false;
      return pf::NodePtr(g);
    };
  return n;
}

}  // namespace duster
