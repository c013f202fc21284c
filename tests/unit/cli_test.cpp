// Runs the kavri-cli program built beside this test binary, on the core fixture data.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/engine.h"
#include "core/text.h"
#include "core/utf.h"
#include "core_test_util.h"

namespace kavri {
namespace {

using test::TempDir;

// Starts from the running test binary, so the working directory does not matter. The tool is
// expected one directory above the one holding the tests. If the link cannot be read the path is
// empty, which does not exist, and SetUp skips the test.
std::filesystem::path cliPath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path().parent_path() / "kavri-cli";
}

using test::readFile;

struct CliRun {
  // Stays -1 when the command did not exit normally, so it cannot be mistaken for an exit code.
  int code = -1;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (!std::filesystem::exists(cliPath())) GTEST_SKIP() << "kavri-cli not built";
  }

  // With cli false, args is the whole command line.
  CliRun run(const std::string& args, const std::string& input, const std::string& env = "",
             bool cli = true) {
    // Input goes through a file rather than the command line, so carriage returns, blank lines and
    // very long lines arrive byte for byte.
    std::string in = dir.write("in.txt", input);
    // The blanks around the quoted path let env be joined directly in front and args directly
    // behind. Neither is quoted here: callers quote the paths they put in.
    std::string program = cli ? " '" + cliPath().string() + "' " : " ";
    std::string cmd = env + program + args + " <'" + in + "' >'" + dir.file("out.txt") + "' 2>'" +
                      dir.file("err.txt") + "'";
    // std::system returns a wait status, not an exit code, hence the macros below.
    int status = std::system(cmd.c_str());
    CliRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The next run overwrites both files, so their text is copied into the result now.
    r.out = readFile(dir.file("out.txt"));
    r.err = readFile(dir.file("err.txt"));
    return r;
  }

  std::string data() const { return "--data '" + test::coreFixtureDir() + "'"; }

  TempDir dir;
};

TEST_F(CliTest, BatchGivesOneLinePerInputLine) {
  // Covers a blank line, a Windows line ending and letters that convert to nothing, to show that
  // output lines stay in step with input lines.
  CliRun r = run(data() + " -n 3", "zhongguo\n\nxi'an\r\nzhongguoren\nqqq\n");
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = split(r.out, '\n');
  ASSERT_EQ(lines.size(), 6u);  // five lines and the empty piece after the last newline
  std::vector<std::string> first = split(lines[0], '\t');
  EXPECT_EQ(first[0], "中国");
  // The option -n is an upper limit: a line may offer fewer candidates than asked for.
  EXPECT_LE(first.size(), 3u);
  EXPECT_EQ(lines[1], "");
  // The same word as without the carriage return, so the line ending did not reach the conversion
  // as a letter.
  EXPECT_EQ(split(lines[2], '\t')[0], "西安");
  EXPECT_EQ(split(lines[3], '\t')[0], "中国人");
  EXPECT_EQ(lines[4], "qqq");  // nothing converts: the letters as typed
}

// A word learned on one line is typed by its initials on the next only where the user
// directory keeps it: without one, every line starts from the list as it was.
TEST_F(CliTest, LearningCarriesToTheNextLineOnlyWithAUserDirectory) {
  // The second line holds the initials of zhong guo ren, the word converted on the first.
  const std::string lines = "zhongguoren\nzgr\n";
  CliRun fresh = run(data() + " -n 1", lines);
  ASSERT_EQ(fresh.code, 0) << fresh.err;
  // With nothing learned the initials convert to nothing and come back as typed.
  EXPECT_EQ(fresh.out, "中国人\nzgr\n");
  TempDir user;
  CliRun kept = run(data() + " -n 1 --user '" + user.str() + "'", lines);
  ASSERT_EQ(kept.code, 0) << kept.err;
  EXPECT_EQ(kept.out, "中国人\n中国人\n");
}

