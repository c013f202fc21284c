// Safe writing of user files, the settings file, persisting the user data with its guards,
// the revision marker and the merge of synchronisation conflict copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/engine.h"
#include "core/fs_replace.h"
#include "core_test_util.h"

namespace kavri {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::readFile;

// Accepts `room` bytes, then fails like a full disk.
class FullDiskBuf : public std::streambuf {
 public:
  explicit FullDiskBuf(size_t room) : room_(room) {}

 protected:
  // Once the room is used up this returns a count smaller than n, which is how a stream buffer
  // reports failure. With room for 4096 and a write of 100000 it takes 4096, and the ostream's
  // write then sets badbit.
  std::streamsize xsputn(const char*, std::streamsize n) override {
    std::streamsize taken = std::min<std::streamsize>(n, static_cast<std::streamsize>(room_));
    room_ -= static_cast<size_t>(taken);
    return taken;
  }
  // No put area is ever set, so characters written one at a time arrive here. not_eof keeps a
  // successful call from returning the value that means failure.
  int_type overflow(int_type c) override {
    if (room_ == 0) return traits_type::eof();
    --room_;
    return traits_type::not_eof(c);
  }

 private:
  size_t room_;
};

// Stream and buffer live in one object, so an open step can hand both back as a single unique_ptr.
// The base is built before buf exists, so it starts on a null buffer. The later rdbuf call
// attaches buf and also clears the badbit that a null buffer sets.
struct StreamOwningBuf : std::ostream {
  explicit StreamOwningBuf(size_t room) : std::ostream(nullptr), buf(room) { rdbuf(&buf); }
  FullDiskBuf buf;
};

// Swaps an engine's write steps for one scope and restores them afterwards.
class WriteOpsScope {
 public:
  explicit WriteOpsScope(Engine& e) : slot_(EngineTestAccess(e).io.write), saved_(slot_) {}
  ~WriteOpsScope() { slot_ = saved_; }
  FileWriteOps& ops() { return slot_; }

 private:
  // Must stay declared before saved_: members are initialised in declaration order, and saved_
  // copies what slot_ refers to. As a reference it also requires the engine to outlive the scope.
  FileWriteOps& slot_;
  FileWriteOps saved_;
};

// A save broken at each step leaves the previous file as it was.
TEST(SafeWriteTest, EveryInterruptedStepKeepsThePreviousFile) {
  enum class Break { None, Open, Write, FullDisk, Close, Replace };
  struct Case {
    const char* name;
    Break at;
  };
  const Case cases[] = {{"failed open", Break::Open},       {"failed write", Break::Write},
                        {"full disk", Break::FullDisk},     {"failed close", Break::Close},
                        {"failed replace", Break::Replace}, {"success", Break::None}};
  // Far larger than the 4096 bytes the full disk case accepts, so that case must fail part way
  // through the content.
  std::string content(100000, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir.write("user_dict.txt", "old contents\n");
    FileWriteOps real = defaultFileWriteOps();
    FileWriteOps ops = real;
    if (c.at == Break::Open) ops.open = [](const std::string&) { return nullptr; };
    if (c.at == Break::Write)
      ops.open = [](const std::string&) -> std::unique_ptr<std::ostream> {
        auto s = std::make_unique<std::ostringstream>();
        // The open itself succeeds here, but the stream is bad from the start, so the failure has
        // to be noticed from the stream's state after writing.
        s->setstate(std::ios::badbit);
        return s;
      };
    if (c.at == Break::FullDisk)
      ops.open = [](const std::string&) -> std::unique_ptr<std::ostream> {
        return std::make_unique<StreamOwningBuf>(4096);
      };
    if (c.at == Break::Close)
      ops.close = [real](std::ostream& out) {
        // The real close still runs, so the temporary file is complete and released. Just the
        // reported result is bad, which shows that a false from close alone must stop the
        // replacement.
        real.close(out);
        return false;
      };
    // The latest point of failure: the new contents are fully written and closed, yet the target
    // must stay as it was and the finished temporary file must go.
    if (c.at == Break::Replace)
      ops.replace = [](const std::string&, const std::string&) { return false; };

    bool ok = writeFileSafely(path, content, ops);
    EXPECT_EQ(ok, c.at == Break::None);
    EXPECT_EQ(readFile(path), ok ? content : "old contents\n");
    EXPECT_TRUE(test::tempFilesBeside(path).empty()) << "no temporary copy left";
  }
}

// Whatever lies under a temporary name is never written through: each save creates a new
// file of its own, and a leftover of the old fixed name is no concern.
TEST(SafeWriteTest, PlantedLinksAndLeftoversAreNotWrittenThrough) {
  TempDir dir;
  std::string victim = dir.write("victim.txt", "unrelated");
  std::string path = dir.write("settings.ini", "flat_rising=0\nnasal=0\n");
  // A save that opened the fixed name path + ".tmp" would follow this link and overwrite
  // victim.txt.
  fs::create_symlink(victim, path + ".tmp");
  Settings s;
  ASSERT_TRUE(s.save(path));
  EXPECT_EQ(readFile(victim), "unrelated");
  EXPECT_FALSE(fs::is_symlink(path));
  // A default Settings has both switches on, so these ones differ from the zeros written above and
  // prove that the file was replaced.
  EXPECT_EQ(readFile(path), "flat_rising=1\nnasal=1\n");

  // A name already taken is skipped for another: the save never opens an existing file.
  std::string taken = tempPathFor(path);
  EXPECT_TRUE(isTempNameOf(fs::path(taken).filename().string(), "settings.ini"));
  // Two calls for the same path give different names, so two saves of one file do not share a
  // temporary file.
  EXPECT_NE(taken, tempPathFor(path));
  FileWriteOps real = defaultFileWriteOps();
  fs::create_symlink(victim, taken);
  // The link's target exists and could be written, so a null result shows that open refuses a name
  // already in use instead of following it.
  EXPECT_EQ(real.open(taken), nullptr);
  fs::remove(taken);
  // A hard link is an ordinary directory entry for the same data, so a check for symlinks alone
  // would miss it, and truncating it would empty victim.txt.
  fs::create_hard_link(victim, taken);
  EXPECT_EQ(real.open(taken), nullptr);
  EXPECT_EQ(readFile(victim), "unrelated");
}

TEST(SafeWriteTest, RealFullDiskIsDetected) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  std::string path = dir.write("settings.ini", "flat_rising=0\nnasal=0\n");
  FileWriteOps real = defaultFileWriteOps();
  FileWriteOps ops = real;
  // The real stream, writing where every write fails as on a full disk.
  ops.open = [real](const std::string&) { return real.open("/dev/full"); };
  Settings s;
  EXPECT_FALSE(s.save(path, ops));
  EXPECT_EQ(readFile(path), "flat_rising=0\nnasal=0\n");
}

