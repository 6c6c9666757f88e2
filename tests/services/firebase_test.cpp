// The remote-config wrappers of the analytics extension: answers without
// the extension, and the fetch with its time-out.
#include "services/firebase/lib_firebase.h"

#include "core/analytics_standins.h"
#include "platform/extensions/extensions.h"
#include "tests/services/services_fixture.h"

namespace duster::test {
namespace {

struct Answer {
  Json result;
  std::string detail;
};

// The extension is added while the fixture is built, before a test makes its LibFirebase. record()
// appends to answers, so a callback that runs twice shows up as an extra entry.
struct FirebaseTest : AppFixture, ::testing::Test {
  std::shared_ptr<pf::StubExtension> ext = h.rt().extensions().add(kFirebaseAnalytics);
  std::vector<Answer> answers;
  LibFirebase::Callback record() {
    return [this](const Json& r, const std::string& d) { answers.push_back({r, d}); };
  }
};

TEST_F(FirebaseTest, TheFetchWaitsTenSecondsByDefaultAndAnswersOnce) {
  // The reply comes after 12 s, past the default limit of 10 s. The checks stand at 9.95 s (no
  // answer yet), 10.01 s (timed out) and 13.01 s, when the late reply has arrived and been
  // dropped.
  ext->reply("fetch_remote_config", "late", 12000);
  LibFirebase fb(*app);
  fb.fetch_remote_config_with_timeout(record());
  h.advance(9950);
  EXPECT_TRUE(answers.empty());
  h.advance(60);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].result, "failed");
  EXPECT_EQ(answers[0].detail, "fetch timeout");
  h.advance(3000);  // the late answer is dropped
  EXPECT_EQ(answers.size(), 1u);
  EXPECT_TRUE(h.logged("fetch_remote_config_with_timeout: already completed"));
}

TEST_F(FirebaseTest, AnAnswerInTimeWinsAndTheSettingSetsTheTimeOut) {
  ext->reply("fetch_remote_config", Json{{"status", "ok"}}, 2500);
  app->tovira_settings["firebase_remote_config_timeout"] = 2;
  LibFirebase fb(*app);
  fb.fetch_remote_config_with_timeout(record());
  // 2.1 s lies between the 2 s limit from the setting and the reply at 2.5 s, so this first fetch
  // times out.
  h.advance(2100);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].detail, "fetch timeout");

  // An argument beats the setting; an answer during the call also counts.
  ext->clear("fetch_remote_config").reply("fetch_remote_config", "done");
  fb.fetch_remote_config_with_timeout(record(), 5);
  // Runs past the 5 s limit of the second fetch and the late reply of the first. Neither may add a
  // third answer.
  h.advance(6000);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].result, "done");
  EXPECT_EQ(answers[1].detail, "");
}

TEST_F(FirebaseTest, PassThroughsAndMissingOperations) {
  ext->reply("remote_config_fetch_only", "fetched").offer("get_remote_config_value", 42).offer("init_remote_config");
  LibFirebase fb(*app);
  EXPECT_TRUE(fb.initialised);
  fb.remote_config_fetch_only(record());
  fb.activate_last_fetched(record());  // not offered: "failed"
  EXPECT_EQ(fb.get_remote_config_value("k", "number"), 42);
  // The arguments reach the extension in order, as a plain array.
  EXPECT_EQ(ext->calls_of("get_remote_config_value").at(0).args, Json({"k", "number"}));
  fb.init_remote_config({{"a", 1}});
  EXPECT_EQ(ext->calls_of("init_remote_config").size(), 1u);
  // This operation was not offered and takes no callback, so the log line is its one visible
  // result and answers stays at two.
  fb.get_firebase_installation_id();
  EXPECT_TRUE(h.logged("firebase not initialised or function does not exist"));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].result, "fetched");
  EXPECT_EQ(answers[1].result, "failed");
}


TEST(FirebaseWithoutExtension, EveryFetchFailsAtOnceInTheSimulator) {
  AppFixture f(on_device("simulator"));
  LibFirebase fb(*f.app);
  EXPECT_FALSE(fb.has_extension());
  std::vector<std::string> got;
  auto cb = [&](const Json& r, const std::string&) { got.push_back(r); };
  fb.fetch_remote_config(cb);
  fb.fetch_remote_config_with_timeout(cb, 1);
  fb.remote_config_fetch_only(cb);
  fb.activate_last_fetched(cb);
  // The four failures are there before the clock moves, so the callbacks ran inside the calls.
  EXPECT_EQ(got, std::vector<std::string>(4, "failed"));
  EXPECT_TRUE(fb.get_remote_config_value("k").is_null());
  fb.set_remote_config_defaults({{"k", 1}});
  // Goes past the 1 s limit given above, to show that no time-out fires for a fetch that has
  // already failed.
  f.h.advance(2000);
  EXPECT_EQ(got.size(), 4u);
}

}  // namespace
}  // namespace duster::test
