/*
 * Checks file storage on real temporary folders: where the documents folder lies, how names are
 * vetted, and what is left on disk after success, failure or an interruption. The fixture gives
 * each test its own documents and resource folders with a captured log. Writes are expected to be
 * all or nothing, so a reader sees either the old content or the new. Several tests go round the
 * storage object with plain streams, to plant files it did not make itself or would refuse to
 * name.
 */
#include "platform/storage/storage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/core/log.h"
#include "tests/storage/temp_dir.h"

namespace pf {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may not survive the setenv that
    // follows.
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value removes the variable for the scope, which is how a test hides one that the
    // machine has set.
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // A variable that was absent before is removed again, not left behind with some value.
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

struct StorageTest : ::testing::Test {
  StorageTest() { log.set_capture(true); }
  test::TempDir tmp;
  Log log;
  // Built after the folder and the log it uses, and so destroyed before them.
  Storage storage{(tmp.path() / "docs").string(), (tmp.path() / "res").string(), log};
};

TEST(StorageFolders, DocumentsFolderFollowsXdgThenHome) {
  test::TempDir tmp;
  Log log;
  {
    ScopedEnv xdg("XDG_DATA_HOME", (tmp.path() / "xdg").c_str());
    Storage s("", "", log);
    EXPECT_EQ(s.documents_dir(), tmp.path() / "xdg" / "dusterlings");
    EXPECT_TRUE(fs::is_directory(s.documents_dir()));
  }
  {
    // XDG_DATA_HOME wins when set, so it has to be absent before HOME can decide the folder.
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", tmp.str().c_str());
    Storage s("", "", log);
    EXPECT_EQ(s.documents_dir(), tmp.path() / ".local" / "share" / "dusterlings");
    EXPECT_TRUE(fs::is_directory(s.documents_dir()));
  }
}

TEST_F(StorageTest, ChosenDocumentsFolderIsCreatedAndResourceFolderKept) {
  EXPECT_TRUE(fs::is_directory(tmp.path() / "docs"));
  EXPECT_EQ(storage.resource_dir(), tmp.path() / "res");
  fs::create_directories(tmp.path() / "res" / "images");
  { std::ofstream(tmp.path() / "res" / "images" / "a.json") << "[1]"; }
  EXPECT_EQ(storage.read("images/a.json", Folder::resources), "[1]");
  EXPECT_TRUE(storage.exists("images/a.json", Folder::resources));
  // Without a folder argument the lookup goes to the documents, where this name does not exist.
  EXPECT_FALSE(storage.exists("images/a.json"));
}

TEST_F(StorageTest, WholeFileRoundTripKeepsEveryByte) {
  std::string bytes;
  // All 256 byte values, including zero and both line-end characters, so any text conversion or
  // cut at a zero would show.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  ASSERT_TRUE(storage.write("blob.bin", bytes));
  EXPECT_EQ(storage.read("blob.bin"), bytes);
  // A shorter text over a longer file must leave no tail of the 256 old bytes.
  ASSERT_TRUE(storage.write("blob.bin", "short"));
  EXPECT_EQ(storage.read("blob.bin"), "short");
  ASSERT_TRUE(storage.write("empty", ""));
  EXPECT_EQ(storage.read("empty"), "");
  // A missing file reads as nullopt, which callers can tell from a file that exists without
  // content.
  EXPECT_EQ(storage.read("missing"), std::nullopt);
  EXPECT_TRUE(log.contains("no file"));
}

TEST_F(StorageTest, SubfoldersAreMadeOnlyWhenAsked) {
  EXPECT_FALSE(storage.write("xpcache/t.json", "{}"));
  // The refused write must not have made the folder on its way to failing.
  EXPECT_FALSE(storage.folder_exists("xpcache"));
  EXPECT_TRUE(storage.write("xpcache/t.json", "{}", true));
  EXPECT_EQ(storage.read("xpcache/t.json"), "{}");
  EXPECT_TRUE(storage.make_folder("a/b"));
  EXPECT_TRUE(storage.folder_exists("a/b"));
  // Making a folder that is already there counts as success.
  EXPECT_TRUE(storage.make_folder("a/b"));
}

// A write that fails half-way (the disk refuses more bytes) must leave the
// old file as it was and no temporary file behind.
TEST_F(StorageTest, FailedWriteKeepsTheOldFileWhole) {
  ASSERT_TRUE(storage.write("session.dat", "{\"music\":true}"));
  // By default this signal ends the process when a file passes the size limit; ignored, the write
  // call returns an error instead.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered, since a process without privileges could not raise a hard
  // limit again. The 100000 bytes below pass 4096, so the write breaks off part way.
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // The result is kept and checked later, once the limit and the signal are restored, so that a
  // failed check cannot leave the whole test process under them.
  const bool written = storage.write("session.dat", std::string(100000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);

  EXPECT_FALSE(written);
  EXPECT_EQ(storage.read("session.dat"), "{\"music\":true}");
  EXPECT_EQ(storage.list(), std::vector<std::string>{"session.dat"});
  EXPECT_TRUE(log.contains("write failed"));
}

TEST_F(StorageTest, WritingOverAFolderFailsAndKeepsIt) {
  ASSERT_TRUE(storage.make_folder("x"));
  EXPECT_FALSE(storage.write("x", "data"));
  EXPECT_TRUE(storage.folder_exists("x"));
}

TEST_F(StorageTest, PendingFileAppearsOnlyOnCommit) {
  ASSERT_TRUE(storage.write("dl.png", "old"));
  {
    // The new bytes stay apart from the real file until commit(), so readers go on seeing the old
    // content while the object is open.
    auto f = storage.begin_write("dl.png");
    ASSERT_TRUE(f);
    f->write("new ");
    f->write("bytes");
    EXPECT_EQ(storage.read("dl.png"), "old");
  }  // dropped: discarded
  EXPECT_EQ(storage.read("dl.png"), "old");
  EXPECT_EQ(storage.list().size(), 1u);
  auto f = storage.begin_write("dl.png");
  ASSERT_TRUE(f);
  f->write("new");
  EXPECT_TRUE(f->commit());
  EXPECT_EQ(storage.read("dl.png"), "new");
  // A pending file can be committed once; the second call reports failure.
  EXPECT_FALSE(f->commit());
}

TEST_F(StorageTest, NamesThatCouldEscapeAreRefused) {
  ASSERT_TRUE(storage.write("inside", "x"));
  { std::ofstream(tmp.path() / "outside") << "secret"; }
  // The rule looks at each path component and not at where the path ends up: "a/.." is refused
  // although it resolves to the documents folder itself. The last name carries its length of 8 so
  // that the zero byte stays inside; C file calls would cut it to "inside", a file that exists.
  for (std::string bad : {std::string(""), std::string("/etc/passwd"), std::string("../outside"),
                          std::string("a/../../outside"), std::string("a/.."), std::string(".."),
                          std::string("inside\0x", 8)}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(is_safe_name(bad));
    EXPECT_EQ(storage.path(bad), std::nullopt);
    EXPECT_EQ(storage.read(bad), std::nullopt);
    EXPECT_EQ(storage.read(bad, Folder::resources), std::nullopt);
    EXPECT_FALSE(storage.exists(bad));
    EXPECT_FALSE(storage.write(bad, "overwritten"));
    EXPECT_FALSE(storage.append(bad, "overwritten"));
    EXPECT_FALSE(storage.remove(bad));
    EXPECT_FALSE(storage.make_folder(bad));
  }
  // None of the refused writes, appends or removals reached the real file.
  EXPECT_EQ(storage.read("inside"), "x");
  EXPECT_TRUE(log.contains("refused file name"));
  // Two dots are refused only as a whole component, so "..a" and "a..b" pass.
  for (const char* good : {"a.txt", "xpcache/a.png", "..a", "a..b", "./a", "a/"}) EXPECT_TRUE(is_safe_name(good)) << good;
}

TEST_F(StorageTest, ExistsRemoveListAndAppend) {
  ASSERT_TRUE(storage.write("b.json", "{}"));
  ASSERT_TRUE(storage.write("a.json", "{}"));
  ASSERT_TRUE(storage.make_folder("xpcache"));
  // The list is sorted by name whatever the order of creation, and a folder is marked by its
  // trailing slash.
  EXPECT_EQ(storage.list(), (std::vector<std::string>{"a.json", "b.json", "xpcache/"}));
  EXPECT_TRUE(storage.list("nowhere").empty());
  EXPECT_TRUE(storage.exists("a.json"));
  // exists() answers for files only; folders have folder_exists().
  EXPECT_FALSE(storage.exists("xpcache"));
  EXPECT_TRUE(storage.remove("a.json"));
  EXPECT_FALSE(storage.exists("a.json"));
  // Removing what is already gone succeeds, so callers need not check first.
  EXPECT_TRUE(storage.remove("a.json"));

  EXPECT_TRUE(storage.append("analytics.log", "one\n"));
  EXPECT_TRUE(storage.append("analytics.log", "two\n"));
  EXPECT_EQ(storage.read("analytics.log"), "one\ntwo\n");
}

}  // namespace
}  // namespace pf

