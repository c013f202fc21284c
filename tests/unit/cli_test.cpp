// Runs the kavri-cli program built beside this test binary, on the core fixture data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/text.h"
#include "core_test_util.h"

namespace kavri {
namespace {

using test::TempDir;

std::filesystem::path cliPath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path().parent_path() / "kavri-cli";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(cliPath())) GTEST_SKIP() << "kavri-cli not built";
  }

  CliRun run(const std::string& args, const std::string& input, const std::string& env = "") {
    std::string in = dir.write("in.txt", input);
    std::string cmd = env + " '" + cliPath().string() + "' " + args + " <'" + in + "' >'" +
                      dir.file("out.txt") + "' 2>'" + dir.file("err.txt") + "'";
    int status = std::system(cmd.c_str());
    CliRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(dir.file("out.txt"));
    r.err = readFile(dir.file("err.txt"));
    return r;
  }

  std::string data() const { return "--data '" + test::coreFixtureDir() + "'"; }

  TempDir dir;
};

TEST_F(CliTest, BatchGivesOneLinePerInputLine) {
  CliRun r = run(data() + " -n 3", "zhongguo\n\nxi'an\r\nzhongguoren\nqqq\n");
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = split(r.out, '\n');
  ASSERT_EQ(lines.size(), 6u);  // five lines and the empty piece after the last newline
  std::vector<std::string> first = split(lines[0], '\t');
  EXPECT_EQ(first[0], "中国");
  EXPECT_LE(first.size(), 3u);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(split(lines[2], '\t')[0], "西安");
  EXPECT_EQ(split(lines[3], '\t')[0], "中国人");
  EXPECT_EQ(lines[4], "qqq");  // nothing converts: the letters as typed
}

// On the shipped data: when the letters split into syllables, the top conversion uses them
// all, invents none (no completion running on past them) and strands none as letters.
TEST_F(CliTest, TopConversionCoversExactlyTheTypedSyllables) {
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
  ASSERT_EQ(lines.size(), std::size(rows) + 1);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const std::string& top = lines[i];
    EXPECT_EQ(top.find_first_of("abcdefghijklmnopqrstuvwxyz'"), std::string::npos)
        << rows[i].input << " " << top;
    EXPECT_GE(utf8Chars(top), rows[i].minChars) << rows[i].input << " " << top;
    EXPECT_LE(utf8Chars(top), rows[i].maxChars) << rows[i].input << " " << top;
  }
}

TEST_F(CliTest, KeysModeMatchesAndLogsEachKeystroke) {
  const std::string input = "zhongguo\nxi'an\n\nzhong\n";
  CliRun whole = run(data(), input);
  std::string log = dir.file("lat.txt");
  CliRun keys = run(data() + " --keys", input, "BENCH_LAT_FILE='" + log + "'");
  ASSERT_EQ(keys.code, 0) << keys.err;
  EXPECT_EQ(keys.out, whole.out);
  std::vector<std::string> lat = split(readFile(log), '\n');
  ASSERT_EQ(lat.size(), 19u);  // 8 + 5 + 5 keystrokes, then the piece after the last newline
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
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

}  // namespace
}  // namespace kavri