// Temporary files a crash left behind go once they are old; fresh ones (a save running in
// another process) and anything not named like them stay.
TEST(SafeWriteTest, StaleTemporaryFilesAreRemoved) {
  TempDir dir;
  std::string path = dir.write("user_dict.txt", "old");
  // dir.write takes a name inside the directory, hence filename(). Each tempPathFor call gives a
  // new name, so stale and fresh are two files that differ in age.
  std::string stale = dir.write(fs::path(tempPathFor(path)).filename().string(), "a");
  std::string fresh = dir.write(fs::path(tempPathFor(path)).filename().string(), "b");
  // Starts like a temporary name but does not end like one. It is aged below together with stale,
  // so its name alone has to protect it.
  std::string other = dir.write("user_dict.txt.0123456789abcdef.tmp.keep", "c");
  std::string victim = dir.write("victim.txt", "v");
  std::string link = tempPathFor(path);
  fs::create_symlink(victim, link);
  auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(stale, old);
  fs::last_write_time(other, old);
  // The cleanup is part of an ordinary save: no separate call is made for it, and it looks beside
  // the file being written.
  ASSERT_TRUE(writeFileSafely(path, "new"));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(victim), "v");
}

TEST(SafeWriteTest, ReplaceFileOverwritesAnExistingTarget) {
  TempDir dir;
  std::string target = dir.write("a.txt", "old");
  std::string tmp = dir.write("a.txt.tmp", "new");
  // The temporary file is moved, not copied: afterwards its name is gone and the target holds its
  // contents.
  EXPECT_TRUE(replaceFile(tmp, target));
  EXPECT_EQ(readFile(target), "new");
  EXPECT_FALSE(fs::exists(tmp));
  // With no source to move, the call fails and must not have removed the target first.
  EXPECT_FALSE(replaceFile(dir.file("none.tmp"), target));
  EXPECT_EQ(readFile(target), "new");
}

TEST(SafeWriteTest, ReadWholeFileTellsMissingAndUnreadable) {
  TempDir dir;
  // Filled beforehand so that the check below proves a failed read empties the output instead of
  // leaving old text in it.
  std::string out = "stale";
  EXPECT_FALSE(readWholeFile(dir.file("none.txt"), out));
  EXPECT_TRUE(out.empty());
  fs::create_directory(dir.file("adir"));
  EXPECT_FALSE(readWholeFile(dir.file("adir"), out));
  // An empty file leaves the same empty output as a missing one, so callers must go by the return
  // value to tell them apart.
  EXPECT_TRUE(readWholeFile(dir.write("empty.txt", ""), out));
  EXPECT_TRUE(out.empty());
  // The length is passed because building a string from the literal alone would stop at the zero
  // byte. The read must return all three bytes.
  EXPECT_TRUE(readWholeFile(dir.write("b.txt", std::string("a\0b", 3)), out));
  EXPECT_EQ(out, std::string("a\0b", 3));
}