// The console tool reads the settings.ini of --user as kavri.exe does, and keeps the lines
// it does not know when it writes the file back.
TEST_F(CliTest, UserSettingsAreHonouredAndKept) {
  // The baseline with default settings, where z also matches zh. Without it the inequality below
  // would prove nothing about the setting.
  EXPECT_EQ(split(run(data() + " -n 1", "zongguo\n").out, '\n')[0], "中国");
  TempDir user;
  user.write("settings.ini", "flat_rising=0\nfuture_key=x\n");
  CliRun r = run(data() + " -n 1 --user '" + user.str() + "'", "zongguo\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(split(r.out, '\n')[0], "中国") << "z is not zh with flat_rising=0";
  // Writing back adds nasal=1, a known key the file lacked, keeps the value that was set and puts
  // the unknown line after the known ones.
  EXPECT_EQ(readFile(user.file("settings.ini")), "flat_rising=0\nnasal=1\nfuture_key=x\n");
}

// On the shipped data: when the letters split into syllables, the top conversion uses them
// all, invents none (no completion running on past them) and strands none as letters.
TEST_F(CliTest, TopConversionCoversExactlyTheTypedSyllables) {
  // The range is in characters, one for each syllable. It is wider than one value where the
  // letters split in two ways: liuxiaoa is liu xiao a or liu xi ao a, so 3 or 4.
  struct Row {
    const char* input;
    size_t minChars;
    size_t maxChars;
  };
  const Row rows[] = {
      {"wanglinga", 3, 3}, {"wangwentia", 4, 4}, {"zhanglinga", 3, 3},  {"wanga", 2, 2},
      {"alu", 2, 2},       {"liuxiaoa", 3, 4},   {"zhongguoren", 3, 3}, {"xianzai", 2, 2},
  };
  std::string input;
  for (const Row& row : rows) input += std::string(row.input) + "\n";
  CliRun r = run("--data '" + std::string(KAVRI_DATA_DIR) + "' -n 1", input);
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = split(r.out, '\n');
  // Asserted first because the loop indexes lines by row; the extra piece is the empty one after
  // the last newline.
  ASSERT_EQ(lines.size(), std::size(rows) + 1);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const std::string& top = lines[i];
    EXPECT_EQ(top.find_first_of("abcdefghijklmnopqrstuvwxyz'"), std::string::npos)
        << rows[i].input << " " << top;
    // Counts characters, not bytes, as a Chinese character here takes three bytes in UTF-8.
    EXPECT_GE(utf8Chars(top), rows[i].minChars) << rows[i].input << " " << top;
    EXPECT_LE(utf8Chars(top), rows[i].maxChars) << rows[i].input << " " << top;
  }
}

// On the shipped data: a word pair the language model finds likely, of a common word and a
// rarer one, picks the rarer word over its commoner homophone (或者, 家具, 以来).
TEST_F(CliTest, LikelyWordPairsPickTheHomophone) {
  const std::pair<const char*, const char*> rows[] = {
      {"womenhaihuozhe", "我们还活着"},
      {"buduanjiaju", "不断加剧"},
      {"yanzhongyilai", "严重依赖"},
  };
  std::string input;
  for (const auto& [pinyin, text] : rows) input += std::string(pinyin) + "\n";
  CliRun r = run("--data '" + std::string(KAVRI_DATA_DIR) + "' -n 1", input);
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = split(r.out, '\n');
  ASSERT_EQ(lines.size(), std::size(rows) + 1);
  // With -n 1 a line holds a single candidate and no tab, so it can be compared whole.
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(lines[i], rows[i].second) << rows[i].first;
}

