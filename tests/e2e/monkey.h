#pragma once
// A child at the keyboard: the whole game started as the binary starts it,
// then random taps, drags, back presses and suspends drawn from one seed,
// with the checks that must hold after every action. When the child quits
// the game, it starts again on the documents it left, up to a day and a
// half later. The seed also picks the device and the window's shape. Each action is kept in
// a short trail so that a failure names the seed and what led to it; with
// MONKEY_TRACE set in the environment every action and debug line is
// printed as it happens (for faults that end the process).
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/startup.h"
#include "platform/core/random.h"
#include "tests/shell3/room_fixture.h"
#include "tests/support/harness.h"

namespace duster::test {

class Monkey {
 public:
  // With `base_rooms`, every room of the town is a small room on the room
  // base (tools, erasers, a puzzle, the win) in place of its stand-in.
  explicit Monkey(uint64_t seed, bool base_rooms = false);
  ~Monkey();

  // Plays random actions for `ms` of virtual time or until a check fails;
  // answers the first failure (seed and trail included), or "".
  std::string play(double ms);
  // Stops the game as the binary does at exit and starts it again on a copy
  // of its documents folder; answers what did not come back (the session,
  // the coins), or "".
  std::string restart();

  // Single actions, for focused reproductions.
  void tap(double x, double y);
  void drag(const std::vector<pf::Point>& path, double duration_ms);
  void back();
  // A finger put down at `from`, held for `frames` while `during` happens
  // ("back", "suspend" or nothing), then moved to `to` and lifted.
  void hold(pf::Point from, pf::Point to, int frames, const std::string& during);
  void suspend_resume(double away_ms);
  void wait(int frames);
  // What breaks the rules now, or "".
  std::string fault();

  pf::test::Harness& h() { return *harness_; }
  std::unique_ptr<App> app;
  std::unique_ptr<Startup> startup;
  // The scenes visited, in order of first visit.
  std::vector<std::string> visited;

 private:
  void start();
  void random_action();
  void note(const std::string& action);
  std::string report(const std::string& what) const;
  pf::Point random_point();

  uint64_t seed_;
  bool base_rooms_;
  FixtureCounts counts_;
  std::unique_ptr<pf::test::Harness> harness_;
  pf::Random rnd_;
  std::deque<std::string> trail_;
  // The scene being changed to, and since when.
  std::string changing_to_;
  double changing_since_ = 0;
  // Since when the scene's interface blocks touches (now when it does not).
  double blocked_since_ = 0;
  bool trace_ = false;
};

}  // namespace duster::test
