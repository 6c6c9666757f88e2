// Saves that nothing can lose. The storage is made to fail, or the process
// to stop, at its K-th write, sync, rename or unlink, for every K across a
// day's bonus, a sticker purchase and a mini-game's coin; each run is then
// started again on its files, which must hold the state before or after
// every step, never a mix of two and never less.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "core/analytics_standins.h"
#include "core/app.h"
#include "core/scene.h"
#include "core/session.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "game/daily_bonus.h"
#include "game/lib_interface.h"
#include "game/lib_stats.h"
#include "game/shell.h"
#include "platform/data/json.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scenes.h"
#include "platform/storage/storage.h"
#include "platform/time/clock.h"

namespace duster {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kNoon = 1773144000;  // 2026-03-10 12:00 UTC

class BareScene : public GameScene {};

fs::path temp_folder() {
  std::string pattern = (fs::temp_directory_path() / "duster-faults-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
  return pattern;
}

// One start of the game on a documents folder: the runtime, the app with
// its session and progress store, and an interface on a bare scene.
struct Start {
  explicit Start(const fs::path& documents, pf::FaultHook faults = {}) : rt(options(documents)) {
    rt.storage().set_fault_hook(std::move(faults));
    rt.clock().set_epoch_seconds(kNoon);
    app = std::make_unique<App>(rt);
    app->make_utils();
    load_session(*app);
    app->sounds = std::make_shared<Sounds>(*app);
    load_stats(*app);
    rt.scenes().add<BareScene>("town");
    rt.scenes().go_to("town");
    ui = new_interface(*app);
    rt.scenes().current()->view()->insert(ui);
  }
  ~Start() {
    ui.reset();
    app.reset();
  }
  static pf::RuntimeOptions options(const fs::path& documents) {
    pf::RuntimeOptions o;
    o.documents_dir = documents.string();
    o.capture_log = true;
    return o;
  }
  void advance(double ms) {
    for (double t = 0; t < ms; t += pf::Clock::kFrameMs) rt.step(pf::Clock::kFrameMs);
  }
  void tap(const pf::NodePtr& n) {
    ASSERT_TRUE(n);
    const auto b = n->contentBounds();
    rt.input().touch("began", (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    rt.input().touch("ended", (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
  pf::NodePtr item(Object& o, const char* name) {
    auto it = o.items.find(Key{std::string(name)});
    return it == o.items.end() ? nullptr : it->second;
  }
  // The arrival in the town: the day check, and the day's popup taken.
  void take_daily_bonus() {
    if (!check_daily_bonus(*app)) return;
    auto popup = new_daily_bonus_popup(*ui);
    advance(1000);
    tap(item(*popup, "touch"));
    advance(600);
  }
  // The album's purchase popup for page 1, slot 5 (a sticker of 5 coins),
  // its price row tapped.
  void buy_sticker() {
    auto popup = ui->new_unlock_sticker_popup(1, 5, {});
    advance(1000);
    tap(item(*popup, "touch"));
    advance(800);
  }
  // The coin of a finished mini-game, as its popup pays it.
  void minigame_coin() {
    ui->coin_counter->add_coins(1);
    advance(100);
  }
  void play() {
    take_daily_bonus();
    buy_sticker();
    minigame_coin();
  }
  pf::Runtime rt;
  std::unique_ptr<App> app;
  InterfacePtr ui;
};

// What a start after the run finds, once its own arrival in the town has
// paid a reward still owed: coins and whether the sticker is owned.
struct Found {
  int coins;
  bool owned;
  bool operator<(const Found& o) const { return std::tie(coins, owned) < std::tie(o.coins, o.owned); }
  bool operator==(const Found&) const = default;
  std::string text() const { return std::to_string(coins) + (owned ? " owned" : " not owned"); }
};

Found restart(const fs::path& documents, std::string& trouble) {
  Start s(documents);
  s.take_daily_bonus();
  for (const auto& f : fs::directory_iterator(documents))
    if (f.path().filename().string().find(".bad") != std::string::npos)
      trouble += "moved aside: " + f.path().filename().string() + "; ";
  if (!s.app->stats->on_disk()) trouble += "the progress store is not on disk; ";
  auto session = pf::parse_json(s.rt.storage().read("session.dat").value_or(""));
  if (!session || !session->is_object() || session->value("first_run", pf::Json()) != pf::Json(kNoon))
    trouble += "session.dat lost its record; ";
  return {s.app->stats->data->coins, s.app->stats->data->price(1, 5) == 0};
}

class Faults : public ::testing::Test {
 public:
  Faults() : base(temp_folder()) {
    // A child that played before: a session and a store of 10 coins.
    Start first(base / "template");
    (void)first;
  }
  ~Faults() override {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  // A copy of the state before the run.
  fs::path fresh(const std::string& name) {
    const fs::path p = base / name;
    fs::copy(base / "template", p, fs::copy_options::recursive);
    return p;
  }
  fs::path base;
};

// The states a restart may find: before the bonus it pays the bonus itself,
// so 11 coins without the sticker (before the purchase), 6 with it (before
// the coin) or 7 with it (after everything).
const std::set<Found> kAllowed = {{11, false}, {6, true}, {7, true}};

TEST_F(Faults, EveryStepOfTheStorageFailingOrStoppingLosesNothing) {
  // The run without faults: how many steps it takes, and where it ends.
  int steps = 0;
  {
    const fs::path docs = fresh("count");
    {
      Start s(docs, [&](pf::FileStep, const fs::path&) {
        ++steps;
        return false;
      });
      s.play();
      EXPECT_EQ(s.app->stats->data->coins, 7);
    }
    std::string trouble;
    const Found f = restart(docs, trouble);
    EXPECT_EQ(f.text(), "7 owned");
    EXPECT_EQ(trouble, "");
  }
  ASSERT_GT(steps, 20) << "the bonus, the purchase and the coin each write";

  std::set<Found> seen;
  for (int k = 1; k <= steps; ++k) {
    // The disk refuses the K-th step; the game goes on to the end.
    {
      SCOPED_TRACE("step " + std::to_string(k) + " fails");
      const fs::path docs = fresh("fail" + std::to_string(k));
      {
        int n = 0;
        Start s(docs, [&](pf::FileStep, const fs::path&) { return ++n == k; });
        s.play();
      }
      std::string trouble;
      const Found f = restart(docs, trouble);
      EXPECT_TRUE(kAllowed.count(f)) << f.text();
      EXPECT_EQ(trouble, "");
      seen.insert(f);
    }
    // The process stops dead at the K-th step, before it is done.
    {
      SCOPED_TRACE("stop at step " + std::to_string(k));
      const fs::path docs = fresh("stop" + std::to_string(k));
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        {
          int n = 0;
          Start s(docs, [&](pf::FileStep, const fs::path&) {
            if (++n == k) ::_exit(0);
            return false;
          });
          s.play();
        }
        ::_exit(3);  // never reached the step
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_EQ(WEXITSTATUS(status), 0) << "the run stopped at its step";
      std::string trouble;
      const Found f = restart(docs, trouble);
      EXPECT_TRUE(kAllowed.count(f)) << f.text();
      EXPECT_EQ(trouble, "");
      seen.insert(f);
    }
  }
  EXPECT_EQ(seen, kAllowed) << "every state is reached by some step";
}

}  // namespace
}  // namespace duster