// On the shipped data: script= of settings.ini writes the output in that script, phrase by
// phrase, and the word learned stays Simplified; without the tables the output stays
// Simplified, with a warning.
TEST_F(CliTest, ScriptSettingConvertsTheOutputOnly) {
  TempDir user;
  const std::string shipped =
      "--data '" + std::string(KAVRI_DATA_DIR) + "' -n 1 --user '" + user.str() + "'";
  // The first two words show why single characters cannot be mapped alone: 发 becomes 髮 in one and
  // 發 in the other. The third separates the scripts, since tw alone uses a different word for 软件.
  const std::pair<const char*, const char*> rows[] = {
      {"traditional", "頭髮\n發現\n軟件\n"},
      {"tw", "頭髮\n發現\n軟體\n"},
      {"hk", "頭髮\n發現\n軟件\n"},
  };
  for (const auto& [script, want] : rows) {
    // Replaces the settings of the previous round, while the user directory is shared by the whole
    // test.
    user.write("settings.ini", std::string("script=") + script + "\n");
    CliRun r = run(shipped, "toufa\nfaxian\nruanjian\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, want) << script;
  }
  // Runs with the hk setting left by the last round. The word is named in Simplified and still
  // printed converted.
  CliRun chosen = run(shipped + " choose ruanjian 软件", "");
  ASSERT_EQ(chosen.code, 0) << chosen.err;
  EXPECT_EQ(chosen.out, "軟件\n");
  // The dictionary must hold the Simplified form, otherwise the stored word would depend on the
  // script chosen at the time.
  EXPECT_NE(readFile(user.file("user_dict.txt")).find("软件\truan jian"), std::string::npos);

  user.write("settings.ini", "script=traditional\n");
  // Uses the fixture data, where the conversion tables are not to be had.
  CliRun bare = run(data() + " -n 1 --user '" + user.str() + "'", "zhongguo\n");
  EXPECT_EQ(bare.out, "中国\n");
  EXPECT_NE(bare.err.find("script.bin cannot be read"), std::string::npos) << bare.err;
}

TEST_F(CliTest, KeysModeMatchesAndLogsEachKeystroke) {
  const std::string input = "zhongguo\nxi'an\n\nzhong\n";
  // The same input converted line by line gives the output that feeding single keys must
  // reproduce.
  CliRun whole = run(data(), input);
  std::string log = dir.file("lat.txt");
  // The assignment stands before the program name, so the shell sets it for this one command.
  CliRun keys = run(data() + " --keys", input, "BENCH_LAT_FILE='" + log + "'");
  ASSERT_EQ(keys.code, 0) << keys.err;
  EXPECT_EQ(keys.out, whole.out);
  std::vector<std::string> lat = split(readFile(log), '\n');
  // The blank line adds no entry, and the apostrophe in xi'an counts as a keystroke.
  ASSERT_EQ(lat.size(), 19u);  // 8 + 5 + 5 keystrokes, then the piece after the last newline
  // Stops short of the empty last piece. The separate test for empty is needed because a search
  // for a non-digit finds nothing in an empty string either.
  for (size_t i = 0; i + 1 < lat.size(); ++i)
    EXPECT_FALSE(lat[i].empty() || lat[i].find_first_not_of("0123456789") != std::string::npos)
        << lat[i];
}

TEST_F(CliTest, BadOptionsAndMissingDataFail) {
  struct Case {
    std::string args;
    int code;
    const char* message;
  };
  // Misuse of the command line exits with 2 and data that cannot be used with 1. The last two rows
  // differ in that one directory does not exist while the other exists without holding the data.
  const Case cases[] = {
      {data() + " -n 0", 2, "-n"},
      {data() + " -n", 2, "needs a value"},
      {data() + " --bogus", 2, "unknown option"},
      {data() + " frobnicate", 2, "unknown command"},
      {"--data '" + dir.file("nowhere") + "'", 1, "does not exist"},
      {"--data '" + dir.str() + "'", 1, "cannot load"},
  };
  for (const Case& c : cases) {
    CliRun r = run(c.args, "zhong\n");
    EXPECT_EQ(r.code, c.code) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    // Errors go to the error stream alone, so a program reading the output does not take a message
    // for a conversion.
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

// Whatever lies in the user directory, the command finishes, an unrelated file is never
// written through a link, and no word on disk is lost: it is kept, merged or set aside.
TEST_F(CliTest, HostileUserDirectories) {
  namespace fs = std::filesystem;
  // The two rows that must survive. The checks look for them byte for byte, counts included.
  const std::string words =
      "# pinyin-rev: 2\n中国\tzhong guo\t9\t100\t3\t0\n张三\tzhang san\t8000\t0\t2\t0\n";
  auto utf16le = [](const std::string& utf8) {
    // Starts with the byte order mark for little-endian, then the loop writes the low byte of each
    // unit before the high one.
    std::string out = "\xFF\xFE";
    for (wchar_t u : utf16FromUtf8(utf8)) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>((u >> 8) & 0xFF);
    }
    return out;
  };
  // With the tabs gone the fields cannot be told apart, as the pinyin contains blanks itself.
  std::string blanks = words;
  for (char& c : blanks)
    if (c == '\t') c = ' ';

  // A row prepares a fresh user directory, runs one command on it and checks what is left. The
  // victim file lies outside that directory and must come through unchanged.
  struct Case {
    const char* name;
    std::function<void(const std::string& user, const std::string& victim)> setup;
    std::string command;
    int code;
    std::function<void(const std::string& user)> check;
  };
  auto dictKept = [](const std::string& user) {
    std::string text;
    ASSERT_TRUE(readTextFile(user + "/user_dict.txt", text));
    EXPECT_NE(text.find("中国\tzhong guo\t9\t100\t3\t0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("张三\tzhang san\t8000\t0\t2\t0\n"), std::string::npos) << text;
    // The newly chosen word has count 1; the search stops there, leaving the fields after it open.
    EXPECT_NE(text.find("你好\tni hao\t1\t"), std::string::npos) << text;
    // If a planted temporary link were renamed over the dictionary, the dictionary would itself
    // become a link to the victim.
    EXPECT_FALSE(fs::is_symlink(user + "/user_dict.txt"));
  };
  // Returns a check rather than running it; type is captured by value because the outer call has
  // ended by the time the check runs.
  auto stillThere = [](fs::file_type type) {
    return [type](const std::string& user) {
      // symlink_status looks at the link itself, where status would follow it and report the
      // device behind it.
      EXPECT_EQ(fs::symlink_status(user + "/user_dict.txt").type(), type);
    };
  };
  const Case cases[] = {
      {"temporary-file links",
       [&](const std::string& user, const std::string& victim) {
         test::TempDir::writeTo(user + "/user_dict.txt", words);
         // Writing through a link at the temporary name would replace the victim's text, so these
         // names must not be opened as they are found.
         fs::create_symlink(victim, user + "/user_dict.txt.tmp");
         fs::create_symlink(victim, user + "/settings.ini.tmp");
       },
       "choose nihao 1", 0, dictKept},
      {"temporary-file hard link",
       [&](const std::string& user, const std::string& victim) {
         test::TempDir::writeTo(user + "/user_dict.txt", words);
         // A hard link looks like an ordinary file, so testing for symbolic links does not reveal
         // it; truncating it would still empty the victim.
         fs::create_hard_link(victim, user + "/user_dict.txt.tmp");
       },
       "choose nihao 1", 0, dictKept},
      {"UTF-16 dictionary",
       [&](const std::string& user, const std::string&) {
         test::TempDir::writeTo(user + "/user_dict.txt", utf16le(words));
       },
       "choose nihao 1", 0, dictKept},
      {"blanks for tabs",
       [&](const std::string& user, const std::string&) {
         test::TempDir::writeTo(user + "/user_dict.txt", blanks);
       },
       "choose nihao 1", 0,
       [&](const std::string& user) {
         // A file in which no row can be read is set aside whole under another name, and a new
         // dictionary starts with the chosen word.
         EXPECT_EQ(readFile(user + "/user_dict.txt.unreadable"), blanks);
         EXPECT_NE(readFile(user + "/user_dict.txt").find("你好\tni hao\t1\t"), std::string::npos);
       }},
      {"FIFO",
       [&](const std::string& user, const std::string&) {
         // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain
         // open would hang.
         ASSERT_EQ(::mkfifo((user + "/user_dict.txt").c_str(), 0600), 0);
       },
       "choose nihao 1", 3, stillThere(fs::file_type::fifo)},
      {"link to an endless device",
       [&](const std::string& user, const std::string&) {
         // Reading /dev/zero has no end, so the dictionary cannot simply be read until the end of
         // the file.
         fs::create_symlink("/dev/zero", user + "/user_dict.txt");
       },
       "choose nihao 1", 3, stillThere(fs::file_type::symlink)},
      {"directory in place of the dictionary",
       [&](const std::string& user, const std::string&) {
         fs::create_directory(user + "/user_dict.txt");
       },
       "choose nihao 1", 3, stillThere(fs::file_type::directory)},
      {"directory in place of the settings",
       [&](const std::string& user, const std::string&) {
         test::TempDir::writeTo(user + "/user_dict.txt", words);
         // Trouble with the settings must not cost the words: the dictionary is still saved and
         // the exit code stays 0.
         fs::create_directory(user + "/settings.ini");
       },
       "choose nihao 1", 0,
       [&](const std::string& user) {
         dictKept(user);
         EXPECT_TRUE(fs::is_directory(user + "/settings.ini"));
       }},
      {"settings.ini that cannot be read",
       [&](const std::string& user, const std::string&) {
         test::TempDir::writeTo(user + "/user_dict.txt", words);
         ASSERT_EQ(::mkfifo((user + "/settings.ini").c_str(), 0600), 0);
       },
       "choose nihao 1", 0,
       [&](const std::string& user) {
         dictKept(user);
         EXPECT_EQ(fs::symlink_status(user + "/settings.ini").type(), fs::file_type::fifo);
       }},
      {"dictionary that is a link",
       [&](const std::string& user, const std::string&) {
         fs::create_directories(user + "/real");
         test::TempDir::writeTo(user + "/real/words.txt", words);
         // Here the link is the user's own and is kept: the new word goes into the file it points
         // to.
         fs::create_symlink(user + "/real/words.txt", user + "/user_dict.txt");
       },
       "choose nihao 1", 0,
       [&](const std::string& user) {
         EXPECT_TRUE(fs::is_symlink(user + "/user_dict.txt"));
         EXPECT_NE(readFile(user + "/real/words.txt").find("你好\tni hao\t1\t"), std::string::npos);
         // The loop looks for leftovers beside user_dict.txt only, so the directory of the link's
         // target is checked here.
         EXPECT_TRUE(test::tempFilesBeside(user + "/real/words.txt").empty());
       }},
      {"private dictionary",
       [&](const std::string& user, const std::string&) {
         test::TempDir::writeTo(user + "/user_dict.txt", words);
         ASSERT_EQ(::chmod((user + "/user_dict.txt").c_str(), 0600), 0);
       },
       "choose nihao 1", 0,
       [&](const std::string& user) {
         struct stat st {};
         ASSERT_EQ(::stat((user + "/user_dict.txt").c_str(), &st), 0);
         // A save that renames a new file into place does not inherit the old file's mode, so it
         // has to be carried over. The mask drops the file type bits from st_mode.
         EXPECT_EQ(st.st_mode & 0777, 0600u);
       }},
      {"lines in another encoding",
       [&](const std::string& user, const std::string&) {
         // In UTF-8 the byte C4 must be followed by one from 80 to BF, and E3 is not, so this row
         // is not valid text.
         test::TempDir::writeTo(user + "/user_dict.txt", words + "\xC4\xE3\tni\t3\t0\t3\t0\n");
       },
       "choose nihao 1", 0,
       [&](const std::string& user) {
         dictKept(user);
         // The leading newline in the search shows that the odd row still starts a line of its
         // own, with its bytes untouched.
         EXPECT_NE(readFile(user + "/user_dict.txt").find("\n\xC4\xE3\tni\t3\t0\t3\t0\n"),
                   std::string::npos);
       }},
      {"backup and link beside the dictionary",
       [&](const std::string& user, const std::string& victim) {
         test::TempDir::writeTo(user + "/user_dict.txt", words);
         test::TempDir::writeTo(user + "/user_dict_backup_2024.txt", "山\tshan\t1\t0\t3\t0\n");
         fs::create_symlink(victim, user + "/user_dict (1).txt");
       },
       "choose nihao 1", 0,
       [&](const std::string& user) {
         dictKept(user);
         EXPECT_TRUE(fs::exists(user + "/user_dict_backup_2024.txt"));
         EXPECT_TRUE(fs::is_symlink(user + "/user_dict (1).txt"));
         // A backup beside the dictionary is left where it is, and its word is not taken in.
         EXPECT_EQ(readFile(user + "/user_dict.txt").find("山"), std::string::npos);
       }},
      // The lock between two kavri saving at once cannot be had: the save goes ahead
      // without it (the check before the rename still guards the file), says so, and
      // leaves what is there alone.
      {"directory in place of the save lock",
       [&](const std::string& user, const std::string&) {
         test::TempDir::writeTo(user + "/user_dict.txt", words);
         fs::create_directory(user + "/user_dict.txt.lock");
       },
       "choose nihao 1", 0,
       [&](const std::string& user) {
         dictKept(user);
         EXPECT_TRUE(fs::is_directory(user + "/user_dict.txt.lock"));
       }},
      {"save lock that is a link",
       [&](const std::string& user, const std::string& victim) {
         test::TempDir::writeTo(user + "/user_dict.txt", words);
         // Opening the lock through the link could create or change a file elsewhere; the victim's
         // text is compared in the loop.
         fs::create_symlink(victim, user + "/user_dict.txt.lock");
       },
       "choose nihao 1", 0,
       [&](const std::string& user) {
         dictKept(user);
         EXPECT_TRUE(fs::is_symlink(user + "/user_dict.txt.lock"));
       }},
      {"names file that is a directory",
       [&](const std::string& user, const std::string&) { fs::create_directory(user + "/names"); },
       "names import '" + dir.file("u/names") + "' --person", 1,
       [&](const std::string& user) { EXPECT_TRUE(fs::is_directory(user + "/names")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string user = dir.file("u");
    // Clears what the previous row left; links are removed themselves, not the files they point
    // to.
    fs::remove_all(user);
    fs::create_directories(user);
    // Written anew for each row, so that one row's damage cannot show up in the next.
    std::string victim = dir.write("victim.txt", "unrelated\n");
    c.setup(user, victim);
    // A command that hangs is stopped after 60 seconds and timeout then exits with 124, which
    // fails the comparison below. As the line starts with timeout, run is told not to add the
    // program itself.
    CliRun r = run(
        "timeout 60 '" + cliPath().string() + "' " + data() + " --user '" + user + "' " + c.command,
        "", "", false);
    EXPECT_EQ(r.code, c.code) << r.err;
    // Exit code 3 means the choice could not be stored, and the user has to be told.
    if (c.code == 3) {
      EXPECT_NE(r.err.find("warning"), std::string::npos) << r.err;
    }
    EXPECT_EQ(readFile(victim), "unrelated\n");
    c.check(user);
    EXPECT_TRUE(test::tempFilesBeside(user + "/user_dict.txt").empty());
  }
}

// Letters beyond the composition's cap are refused: a huge line converts its beginning,
// quickly and in little memory, and says so.
TEST_F(CliTest, LongLinesStopAtTheCompositionCap) {
  std::string line;
  while (line.size() < 100000) line += "zhongguo";
  // The cap must hold both when a line is taken whole and when its letters arrive one at a time.
  for (const char* mode : {"", " --keys"}) {
    SCOPED_TRACE(mode);
    CliRun r = run(data() + mode, line + "\nzhongguo\n");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> lines = split(r.out, '\n');
    ASSERT_EQ(lines.size(), 3u);
    std::string first = split(lines[0], '\t')[0];
    // The 200 letters make 200 / 8 = 25 times zhongguo, hence 25 words of 6 bytes, or 150 bytes.
    EXPECT_EQ(first.size(), std::string("中国").size() * (kMaxCompositionLetters / 8));
    // The refused letters are dropped and do not spill into the next line.
    EXPECT_EQ(split(lines[1], '\t')[0], "中国");
    EXPECT_NE(r.err.find("line 1: only the first 200 letters"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kavri
