// Whole-file views: mapped or read, moved, and grown by hand.
#include "core/fs_map.h"

#include <gtest/gtest.h>

#include "core_test_util.h"

namespace kavri {
namespace {

TEST(FileTextTest, OpensWhatTheFileHolds) {
  test::TempDir dir;
  std::string big(100000, 'x');
  big[99999] = '\n';
  struct Case {
    const char* name;
    std::string content;
  };
  for (const Case& c :
       {Case{"small.txt", "中\tzhong\t5\n"}, Case{"empty.txt", ""}, Case{"big.txt", big}}) {
    FileText text;
    ASSERT_TRUE(text.open(dir.write(c.name, c.content))) << c.name;
    EXPECT_EQ(text.view(), c.content) << c.name;
    // A moved view still shows the same bytes; the source is left empty.
    FileText moved = std::move(text);
    EXPECT_EQ(moved.view(), c.content) << c.name;
    EXPECT_TRUE(text.view().empty()) << c.name;  // NOLINT(bugprone-use-after-move)
  }
  FileText missing;
  EXPECT_FALSE(missing.open(dir.file("absent.txt")));
  EXPECT_TRUE(missing.view().empty());
}

TEST(FileTextTest, AppendingCopiesAMappedFileFirst) {
  test::TempDir dir;
  std::string path = dir.write("words.txt", "a\tb\n");
  FileText text;
  ASSERT_TRUE(text.open(path));
  text.append("c\td\n");
  EXPECT_EQ(text.view(), "a\tb\nc\td\n");
  text.append("e");
  EXPECT_EQ(text.view(), "a\tb\nc\td\ne");
  FileText typed(std::string("x"));
  typed.append("y");
  EXPECT_EQ(typed.view(), "xy");
  // The file itself is never written.
  FileText again;
  ASSERT_TRUE(again.open(path));
  EXPECT_EQ(again.view(), "a\tb\n");
}

}  // namespace
}  // namespace kavri