TEST(SettingsTest, ReadingRules) {
  struct Case {
    const char* text;
    bool flatRising;
    bool nasal;
  };
  // Both switches start as true, so a key that is absent keeps true. A value counts as true when
  // it is exactly "1" or "true"; " 1", "TRUE", "yes" and "2" all give false. Lines without "=",
  // with an unknown key or with an empty key change nothing.
  const Case cases[] = {
      {"flat_rising=0\nnasal=true\n", false, true},
      {"flat_rising=1\nnasal = 1\n", true, false},   // value begins with a blank
      {"flat_rising =0\nnasal\t=1\n", false, true},  // blanks after the key do no harm
      {"flat_rising=0\r\nnasal=0\r\n", false, false},
      {"\xEF\xBB\xBF"
       "flat_rising=0\n",
       false, true},
      {"flat_rising=TRUE\nnasal=yes\n", false, false},
      {"flat_rising=0\nflat_rising=1\n", true, true},  // the later line wins
      {"nasal\nfoo=0\n=0\nnasal=2", true, false},
      {"", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    Settings s;
    EXPECT_TRUE(s.load(dir.write("settings.ini", c.text)));
    EXPECT_EQ(s.flatRising, c.flatRising);
    EXPECT_EQ(s.nasal, c.nasal);
  }
  TempDir dir;
  Settings s;
  // Set away from the default, so a load that reset the settings before failing would be caught.
  s.flatRising = false;
  EXPECT_FALSE(s.load(dir.file("settings.ini")));
  EXPECT_FALSE(s.flatRising) << "unchanged when the file is missing";
}

TEST(SettingsTest, SaveOfDefaultsWritesTheTwoFuzzyLines) {
  TempDir dir;
  Settings s;
  s.nasal = false;
  std::string path = dir.write("settings.ini", "flat_rising=0\r\nnasal=1\r\n");
  ASSERT_TRUE(s.save(path));
  EXPECT_EQ(readFile(path), "flat_rising=1\nnasal=0\n");
  EXPECT_TRUE(test::tempFilesBeside(path).empty());
}

// An engine over the core fixture with its user data in a temporary directory.
class PersistTest : public ::testing::Test {
 protected:
  bool start() { return eng.init(test::coreFixtureDir(), dir.str()); }
  std::string userPath() const { return dir.file("user_dict.txt"); }
  bool has(const std::string& word) const {
    for (const auto& item : eng.dict().userItems)
      if (item.entry.word == word) return true;
    return false;
  }
  // Each line gets its own word, 词0, 词1 and so on, so no two merge on loading and the number of
  // loaded entries equals lines.
  static std::string bigFile(int lines) {
    std::string text = "# pinyin-rev: 2\n";
    for (int i = 0; i < lines; ++i) text += "词" + std::to_string(i) + "\tci\t1\t0\t3\t0\n";
    return text;
  }

  // Declared before eng so that it is destroyed after it: the directory object outlives the engine
  // that uses it.
  TempDir dir;
  Engine eng;
};

TEST_F(PersistTest, NothingIsWrittenBeforeTheUserDataWasRead) {
  EngineTestAccess(eng).userDir = dir.str();
  EngineTestAccess(eng).dict.learn(Entry{"中国", "zhong guo", 1, 3, 0, 0}, 1);
  eng.persistUserData();
  EXPECT_FALSE(fs::exists(userPath()));
  EXPECT_FALSE(fs::exists(dir.file("settings.ini")));
}

TEST_F(PersistTest, SavesBothFilesAndLoadsThemBack) {
  dir.write("settings.ini", "flat_rising=0\n");
  ASSERT_TRUE(start());
  EngineTestAccess(eng).dict.learn(Entry{"中国", "zhong guo", 1, 3, 0, 0}, 1234);
  eng.persistUserData();
  EXPECT_EQ(readFile(dir.file("settings.ini")), "flat_rising=0\nnasal=1\n");
  Engine again;
  ASSERT_TRUE(again.init(test::coreFixtureDir(), dir.str()));
  EXPECT_FALSE(again.settings().flatRising);
  ASSERT_EQ(again.dict().userItems.size(), 1u);
  EXPECT_EQ(again.dict().userItems[0].entry.lastUsed, 1234);
  EXPECT_EQ(again.userDictPinyinRev(), 2);
}

// settings.ini says what the program would write: it is left as it is, and a save costs no
// second file written and flushed.
TEST_F(PersistTest, UnchangedSettingsAreNotRewritten) {
  std::string path = dir.write("settings.ini", "flat_rising=1\nnasal=1\n");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(path, old);
  ASSERT_TRUE(start());
  EngineTestAccess(eng).dict.learn(Entry{"中国", "zhong guo", 1, kTypeLearned, 1, 0}, 1);
  ASSERT_TRUE(eng.persistUserData());
  EXPECT_EQ(fs::last_write_time(path), old);
  dir.write("settings.ini", "nasal=1\n");
  ASSERT_TRUE(eng.persistUserData());
  EXPECT_EQ(readFile(path), "flat_rising=1\nnasal=1\n");
}

// The guard keeps a failed load from wiping a full file, but not a deliberate clear.
TEST_F(PersistTest, EmptyListGuard) {
  struct Case {
    const char* name;
    int lines;        // entries in the file at start
    bool unparsable;  // the file holds no entry, only comments
    bool clearAll;    // the user removes every learned word
    bool written;
  };
  const Case cases[] = {
      {"small file, nothing loaded", 0, false, false, true},
      {"large file whose lines did not load", 200, true, false, false},
      {"large file cleared by the user", 200, false, true, true},
      {"small file cleared by the user", 3, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    std::string text =
        c.unparsable ? std::string(1024, '#') + "\n" + std::string(1024, '#') : bigFile(c.lines);
    if (!c.unparsable && c.lines == 0) text = std::string(1000, '#');
    std::string path = d.write("user_dict.txt", text);
    Engine e;
    ASSERT_TRUE(e.init(test::coreFixtureDir(), d.str()));
    if (c.clearAll) {
      EXPECT_EQ(e.forgetAllLearned(), static_cast<size_t>(c.lines));
    }
    e.persistUserData();
    EXPECT_EQ(readFile(path) != text, c.written);
    EXPECT_EQ(fs::exists(d.file("settings.ini")), c.written);
    if (c.written) {
      Engine back;
      ASSERT_TRUE(back.init(test::coreFixtureDir(), d.str()));
      EXPECT_TRUE(back.dict().userItems.empty()) << "a clear stays cleared after a restart";
    }
  }
}

// A dictionary locked at start-up is never overwritten; once readable it is merged first.
TEST_F(PersistTest, UnreadableDictionaryIsMergedBeforeAnySave) {
  std::string old = "中国\tzhong guo\t9\t100\t3\t0\n张三\tzhang san\t5\t0\t2\t0\n";
  dir.write("user_dict.txt", old);
  {
    test::FailingReader locked(eng, {userPath()});
    ASSERT_TRUE(start());
    EXPECT_TRUE(eng.dict().userItems.empty());
    EngineTestAccess(eng).dict.learn(Entry{"西安", "xi an", 1, 1, 0, 0}, 50);
    eng.persistUserData();
    EXPECT_EQ(readFile(userPath()), old) << "still locked: not replaced";
    EXPECT_TRUE(test::tempFilesBeside(userPath()).empty());
  }
  eng.persistUserData();
  EXPECT_TRUE(has("中国") && has("张三") && has("西安"));
  Engine back;
  ASSERT_TRUE(back.init(test::coreFixtureDir(), dir.str()));
  EXPECT_EQ(back.dict().userItems.size(), 3u);
}

TEST_F(PersistTest, FailedUserSaveKeepsThePreviousFile) {
  std::string old = "# pinyin-rev: 2\n中国\tzhong guo\t9\t100\t3\t0\n";
  dir.write("user_dict.txt", old);
  ASSERT_TRUE(start());
  EngineTestAccess(eng).dict.learn(Entry{"西安", "xi an", 1, 1, 0, 0}, 50);
  {
    WriteOpsScope scope(eng);
    scope.ops().open = [](const std::string&) -> std::unique_ptr<std::ostream> {
      return std::make_unique<StreamOwningBuf>(20);
    };
    eng.persistUserData();
  }
  EXPECT_EQ(readFile(userPath()), old);
  EXPECT_TRUE(test::tempFilesBeside(userPath()).empty());
  EXPECT_FALSE(fs::exists(dir.file("settings.ini")));
}

TEST_F(PersistTest, RevisionMarker) {
  struct Case {
    const char* text;
    int rev;
  };
  // The marker is looked for among the blank and comment lines ahead of the first entry, so one
  // that follows an entry gives 0. The blank after the colon is optional, and a CR or a leading
  // byte order mark does no harm.
  const Case cases[] = {
      {"# kavri user dict v1: x\n# pinyin-rev: 2\n中国\tzhong guo\t1\n", 2},
      {"\n\n# pinyin-rev: 7\n", 7},
      {"# pinyin-rev\n", 0},
      {"# pinyin-rev:1\r\n", 1},
      {"中国\tzhong guo\t1\n# pinyin-rev: 2\n", 0},
      {"# header only\n", 0},
      {"\xEF\xBB\xBF# pinyin-rev: 3\n", 3},
  };
  EngineTestAccess(eng).userDir = dir.str();
  EXPECT_EQ(eng.userDictPinyinRev(), 0) << "no file";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dir.write("user_dict.txt", c.text);
    // The file is rewritten in each round with the same engine, so the revision must be read from
    // disk on each call and not remembered.
    EXPECT_EQ(eng.userDictPinyinRev(), c.rev);
  }
  // The size is in bytes and includes the byte order mark: 3 + 16 = 19 for the last case.
  EXPECT_EQ(eng.userDictFileSize(), std::string("\xEF\xBB\xBF# pinyin-rev: 3\n").size());
}

TEST_F(PersistTest, ConflictCopiesAreMergedLoggedAndRemoved) {
  dir.write("user_dict.txt", "中国\tzhong guo\t9\t100\t3\t0\n");
  // 中国 is already in the main file, so this copy adds just 西安. With 人 from the next copy that
  // makes the "+2 entries" in the log.
  dir.write("user_dict (1).txt", "西安\txi an\t2\t0\t3\t0\n中国\tzhong guo\t1\t0\t3\t0\n");
  dir.write("user_dict-laptop.txt", "人\tren\t1\t0\t3\t0\n");
  dir.write("user_dict.txt.bak", "山\tshan\t1\n");
  dir.write("User_dict (1).txt", "上\tshang\t1\n");
  // Its name would fit a conflict copy, but it is a directory and must be left alone.
  fs::create_directory(dir.file("user_dict2.txt"));
  ASSERT_TRUE(start());
  EXPECT_TRUE(has("西安") && has("人"));
  EXPECT_FALSE(has("山") || has("上"));
  EXPECT_FALSE(fs::exists(dir.file("user_dict (1).txt")));
  EXPECT_FALSE(fs::exists(dir.file("user_dict-laptop.txt")));
  EXPECT_TRUE(fs::exists(dir.file("user_dict.txt.bak")));
  EXPECT_TRUE(fs::exists(dir.file("User_dict (1).txt")));
  EXPECT_TRUE(fs::is_directory(dir.file("user_dict2.txt")));
  std::string log = readFile(dir.file("sync_merge.log"));
  // rfind with position 0 tests for a prefix. The file names are searched for separately, so the
  // test does not depend on the order in which the copies were found.
  EXPECT_EQ(log.rfind("merged 2 conflict file(s), +2 entries\n", 0), 0u) << log;
  EXPECT_NE(log.find("  user_dict (1).txt\n"), std::string::npos);
  EXPECT_NE(log.find("  user_dict-laptop.txt\n"), std::string::npos);
  // No persist call was made, so this shows that start-up itself saves the merged dictionary.
  std::string saved = readFile(userPath());
  EXPECT_NE(saved.find("西安\txi an\t2"), std::string::npos);
}

TEST_F(PersistTest, CopiesAddingNothingAreRemovedWithoutALog) {
  dir.write("user_dict.txt", "中国\tzhong guo\t9\t100\t3\t0\n");
  // A known word with a lower count brings nothing new, so the copy can go, and with nothing added
  // no log is written.
  dir.write("user_dict (2).txt", "中国\tzhong guo\t1\t0\t3\t0\n");
  ASSERT_TRUE(start());
  EXPECT_FALSE(fs::exists(dir.file("user_dict (2).txt")));
  EXPECT_FALSE(fs::exists(dir.file("sync_merge.log")));
}

// A copy that could not be read holds words nobody has seen yet: it stays for next time.
TEST_F(PersistTest, UnreadableCopyIsKept) {
  dir.write("user_dict.txt", "中国\tzhong guo\t9\t100\t3\t0\n");
  std::string locked = dir.write("user_dict (1).txt", "人\tren\t1\t0\t3\t0\n");
  std::string fine = dir.write("user_dict (2).txt", "西安\txi an\t2\t0\t3\t0\n");
  {
    test::FailingReader scope(eng, {locked});
    ASSERT_TRUE(start());
    EXPECT_TRUE(has("西安"));
    EXPECT_FALSE(has("人"));
    // One unreadable copy does not hold up the other: the readable one is merged, logged and
    // removed in the same start.
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_FALSE(fs::exists(fine));
    EXPECT_EQ(readFile(dir.file("sync_merge.log")),
              "merged 1 conflict file(s), +1 entries\n  user_dict (2).txt\n");
  }
  Engine next;
  ASSERT_TRUE(next.init(test::coreFixtureDir(), dir.str()));
  EXPECT_FALSE(fs::exists(locked)) << "merged at the next start";
  bool found = false;
  // has() looks at the fixture's engine, so the second engine's list is searched here directly.
  for (const auto& item : next.dict().userItems) found = found || item.entry.word == "人";
  EXPECT_TRUE(found);
}

TEST_F(PersistTest, CopiesStayWhenTheMergedDictionaryCannotBeSaved) {
  dir.write("user_dict.txt", "中国\tzhong guo\t9\t100\t3\t0\n");
  std::string copy = dir.write("user_dict (1).txt", "人\tren\t1\t0\t3\t0\n");
  // Must be in place before start(), because the merge saves the dictionary during init.
  WriteOpsScope scope(eng);
  scope.ops().replace = [](const std::string&, const std::string&) { return false; };
  ASSERT_TRUE(start());
  // Copies are removed only after the merged dictionary is on disk; otherwise their words would
  // exist nowhere but in memory. The log waits for the same save.
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(dir.file("sync_merge.log")));
  EXPECT_EQ(readFile(userPath()), "中国\tzhong guo\t9\t100\t3\t0\n");
}

