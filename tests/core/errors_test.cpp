// The error handler and the debug tools: an uncaught error reaches the
// handler, analytics and the on-screen console, and the app goes on.
#include <algorithm>
#include <stdexcept>

#include "core/analytics_standins.h"
#include "core/debug_tools.h"
#include "core_fixture.h"
#include "platform/extensions/extensions.h"
#include "platform/display/display.h"

namespace duster {
namespace {

using pf::Json;

// Throws errors from timers and checks where they end up: in the Firebase calls, on the on-screen
// console or in the platform's log. start() boots for a store with ads and starts Firebase before
// installing the handler, so LogError has a place to arrive. The line "Runtime error: ..." in the
// log is the sign that an error was left to the platform, and its absence shows that the handler
// took it.
class ErrorsTest : public CoreTest {
 protected:
  App& start(bool debug) {
    AppOptions o;
    o.targetPlatform = "play";
    o.debug = debug;
    boot(o);
    app->utils->init_firebase_analytics();
    app->utils->handleErrors();
    return *app;
  }
  // Throws from a timer, as any handler of the game might.
  void throw_in_timer(const std::string& message) {
    // The timer fires during the frames below, and the message is captured by copy for it. The
    // throw therefore comes out of the runtime's own loop and not out of the test.
    rt->timers().after(0, [message] { throw std::runtime_error(message); });
    frames(2);
  }
  std::vector<std::string> console_texts() {
    std::vector<std::string> out;
    for (const auto& l : app->console->lines) out.push_back(l->text());
    return out;
  }
};

TEST_F(ErrorsTest, ReleaseBuildLogsTheErrorAndGoesOn) {
  start(false);
  ASSERT_TRUE(app->console);
  EXPECT_TRUE(app->console->enabled);
  EXPECT_EQ(app->console->font_size, 6);
  int later = 0;
  // Scheduled before the error and due after it, so it runs only if the loop survives the throw.
  rt->timers().after(100, [&] { ++later; });
  throw_in_timer("bad index");
  frames(10);
  EXPECT_EQ(later, 1);  // the app went on
  const pf::ExtensionCall last = rt->extensions().load(kFirebaseAnalytics)->calls().back();
  EXPECT_EQ(last.operation, "LogError");
  const std::string text = last.args[0];
  // Only the start is compared, since the trace after it depends on the build.
  EXPECT_EQ(text.rfind("errorMessage: bad index stackTrace: ", 0), 0u) << text;
  EXPECT_TRUE(console_texts().empty());  // the console is written only in debug builds
  EXPECT_FALSE(rt->log().contains("Runtime error: bad index"));
}

TEST_F(ErrorsTest, DebugBuildShowsTheErrorOnTheConsoleAndHandlesTen) {
  start(true);
  throw_in_timer("boom 1");
  std::vector<std::string> lines = console_texts();
  ASSERT_GE(lines.size(), 4u);
  // The number counts down what is left of ten: 9 after the first error, 0 after the tenth.
  EXPECT_EQ(lines[0], "> -- RUNTIME ERROR ( 9 ) -------------------------------------------");
  EXPECT_EQ(lines[1], "> boom 1");
  EXPECT_EQ(lines.back(), "> ---------------------------------------------------------------");
  EXPECT_EQ(app->console->lines[0]->fill.r, 1.0f);
  EXPECT_EQ(app->console->lines[0]->fill.g, 0.0f);

  // Brings the handled errors to exactly ten, the last that must not reach the platform.
  for (int i = 2; i <= 10; ++i) throw_in_timer("boom " + std::to_string(i));
  EXPECT_FALSE(rt->log().contains("Runtime error: boom 10"));
  throw_in_timer("boom 11");  // the eleventh is left to the platform
  EXPECT_TRUE(rt->log().contains("Runtime error: boom 11"));
  lines = console_texts();
  // The eleventh goes to both places: the platform logs it, and the console still prints it, with
  // the count now at 10 - 11 = -1.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "> -- RUNTIME ERROR ( -1 ) -------------------------------------------"),
            lines.end());
}

TEST_F(ErrorsTest, StoppedHandlerLeavesErrorsToThePlatform) {
  start(false);
  // With true the call removes the handler that start() has just installed.
  app->utils->handleErrors(true);
  throw_in_timer("unhandled");
  EXPECT_TRUE(rt->log().contains("Runtime error: unhandled"));
}

TEST_F(ErrorsTest, FileExistsWithoutANameReachesTheHandler) {
  start(false);
  // The empty name makes fileExists throw. Inside a timer nobody catches that, so it takes the
  // same path as any other error of the game.
  rt->timers().after(0, [this] { app->utils->fileExists(""); });
  frames(2);
  EXPECT_EQ(rt->extensions().load(kFirebaseAnalytics)->calls().back().args[0].get<std::string>().rfind(
                "errorMessage: fileName is missing", 0),
            0u);
}

}  // namespace
}  // namespace duster