namespace pf {
namespace {

// The rule for state files that cannot be read: moved aside under a name
// that keeps the earlier ones, with what belongs to them, and said so.
TEST_F(StorageTest, UnreadableFilesAreMovedAsideKeepingEarlierOnes) {
  EXPECT_EQ(storage.move_aside("session.dat", "not JSON", "a new session"), std::nullopt) << "no file, nothing to do";
  // The first file takes .bad, and later ones count from 2 because that name is taken: .bad,
  // .bad.2, .bad.3.
  for (const char* text : {"first", "second", "third"}) {
    ASSERT_TRUE(storage.write("session.dat", text));
    storage.move_aside("session.dat", "not JSON", "a new session");
  }
  EXPECT_FALSE(storage.exists("session.dat"));
  EXPECT_EQ(storage.read("session.dat.bad"), "first");
  EXPECT_EQ(storage.read("session.dat.bad.2"), "second");
  EXPECT_EQ(storage.read("session.dat.bad.3"), "third");
  EXPECT_TRUE(log.contains("session.dat cannot be read (not JSON): moved aside to session.dat.bad.3, "
                           "starting from a new session"));

  // A database goes with its journal; a missing companion is no trouble.
  ASSERT_TRUE(storage.write("car_stats.db", "db"));
  ASSERT_TRUE(storage.write("car_stats.db-journal", "journal"));
  // The suffix follows the new name, giving car_stats.db.bad-journal. SQLite finds a journal by
  // the database's name plus -journal, so the moved pair still belongs together.
  EXPECT_EQ(storage.move_aside("car_stats.db", "not a database", "the defaults", {"-journal", "-wal"}),
            "car_stats.db.bad");
  EXPECT_EQ(storage.read("car_stats.db.bad-journal"), "journal");
  EXPECT_FALSE(storage.exists("car_stats.db-journal"));
  EXPECT_EQ(storage.move_aside("xpcache/a.json", "x", "y"), std::nullopt);
  ASSERT_TRUE(storage.write("xpcache/a.json", "a", true));
  // The moved file stays in its own subfolder.
  EXPECT_EQ(storage.move_aside("xpcache/a.json", "x", "y"), "xpcache/a.json.bad");
  EXPECT_EQ(storage.move_aside("../escape", "x", "y"), std::nullopt);
}

// A kill between making a temporary file and renaming it leaves one behind,
// and one during a download its staging file; the next start clears exactly
// those, in subfolders (the caches) too.
TEST_F(StorageTest, StaleTemporaryAndStagingFilesAreRemovedAtStart) {
  ASSERT_TRUE(storage.write("session.dat", "{}"));
  ASSERT_TRUE(storage.write("xpcache/keep.png", "png", true));
  ASSERT_TRUE(storage.make_folder("more_games/icons"));
  const fs::path docs = storage.documents_dir();
  // Two patterns count as leftovers: a leading dot with .tmp and six letters or digits at the end,
  // and a name ending in .download.
  const char* stale[] = {".session.dat.tmpAb12Cd", "xpcache/.keep.png.tmpZZ9999", "icon.png.download",
                         "xpcache/a-hd.png.download", "more_games/icons/b.png.download"};
  for (const char* name : stale) std::ofstream(docs / name) << "half";
  // Each of these misses a pattern by one detail: no leading dot, four characters in place of six,
  // a hyphen among the six, or no name before .download.
  const char* kept[] = {".hidden", "x.tmpAb12Cd", ".session.dat.tmpAb12", ".session.dat.tmp-b12Cd", "notes.tmp",
                        ".download", "a.downloads", "a.download.png", "download", "xpcache/a.download.json"};
  for (const char* name : kept) std::ofstream(docs / name) << "mine";
  // Folders whose names fit the patterns must stay, since only files are cleared.
  fs::create_directory(docs / ".folder.tmpAb12Cd");
  fs::create_directory(docs / "folder.download");

  Log log2;
  log2.set_capture(true);
  // Building a second storage over the same folder plays the next start; the clearing happens in
  // the constructor. Its separate log holds only what this start reports.
  Storage again(docs.string(), (tmp.path() / "res").string(), log2);
  for (const char* name : stale) EXPECT_FALSE(fs::exists(docs / name)) << name;
  EXPECT_TRUE(log2.contains("removed a temporary file an interrupted write left: " + (docs / stale[0]).string()));
  EXPECT_TRUE(log2.contains("removed a download's staging file an interrupted download left: " +
                            (docs / stale[3]).string()));
  for (const char* name : kept) EXPECT_TRUE(fs::exists(docs / name)) << name;
  EXPECT_TRUE(fs::is_directory(docs / ".folder.tmpAb12Cd"));
  EXPECT_TRUE(fs::is_directory(docs / "folder.download"));
  EXPECT_EQ(again.read("session.dat"), "{}");
  EXPECT_EQ(again.read("xpcache/keep.png"), "png");
}

}  // namespace
}  // namespace pf