TEST_F(PersistTest, CopiesStayWhileTheMainDictionaryIsUnreadable) {
  std::string old = "中国\tzhong guo\t9\t100\t3\t0\n";
  dir.write("user_dict.txt", old);
  std::string copy = dir.write("user_dict (1).txt", "人\tren\t1\t0\t3\t0\n");
  // Here the copy is readable and the main file is not. Saving the merge would replace a
  // dictionary nobody has read, so neither file may change.
  test::FailingReader scope(eng, {userPath()});
  ASSERT_TRUE(start());
  EXPECT_EQ(readFile(userPath()), old);
  EXPECT_TRUE(fs::exists(copy));
}

// What another program writes into user_dict.txt while kavri runs: a second kavri, or a
// synchronisation client that replaces the file whole.
class SharedFileTest : public PersistTest {
 protected:
  static bool holds(const Engine& e, const std::string& word) {
    for (const auto& item : e.dict().userItems)
      if (item.entry.word == word) return true;
    return false;
  }
  static void learn(Engine& e, const std::string& word, int64_t now = 10) {
    EngineTestAccess(e).dict.learn(Entry{word, "ci", 1, kTypeLearned, now, 0}, now);
  }
  // Replaces the file the way a synchronisation client does: a new file renamed over it.
  void replaceFromOutside(const std::string& text) {
    std::string tmp = dir.write("incoming.part", text);
    fs::rename(tmp, userPath());
  }
};

