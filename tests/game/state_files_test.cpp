// The small state files of the documents folder after damage: a file that
// cannot be read is kept aside and said so, never overwritten, and no
// stored text, however deeply nested, stops the game from starting.
#include <filesystem>

#include "core/database.h"
#include "platform/native/native.h"
#include "shell_fixture.h"

namespace duster {
namespace {

namespace fs = std::filesystem;
using pf::Json;

// Each test plants a damaged file through the run-time's storage, makes the game read it by a
// boot, a query or a new service object, then checks three things: the value now in use, the text
// kept under a ".bad" name, and the log line. The log is cleared between planting and reading, so
// a matching line comes from that round. Brackets are balanced, nested(3) being "[[[]]]", so depth
// is the only thing wrong with such text.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

class StateFilesTest : public ShellTest {
 public:
  // A failed ASSERT leaves only this helper; the calling test runs on.
  void write(const std::string& name, const std::string& text) { ASSERT_TRUE(rt->storage().write(name, text)); }
  // The "<missing>" text tells an absent file from an empty one, which reads as "".
  std::string read(const std::string& name) { return rt->storage().read(name).value_or("<missing>"); }
};

TEST_F(StateFilesTest, ADamagedSessionIsMovedAsideAndANewOneBegins) {
  const std::string deep = "{\"music\": false, \"x\": " + nested(100000) + "}";
  // Too deep, cut off in mid-word, and well-formed JSON that is a list instead of an object.
  for (const std::string& text : {deep, std::string("{\"music\": fal"), std::string("[1, 2]")}) {
    SCOPED_TRACE(text.substr(0, 20));
    // An earlier round's session.dat.bad would push this round's copy to session.dat.bad.2.
    fs::remove_all(h.documents());
    fs::create_directories(h.documents());
    write("session.dat", text);
    h.clear_log();
    boot();
    EXPECT_EQ(app->session["music"], true);
    EXPECT_TRUE(app->session.contains("first_run"));
    EXPECT_EQ(read("session.dat.bad"), text) << "kept byte for byte";
    EXPECT_TRUE(h.logged("session.dat cannot be read ("));
    EXPECT_TRUE(h.logged("moved aside to session.dat.bad, starting from a new session"));
  }
  // A second damaged file keeps the first one aside.
  write("session.dat", "garbage");
  boot();
  // "[1, 2]" is the loop's last text; the folder was not emptied after it.
  EXPECT_EQ(read("session.dat.bad"), "[1, 2]");
  EXPECT_EQ(read("session.dat.bad.2"), "garbage");
}

TEST_F(StateFilesTest, DeepJsonInTheSessionIsNamedAsTooDeep) {
  write("session.dat", nested(100000));
  boot();
  EXPECT_TRUE(h.logged("session.dat cannot be read (nested deeper than 64 levels)"));
  EXPECT_TRUE(app->session.is_object());
}

TEST_F(StateFilesTest, GarbageInTheRateStoreIsMovedAsideAndTheStoreStartsAgain) {
  boot();
  auto& db = app->utils->database();
  // Control bytes, a whole entry followed by a cut one, and "=" where the separator is "<=>".
  for (const std::string& text : {std::string("\x01\x02 binary"), std::string("rate_dialog_choice<=>2~rate_dia"),
                                  std::string("rate_dialog_choice=2~")}) {
    SCOPED_TRACE(text);
    fs::remove(h.documents() / "options.data.bad");
    write("options.data", text);
    h.clear_log();
    // The second text holds a complete choice of 2 before the cut, so a 2 here would mean a
    // partial read.
    EXPECT_NE(db.getRateDialog().choice, 2.0) << "nothing of a damaged file is half read";
    EXPECT_EQ(read("options.data.bad"), text);
    EXPECT_TRUE(h.logged("options.data cannot be read (not key-value entries): moved aside to options.data.bad"));
    // A fixed clock lets the stored date be compared exactly.
    rt->clock().set_epoch_seconds(1'800'000'000);
    EXPECT_TRUE(db.create());  // the next consultation starts the store afresh
    EXPECT_EQ(db.getRateDialog().choice, 1.0);
    EXPECT_EQ(db.getRateDialog().date, 1'800'000'000.0);
  }
  // Sound files, and an empty one, are read as they are.
  write("options.data", "rate_dialog_choice<=>2~rate_dialog_first_show_date<=>5~");
  // No boot in between: the query itself picks up the new file contents.
  EXPECT_EQ(db.getRateDialog().choice, 2.0);
  write("options.data", "");
  EXPECT_FALSE(db.getRateDialog().choice);
  EXPECT_EQ(read("options.data"), "");
}

TEST_F(StateFilesTest, ADamagedNotificationStoreIsMovedAside) {
  boot();
  for (const std::string& text : {"{\"scheduled\": " + nested(100000) + "}", std::string("{\"scheduled\": 7")}) {
    SCOPED_TRACE(text.substr(0, 20));
    fs::remove(h.documents() / "local_notifications.json.bad");
    write("local_notifications.json", text);
    h.clear_log();
    // A separate object over the same storage, so the planted file is read without another boot.
    pf::Native native({}, rt->log(), rt->clock(), rt->timers(), rt->bus(), rt->storage(), [] {});
    EXPECT_TRUE(native.scheduled_notifications().empty());
    EXPECT_EQ(read("local_notifications.json.bad"), text);
    EXPECT_TRUE(h.logged("moved aside to local_notifications.json.bad, starting from no scheduled notifications"));
    // Numbering starts at 1 in both rounds, so nothing carries over from the damaged file.
    EXPECT_EQ(native.schedule_notification(5, {}), 1);
  }
}

}  // namespace
}  // namespace duster