TEST_F(SharedFileTest, TwoProcessesSavingOneFolderLoseNoWord) {
  Engine other;
  ASSERT_TRUE(start());
  ASSERT_TRUE(other.init(test::coreFixtureDir(), dir.str()));
  std::vector<std::string> words;
  for (int i = 0; i < 40; ++i) {
    Engine& e = i % 2 == 0 ? eng : other;
    words.push_back("词" + std::to_string(i));
    learn(e, words.back(), 100 + i);
    ASSERT_TRUE(e.persistUserData()) << i;
  }
  Engine back;
  ASSERT_TRUE(back.init(test::coreFixtureDir(), dir.str()));
  for (const std::string& w : words) EXPECT_TRUE(holds(back, w)) << w;
  EXPECT_EQ(back.dict().userItems.size(), words.size());
  // Each process took in the other's words as well.
  ASSERT_TRUE(eng.persistUserData());
  for (const std::string& w : words) EXPECT_TRUE(holds(eng, w)) << w;
}

// Two kavri saving at the very same moment: without the lock between them, one looks at
// the file, the other renames its save into place, and the first then replaces that save
// unread. A rename slowed a little (as a busy disk does) opens that moment wide. The two
// save in rounds, and after every round each word whose save reported success must be on
// the disk (a later save of the loser would bring its words back and hide the loss).
class SameMomentTest : public SharedFileTest {
 protected:
  static constexpr int kRounds = 40;

  // The saver's own engine on the folder, its renames slowed.
  std::unique_ptr<Engine> saver() {
    auto e = std::make_unique<Engine>();
    if (!e->init(test::coreFixtureDir(), dir.str())) return nullptr;
    FileWriteOps& ops = EngineTestAccess(*e).io.write;
    ops.replace = [real = ops.replace](const std::string& tmp, const std::string& target) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return real(tmp, target);
    };
    return e;
  }
  static bool saveRound(Engine& e, int who, int round) {
    learn(e, wordOf(who, round), 100 + round);
    return e.persistUserData();
  }
  static std::string wordOf(int who, int round) {
    return "词" + std::to_string(who) + "_" + std::to_string(round);
  }
  // Checks the file after round: the first kept[who] words of each saver are there.
  void checkRound(int round, const int (&kept)[2]) {
    const std::string text = readFile(userPath());
    for (int who = 0; who < 2; ++who)
      for (int w = 0; w < kept[who]; ++w)
        if (text.find(wordOf(who, w) + "\t") == std::string::npos && ++missing == 1)
          first = wordOf(who, w) + " after round " + std::to_string(round);
  }

  int missing = 0;  // words absent after a round, summed over the rounds
  std::string first;
};

TEST_F(SameMomentTest, TwoThreadsSavingAtOnceLoseNoWord) {
  std::unique_ptr<Engine> engines[2] = {saver(), saver()};
  ASSERT_TRUE(engines[0] && engines[1]);
  std::barrier sync(3);
  int kept[2] = {0, 0};  // the words of each whose save reported success
  auto run = [&](int who) {
    for (int i = 0; i < kRounds; ++i) {
      sync.arrive_and_wait();
      if (saveRound(*engines[who], who, i)) kept[who] = i + 1;
      sync.arrive_and_wait();
    }
  };
  std::thread a(run, 0), b(run, 1);
  for (int i = 0; i < kRounds; ++i) {
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    checkRound(i, kept);
  }
  a.join();
  b.join();
  EXPECT_EQ(missing, 0) << "first: " << first;
  EXPECT_EQ(kept[0] + kept[1], 2 * kRounds) << "no save waited out the lock";
  EXPECT_TRUE(test::tempFilesBeside(userPath()).empty());
}

// The same with two processes, as two kavri (or kavri and kavri-cli) are: each round starts
// with a byte down a pipe to both and ends with their answers.
TEST_F(SameMomentTest, TwoProcessesSavingAtOnceLoseNoWord) {
  struct Child {
    pid_t pid = -1;
    int go = -1, done = -1;
  };
  Child children[2];
  for (int who = 0; who < 2; ++who) {
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      ::close(done[0]);
      std::unique_ptr<Engine> e = saver();
      char c = 0;
      for (int i = 0; e && i < kRounds && ::read(go[0], &c, 1) == 1; ++i) {
        c = saveRound(*e, who, i) ? '1' : '0';
        if (::write(done[1], &c, 1) != 1) break;
      }
      ::_exit(0);  // nothing of the test process's own ending
    }
    ::close(go[0]);
    ::close(done[1]);
    children[who] = Child{pid, go[1], done[0]};
  }
  int kept[2] = {0, 0};
  bool talking = true;
  for (int i = 0; i < kRounds && talking; ++i) {
    const char c = 'g';
    for (const Child& ch : children) talking = ::write(ch.go, &c, 1) == 1 && talking;
    for (int who = 0; who < 2 && talking; ++who) {
      char answer = 0;
      talking = ::read(children[who].done, &answer, 1) == 1;
      if (answer == '1') kept[who] = i + 1;
    }
    if (talking) checkRound(i, kept);
  }
  for (const Child& ch : children) {
    ::close(ch.go);
    ::close(ch.done);
    int status = 0;
    ::waitpid(ch.pid, &status, 0);
  }
  EXPECT_TRUE(talking) << "a saver stopped answering";
  EXPECT_EQ(missing, 0) << "first: " << first;
  EXPECT_EQ(kept[0] + kept[1], 2 * kRounds) << "no save waited out the lock";
  EXPECT_TRUE(test::tempFilesBeside(userPath()).empty());
}

TEST_F(SharedFileTest, FileReplacedBetweenSavesIsMergedAndRemovalsStay) {
  dir.write("user_dict.txt",
            "# pinyin-rev: 2\n中国\tzhong guo\t9\t100\t3\t0\n"
            "旧词\tjiu ci\t3\t0\t3\t0\n");
  ASSERT_TRUE(start());
  learn(eng, "新词");
  ASSERT_TRUE(eng.persistUserData());
  EXPECT_EQ(eng.forgetLearned({"旧词"}), 1u);
  ASSERT_TRUE(eng.persistUserData());
  // The other machine's file: twenty words of its own, a higher count of one of ours, a name
  // flag, and the word removed here (it had not seen the removal).
  std::string theirs =
      "# pinyin-rev: 2\n中国\tzhong guo\t50\t900\t3\t0\n旧词\tjiu ci\t3\t0\t3\t0\n";
  for (int i = 0; i < 20; ++i) theirs += "远" + std::to_string(i) + "\tyuan\t2\t0\t3\t0\n";
  theirs += "新词\tci\t1\t10\t2\t1\n";
  replaceFromOutside(theirs);
  learn(eng, "再学");
  ASSERT_TRUE(eng.persistUserData());
  Engine back;
  ASSERT_TRUE(back.init(test::coreFixtureDir(), dir.str()));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(holds(back, "远" + std::to_string(i))) << i;
  EXPECT_TRUE(holds(back, "再学") && holds(back, "新词") && holds(back, "中国"));
  EXPECT_FALSE(holds(back, "旧词")) << "removed in this session: stays removed";
  for (const auto& item : back.dict().userItems) {
    if (item.entry.word == "中国") {
      EXPECT_EQ(item.entry.freq, 50u);
    }
    if (item.entry.word == "新词") {
      EXPECT_EQ(item.entry.type, kTypeName);
    }
  }
  EXPECT_TRUE(holds(eng, "远7")) << "the engine's own list took them in";
  EXPECT_EQ(eng.dict().userItems.size(), back.dict().userItems.size());
  EXPECT_TRUE(test::tempFilesBeside(userPath()).empty());
}

// Many entries found at once (a file unreadable at start, read later) are merged into a copy
// of the list beside typing; what the user does meanwhile is kept, also when it is a change
// the copy cannot replay (merged anew then), and no save misses them.
TEST_F(PersistTest, ManyFoundEntriesAreTakenInBesideTyping) {
  std::string text = "# pinyin-rev: 2\n";
  for (int i = 0; i < 5000; ++i) text += "远" + std::to_string(i) + "\tyuan\t2\t0\t3\t0\n";
  for (bool unrecorded : {false, true}) {
    SCOPED_TRACE(unrecorded ? "an unrecorded change meanwhile" : "recorded changes");
    TempDir d;
    std::string path = d.write("user_dict.txt", text);
    Engine e;
    {
      test::FailingReader locked(e, {path});
      ASSERT_TRUE(e.init(test::coreFixtureDir(), d.str()));
    }
    auto holds = [&e](const std::string& word) {
      return std::any_of(e.dict().userItems.begin(), e.dict().userItems.end(),
                         [&](const Dictionary::Item& item) { return item.entry.word == word; });
    };
    EngineTestAccess(e).dict.learn(Entry{"先学", "xian xue", 1, kTypeLearned, 5, 0}, 5);
    const uint64_t underY = e.userLetterStamp('y'), underQ = e.userLetterStamp('q');
    ASSERT_TRUE(e.persistUserData());  // finds the 5000 and starts taking them in
    EngineTestAccess(e).dict.learn(Entry{"后学", "hou xue", 1, kTypeLearned, 6, 0}, 6);
    EXPECT_EQ(e.forgetLearned({"先学"}), 1u);
    if (unrecorded) e.replaceUserItems(e.dict().userItems);  // breaks the record
    for (int round = 0; round < 1000 && !holds("远4999"); ++round) {
      ASSERT_TRUE(e.persistUserData());
      ASSERT_NE(readFile(path).find("远4999\tyuan"), std::string::npos) << "every save has them";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(holds("远4999") && holds("远0") && holds("后学"));
    EXPECT_FALSE(holds("先学"));
    EXPECT_NE(e.userLetterStamp('y'), underY) << "the words taken in are stamped";
    EXPECT_EQ(e.userLetterStamp('q'), underQ) << "no word under q changed";
    EXPECT_EQ(e.dict().userItems.size(), 5001u);
    ASSERT_TRUE(e.persistUserData());
    Engine back;
    ASSERT_TRUE(back.init(test::coreFixtureDir(), d.str()));
    EXPECT_EQ(back.dict().userItems.size(), 5001u);
  }
}

TEST_F(SharedFileTest, FileChangedIntoNoWordListIsSetAside) {
  dir.write("user_dict.txt", "中国\tzhong guo\t9\t100\t3\t0\n");
  std::vector<std::string> diag;
  eng.setDiagSink([&](const std::string& line) { diag.push_back(line); });
  ASSERT_TRUE(start());
  std::string blanks = "中国 zhong guo 9 100 3 0\n人 ren 1 0 3 0\n";
  replaceFromOutside(blanks);
  learn(eng, "新词");
  ASSERT_TRUE(eng.persistUserData());
  EXPECT_EQ(readFile(dir.file("user_dict.txt.unreadable")), blanks);
  EXPECT_NE(readFile(userPath()).find("新词\tci"), std::string::npos);
  ASSERT_FALSE(diag.empty());
  EXPECT_NE(diag.back().find("user_dict.txt.unreadable"), std::string::npos) << diag.back();
}

// Lines the reader cannot use (another encoding, too few columns, a word longer than a
// learned entry may be, a comment of the user's) stay in the file, once each.
TEST_F(SharedFileTest, UnusableLinesAreKeptVerbatim) {
  const std::string gbk = "\xD6\xD0\xB9\xFA\tzhong guo\t1\t0\t3\t0";
  const std::string twoColumns = "手写\tshou xie";
  std::string huge;
  while (huge.size() < 300000) huge += "长";
  const std::string longLine = huge + "\tchang\t1\t0\t3\t0";
  const std::string comment = "# my own words";
  dir.write("user_dict.txt", "# pinyin-rev: 2\n" + comment + "\n中国\tzhong guo\t9\t100\t3\t0\n" +
                                 gbk + "\n" + twoColumns + "\n" + longLine +
                                 "\n人\tren\t1\t0\t3\t0\n");
  ASSERT_TRUE(start());
  EXPECT_EQ(eng.dict().userItems.size(), 2u);
  for (int round = 0; round < 2; ++round) {
    learn(eng, "新词" + std::to_string(round));
    ASSERT_TRUE(eng.persistUserData());
    Engine back;
    ASSERT_TRUE(back.init(test::coreFixtureDir(), dir.str()));
    eng.persistUserData();
  }
  std::string saved = readFile(userPath());
  for (const std::string* line : {&gbk, &twoColumns, &longLine, &comment}) {
    size_t at = saved.find("\n" + *line + "\n");
    EXPECT_NE(at, std::string::npos) << line->substr(0, 40);
    EXPECT_EQ(saved.find("\n" + *line + "\n", at + 1), std::string::npos) << "written once";
  }
  EXPECT_NE(saved.find("新词1\tci"), std::string::npos);
}

// Only the names that synchronisation clients give their conflicting copies count.
TEST(ConflictCopyNameTest, NamesOfTheClients) {
  struct Row {
    const char* name;
    bool copy;
  };
  const Row rows[] = {
      {"user_dict-LAPTOP-7F3K.txt", true},                            // OneDrive
      {"user_dict-DESKTOP-2.txt", true},                              // OneDrive, numbered
      {"user_dict-moved.txt", true},                                  // this program's move
      {"user_dict (1).txt", true},                                    // Google Drive, Windows
      {"user_dict (Li Lei's conflicted copy 2024-03-05).txt", true},  // Dropbox
      {"user_dict (conflicted copy 2024-03-05 101530).txt", true},    // Nextcloud, ownCloud
      {"user_dict_conflict-20240305-101530.txt", true},               // older ownCloud
      {"user_dict.sync-conflict-20240305-101530-ABCD123.txt", true},  // Syncthing
      {"user_dict (SFConflict li@example.com 2024-03-05-10-15-30).txt", true},  // Seafile
      {"user_dict.Conflict.txt", true},                                         // Resilio Sync
      {"user_dict.Conflict2.txt", true},                                        // Resilio, numbered
      {"user_dict.txt", false},
      {"user_dict_backup_2024.txt", false},
      {"user_dictionary notes.txt", false},
      {"user_dict.txt.bak", false},
      {"User_dict (1).txt", false},
      {"user_dict2.txt", false},
      {"user_dict - Copy.txt", false},
      {"user_dict (copy).txt", false},
      {"user_dict-.txt", false},
      {"user_dict-my notes.txt", false},
      {"user_dict.txt.unreadable", false},
  };
  for (const Row& r : rows) EXPECT_EQ(isConflictCopyName(r.name), r.copy) << r.name;
}

TEST_F(PersistTest, ConflictCopiesAreNeverFollowedThroughALink) {
  dir.write("user_dict.txt", "中国\tzhong guo\t9\t100\t3\t0\n");
  std::string elsewhere = dir.write("elsewhere.txt", "人\tren\t1\t0\t3\t0\n");
  fs::create_symlink(elsewhere, dir.file("user_dict (1).txt"));
  ASSERT_TRUE(start());
  EXPECT_FALSE(has("人"));
  EXPECT_TRUE(fs::is_symlink(dir.file("user_dict (1).txt")));
  EXPECT_EQ(readFile(elsewhere), "人\tren\t1\t0\t3\t0\n");
}

// A copy that only strengthens known entries (a higher count, the name flag) holds what the
// main file lacks: it goes only once the merge is on the disk.
TEST_F(PersistTest, CopyThatOnlyRaisesCountsStaysUntilTheMergeIsSaved) {
  const std::string main = "中国\tzhong guo\t9\t100\t3\t0\n张三\tzhang san\t5\t0\t3\t0\n";
  dir.write("user_dict.txt", main);
  std::string copy = dir.write("user_dict (1).txt",
                               "中国\tzhong guo\t50\t100\t3\t0\n张三\tzhang san\t5\t0\t2\t0\n");
  {
    Engine failing;
    WriteOpsScope scope(failing);
    scope.ops().replace = [](const std::string&, const std::string&) { return false; };
    ASSERT_TRUE(failing.init(test::coreFixtureDir(), dir.str()));
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(readFile(userPath()), main);
  }
  ASSERT_TRUE(start());
  EXPECT_FALSE(fs::exists(copy));
  Engine back;
  ASSERT_TRUE(back.init(test::coreFixtureDir(), dir.str()));
  for (const auto& item : back.dict().userItems) {
    if (item.entry.word == "中国") {
      EXPECT_EQ(item.entry.freq, 50u);
    }
    if (item.entry.word == "张三") {
      EXPECT_EQ(item.entry.type, kTypeName);
    }
  }
}

// A symbolic link stays a link to the file it names, and a private file stays private.
TEST_F(PersistTest, LinkAndModeOfTheDictionaryAreKept) {
  fs::create_directories(dir.file("real"));
  std::string target = dir.write("real/words.txt", "中国\tzhong guo\t9\t100\t3\t0\n");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  fs::create_symlink(target, userPath());
  std::string settings = dir.write("settings.ini", "flat_rising=0\n");
  ASSERT_EQ(::chmod(settings.c_str(), 0600), 0);
  ASSERT_TRUE(start());
  EngineTestAccess(eng).dict.learn(Entry{"西安", "xi an", 1, kTypeLearned, 5, 0}, 5);
  ASSERT_TRUE(eng.persistUserData());
  EXPECT_TRUE(fs::is_symlink(userPath()));
  EXPECT_NE(readFile(target).find("西安\txi an"), std::string::npos);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(settings).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(test::tempFilesBeside(target).empty());
}

// A file another program holds: the finished copy waits, and only the rename is tried again
// for as long as the same save is retried and the file stays as it was.
TEST(UserFileSyncTest, HeldFileRetriesTheRenameNotTheWrite) {
  TempDir dir;
  std::string path = dir.write("user_dict.txt", "中国\tzhong guo\t9\t100\t3\t0\n");
  Dictionary d;
  ASSERT_TRUE(d.loadUser(path));
  UserFileSync sync(path, d.userFileStamp, d.userItems, false);
  int opens = 0, renames = 0;
  bool held = true;
  FileIo io;
  FileWriteOps real = defaultFileWriteOps();
  io.write.open = [&](const std::string& tmp) {
    ++opens;
    return real.open(tmp);
  };
  io.write.replace = [&](const std::string& tmp, const std::string& target) {
    ++renames;
    return !held && real.replace(tmp, target);
  };
  UserSnapshot snap{1, {Entry{"西安", "xi an", 1, kTypeLearned, 5, 0}}, {}};
  EXPECT_FALSE(sync.save(snap, io));
  EXPECT_FALSE(sync.save(snap, io));
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(renames, 2);
  EXPECT_EQ(test::tempFilesBeside(path).size(), 1u);
  held = false;
  EXPECT_TRUE(sync.save(snap, io));
  EXPECT_EQ(opens, 1);
  EXPECT_NE(readFile(path).find("西安"), std::string::npos);
  EXPECT_TRUE(test::tempFilesBeside(path).empty());
  // A newer list is written anew.
  snap.id = 2;
  EXPECT_TRUE(sync.save(snap, io));
  EXPECT_EQ(opens, 2);
}

// Another save holding the lock past the wait: this one is not written, says why, and goes
// through once the lock is free. The lock file stays, and is no copy to merge.
TEST(UserFileSyncTest, SaveLockHeldElsewhereWaitsItsTurn) {
  TempDir dir;
  std::string path = dir.write("user_dict.txt", "中国\tzhong guo\t9\t100\t3\t0\n");
  Dictionary d;
  ASSERT_TRUE(d.loadUser(path));
  UserFileSync sync(path, d.userFileStamp, d.userItems, false);
  std::vector<std::string> said;
  FileIo io;
  io.lock = [](const std::string& lockPath, FileLock& out) {
    return lockFile(lockPath, std::chrono::milliseconds(20), out);
  };
  io.diag = [&](const std::string& line) { said.push_back(line); };
  FileLock other;
  ASSERT_EQ(lockFile(path + ".lock", std::chrono::milliseconds(0), other), LockResult::taken);
  UserSnapshot snap{1, {Entry{"西安", "xi an", 1, kTypeLearned, 5, 0}}, {}};
  EXPECT_FALSE(sync.save(snap, io));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("another kavri"), std::string::npos) << said[0];
  EXPECT_EQ(readFile(path).find("西安"), std::string::npos);
  EXPECT_TRUE(test::tempFilesBeside(path).empty());
  other.release();
  EXPECT_TRUE(sync.save(snap, io));
  EXPECT_NE(readFile(path).find("西安"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(path + ".lock"));
  EXPECT_FALSE(isConflictCopyName("user_dict.txt.lock"));
  FileLock again;
  EXPECT_EQ(lockFile(path + ".lock", std::chrono::milliseconds(0), again), LockResult::taken)
      << "let go of after the save";
}

}  // namespace
}  // namespace kavri
