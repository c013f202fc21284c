/*
 * Checks how the user's data folder is relocated, from the typed text to the copied files and the
 * question shown afterwards. Path rules run on plain strings: lower-casing, variable expansion,
 * directory tests and link resolution are handed in as callbacks, so the Windows paths need not
 * exist. The copying runs between two temporary folders through a callback table built on
 * std::filesystem, in which chosen source names can be made to fail. One test then starts a real
 * Engine on the target folder to show that the conflict copy left by the move is merged.
 */
#include "front/userdir_move.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/utf.h"
#include "core_test_util.h"

namespace kavri {
namespace {

// Folds A to Z only and leaves other characters as they are, so the result does not depend on the
// locale. It stands in for the system's lower-casing wherever a path or file name is compared.
std::wstring asciiLower(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return s;
}

TEST(UserDirMoveTest, InputIsTrimmedOfBlanksLineBreaksAndQuotes) {
  // Blanks and both kinds of quote are stripped in whatever order they are mixed, so the last case
  // shrinks to nothing. A trailing backslash is part of the text and stays.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"  \"%USERPROFILE%\\OneDrive\\kavri\\\"\t", L"%USERPROFILE%\\OneDrive\\kavri\\"},
      {L"'D:\\sync'\r\n", L"D:\\sync"},
      {L"D:\\my data", L"D:\\my data"},  // inner blanks belong to the path
      {L" \" ' \t", L""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(trimUserDirInput(in), out) << utf8FromUtf16(in);
}

TEST(UserDirMoveTest, NestingIsRefusedBothWaysButNotForSiblingsWithACommonPrefix) {
  const struct {
    const wchar_t* newDir;
    const wchar_t* current;
    bool nested;
  } cases[] = {
      {L"C:\\kavri\\user\\sync", L"C:\\kavri\\user", true},
      {L"C:\\KAVRI", L"c:\\kavri\\user\\", true},
      {L"C:/kavri/user/x", L"C:\\kavri\\user", true},
      {L"C:\\kavri\\user2", L"C:\\kavri\\user", false},
      {L"C:\\kavri\\user", L"C:\\kavri\\user", false},  // the same folder: nothing to move
      {L"D:\\sync\\kavri", L"C:\\kavri\\user", false},
      // Spelled with "." and "..", the paths are what they name.
      {L"C:\\kavri\\user2\\..\\user\\sync", L"C:\\kavri\\user", true},
      {L"C:\\kavri\\.\\user\\", L"C:\\kavri\\user\\x\\..\\..", true},
      {L"C:\\kavri\\user\\..\\user2", L"C:\\kavri\\user", false},
      // D:\Sync is a link to C:\kavri: a folder in it lies in the current one.
      {L"D:\\Sync\\user\\x", L"C:\\kavri\\user", true},
      {L"D:\\SYNC", L"C:\\kavri\\user", true},
  };
  // Final paths as the system would tell them: a link followed, upper case kept.
  const FinalPath finalPath = [](const std::wstring& p) -> std::wstring {
    const std::wstring lowered = asciiLower(p);
    if (lowered.starts_with(L"d:\\sync")) return L"C:\\KAVRI" + p.substr(7);
    return {};
  };
  for (const auto& c : cases)
    EXPECT_EQ(userDirsNested(c.newDir, c.current, asciiLower, finalPath), c.nested)
        << utf8FromUtf16(c.newDir) << " vs " << utf8FromUtf16(c.current);
  EXPECT_TRUE(sameUserDir(L"d:\\sync\\user", L"C:\\kavri\\user\\", asciiLower, finalPath));
  // No final-path callback here: slashes, the "." part and letter case must be settled from the
  // text alone.
  EXPECT_TRUE(sameUserDir(L"C:/kavri/./user", L"c:\\KAVRI\\user", asciiLower));
  EXPECT_FALSE(sameUserDir(L"C:\\kavri\\user2", L"C:\\kavri\\user", asciiLower, finalPath));
}

TEST(UserDirMoveTest, MovedFilesAreTheDictionaryItsConflictCopiesSettingsAndTheMarker) {
  // Both ends of a name count: my_user_dict.txt fails at the front, user_dict.txt.bak at the back.
  // Letter case does not matter.
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"user_dict.txt", true},      {L"User_Dict.TXT", true},
      {L"user_dict (1).txt", true},  {L"user_dict-laptop.txt", true},
      {L"settings.ini", true},       {L"welcome_done", true},
      {L"user_dict.txt.bak", false}, {L"user_dict.txt.unreadable", false},
      {L"user_dict.tx", false},      {L"sync_merge.log", false},
      {L"user_dict.bak.ini", false}, {L"my_user_dict.txt", false},
  };
  for (const auto& [name, moved] : cases)
    EXPECT_EQ(isMovedUserFile(name, asciiLower), moved) << utf8FromUtf16(name);
}

// Directories as a set, created only inside an existing one.
struct FakeDirs {
  // The drive itself is listed because createDirectory looks up the parent: C:\x can be made,
  // while Q:\nowhere cannot, as Q: is absent.
  std::set<std::wstring> dirs{L"C:", L"C:\\Users", L"C:\\Users\\me", L"C:\\kavri",
                              L"C:\\kavri\\user"};
  PathTest isDirectory() {
    // The callback captures this, so the FakeDirs object must outlive every use of it.
    return [this](const std::wstring& p) { return dirs.count(p) > 0; };
  }
  PathTest createDirectory() {
    return [this](const std::wstring& p) {
      const size_t cut = p.rfind(L'\\');
      // Refusing a folder whose parent is missing makes the caller create the levels from the top
      // down, one at a time.
      if (cut == std::wstring::npos || !dirs.count(p.substr(0, cut))) return false;
      // insert reports false for a folder that is already there, so creating it twice counts as a
      // failure.
      return dirs.insert(p).second;
    };
  }
};

std::wstring fakeExpand(std::wstring s) {
  const std::wstring var = L"%USERPROFILE%";
  // Replaces every occurrence; the loop ends because the replacement does not contain the variable
  // again.
  for (size_t at; (at = s.find(var)) != std::wstring::npos;)
    s.replace(at, var.size(), L"C:\\Users\\me");
  return s;
}

TEST(UserDirMoveTest, TargetKeepsThePointerTextUnexpandedAndCreatesTheExpandedFolder) {
  FakeDirs fs;
  std::wstring status;
  const std::optional<UserDirTarget> target = userDirTarget(
      {L"  \"%USERPROFILE%\\OneDrive\\kavri\\\" ", L"C:\\kavri\\user", true, L"C:\\kavri"},
      fakeExpand, fs.isDirectory(), fs.createDirectory(), asciiLower, status);
  ASSERT_TRUE(target.has_value()) << utf8FromUtf16(status);
  // Only the outer blanks and quotes are gone: the variable and the trailing backslash survive in
  // the pointer text, while dir has the variable expanded and the backslash dropped.
  EXPECT_EQ(target->pointerText, L"%USERPROFILE%\\OneDrive\\kavri\\");
  EXPECT_EQ(target->dir, L"C:\\Users\\me\\OneDrive\\kavri");
  // OneDrive did not exist either, so both levels had to be created, the parent first.
  EXPECT_TRUE(fs.dirs.count(L"C:\\Users\\me\\OneDrive"));
  EXPECT_TRUE(fs.dirs.count(L"C:\\Users\\me\\OneDrive\\kavri"));
}

TEST(UserDirMoveTest, TargetStopsWithTheStatusOfTheFirstFailedRule) {
  const struct {
    const wchar_t* text;
    bool migrate;
    const wchar_t* status;
  } cases[] = {
      {L"  \"\" ", true, kUdEmptyText},
      {L"Q:\\nowhere", true, kUdCreateFailedText},
      {L"C:\\kavri\\user\\sync", true, kUdNestedText},
      {L"C:\\kavri", true, kUdNestedText},
  };
  for (const auto& c : cases) {
    // A fresh set for each case, since a folder created in one would otherwise still exist in the
    // next.
    FakeDirs fs;
    std::wstring status;
    EXPECT_FALSE(userDirTarget({c.text, L"C:\\kavri\\user", c.migrate, L"C:\\kavri"}, fakeExpand,
                               fs.isDirectory(), fs.createDirectory(), asciiLower, status))
        << utf8FromUtf16(c.text);
    EXPECT_EQ(status, c.status) << utf8FromUtf16(c.text);
  }
  // Without the move a parent folder is only a pointer: nothing would be copied into itself.
  FakeDirs fs;
  std::wstring status;
  // The same paths as the last refused case; only the migrate flag differs.
  EXPECT_TRUE(userDirTarget({L"C:\\kavri", L"C:\\kavri\\user", false, L"C:\\kavri"}, fakeExpand,
                            fs.isDirectory(), fs.createDirectory(), asciiLower, status));
}

// The move on real folders: files as the Win32 glue sees them ('\' joins are mapped to '/').
class UserDirMoveFilesTest : public ::testing::Test {
 protected:
  static std::filesystem::path native(const std::wstring& path) {
    std::wstring p = path;
    std::replace(p.begin(), p.end(), L'\\', L'/');
    return std::filesystem::path(utf8FromUtf16(p));
  }
  static std::wstring wide(const std::string& s) { return utf16FromUtf8(s); }

  UserDirMoveFs realFs() {
    UserDirMoveFs fs;
    fs.listFiles = [](const std::wstring& dir) {
      std::vector<std::wstring> names;
      // Subfolders are left out, so a directory with a dictionary-like name is never offered for
      // copying.
      for (const auto& e : std::filesystem::directory_iterator(native(dir)))
        if (e.is_regular_file()) names.push_back(wide(e.path().filename().string()));
      // directory_iterator promises no order; sorting keeps results repeatable where a test
      // compares a list in order.
      std::sort(names.begin(), names.end());
      return names;
    };
    fs.exists = [](const std::wstring& p) { return std::filesystem::exists(native(p)); };
    fs.copyNew = [this](const std::wstring& from, const std::wstring& to) {
      // The source name is matched, so a dictionary copied under another target name fails too.
      // The set is read at each call and may be filled after realFs().
      if (failing.count(native(from).filename().string())) return false;
      std::error_code ec;
      // With copy_options::none an existing target is an error, reported through ec as false
      // instead of an exception, so nothing is overwritten.
      return std::filesystem::copy_file(native(from), native(to),
                                        std::filesystem::copy_options::none, ec);
    };
    fs.lower = asciiLower;
    return fs;
  }

  // Reads raw bytes. A missing file reads as empty, which is why the empty welcome_done is checked
  // with exists instead.
  std::string read(const test::TempDir& dir, const std::string& name) {
    std::ifstream in(dir.file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  test::TempDir current, target;
  std::set<std::string> failing;  // source names whose copy fails
};

TEST_F(UserDirMoveFilesTest, QualifyingFilesAreCopiedAndNothingIsOverwritten) {
  current.write("user_dict.txt", "你好\tni hao\t3\t0\t3\t0\n");
  current.write("settings.ini", "flat_rising=0\nnasal=1\n");
  current.write("welcome_done", "");
  current.write("user_dict (1).txt", "x");
  current.write("sync_merge.log", "old");
  current.write("user_dict.txt.bak", "old");
  std::filesystem::create_directory(current.file("user_dict2.txt"));
  target.write("settings.ini", "flat_rising=1\nnasal=1\n");

  const UserDirMoveResult r = moveUserFiles(wide(current.str()), wide(target.str()), realFs());
  EXPECT_EQ(r.copied, 3);  // the dictionary, its copy and the marker; settings.ini existed
  EXPECT_TRUE(r.conflictCopy.empty());
  // settings.ini was not copied, yet a file already present in the target does not count as
  // failed.
  EXPECT_TRUE(r.failedEssential.empty());
  EXPECT_EQ(read(target, "settings.ini"), "flat_rising=1\nnasal=1\n");
  EXPECT_EQ(read(target, "user_dict.txt"), read(current, "user_dict.txt"));
  EXPECT_TRUE(std::filesystem::exists(target.file("welcome_done")));
  EXPECT_FALSE(std::filesystem::exists(target.file("sync_merge.log")));
  EXPECT_FALSE(std::filesystem::exists(target.file("user_dict.txt.bak")));
  EXPECT_FALSE(std::filesystem::exists(target.file("user_dict2.txt")));
}

// A folder that already holds a dictionary (another computer's, synchronised) keeps it, and
// the words learned here arrive beside it under a name the next start merges.
TEST_F(UserDirMoveFilesTest, AnExistingDictionaryGetsTheCurrentOneAsAConflictCopyThatIsMerged) {
  current.write("user_dict.txt", "你好\tni hao\t3\t0\t3\t0\n");
  target.write("user_dict.txt", "李力\tli li\t5\t0\t3\t0\n");
  target.write("user_dict-moved.txt", "力量\tli liang\t2\t0\t3\t0\n");  // an earlier move's

  const UserDirMoveResult r = moveUserFiles(wide(current.str()), wide(target.str()), realFs());
  EXPECT_EQ(r.copied, 1);
  // user_dict-moved.txt is taken, so the name gets the number 2 and the earlier copy stays as it
  // was.
  EXPECT_EQ(r.conflictCopy, L"user_dict-moved-2.txt");
  EXPECT_EQ(read(target, "user_dict.txt"), "李力\tli li\t5\t0\t3\t0\n");
  EXPECT_EQ(read(target, "user_dict-moved.txt"), "力量\tli liang\t2\t0\t3\t0\n");

  Engine eng;
  ASSERT_TRUE(eng.init(std::string(KAVRI_FIXTURE_DIR) + "/stroke", target.str()));
  std::vector<Entry> words;
  eng.dict().listLearned(words);
  std::set<std::string> got;
  for (const Entry& e : words) got.insert(e.word);
  // One word from each of the three files: the target's own dictionary and both conflict copies.
  EXPECT_EQ(got, (std::set<std::string>{"你好", "李力", "力量"}));
  EXPECT_FALSE(std::filesystem::exists(target.file("user_dict-moved-2.txt")));
}

TEST_F(UserDirMoveFilesTest, FailedCopiesOfTheDictionaryOrSettingsAreReported) {
  current.write("user_dict.txt", "a");
  current.write("settings.ini", "b");
  current.write("welcome_done", "");
  current.write("user_dict-pc.txt", "c");
  failing = {"user_dict.txt", "settings.ini", "welcome_done", "user_dict-pc.txt"};
  const UserDirMoveResult r = moveUserFiles(wide(current.str()), wide(target.str()), realFs());
  EXPECT_EQ(r.copied, 0);
  // All four copies fail, but only the settings and the main dictionary are listed; the marker and
  // the conflict copy are not.
  EXPECT_EQ(r.failedEssential, (std::vector<std::wstring>{L"settings.ini", L"user_dict.txt"}));
  EXPECT_EQ(udEssentialFailedText(r.failedEssential, true),
            L"迁移失败：settings.ini、user_dict.txt 没能复制到新目录，已撤回 kavri_userdir.txt，"
            L"仍用当前目录");
}

TEST(UserDirMoveTest, SavedQuestionCountsTheFilesAndNamesAConflictCopy) {
  // nullopt stands for saving without a move, so the text mentions no file count.
  EXPECT_EQ(udSavedQuestion(std::nullopt), L"已保存。\n\n重启后按新目录加载数据，立即重启吗？");
  UserDirMoveResult moved;
  moved.copied = 3;
  EXPECT_EQ(udSavedQuestion(moved),
            L"已保存，已迁移 3 个文件。\n\n重启后按新目录加载数据，立即重启吗？");
  moved.conflictCopy = L"user_dict-moved.txt";
  // Only the presence of the copy's name is checked, which leaves the wording around it free to
  // change.
  EXPECT_NE(udSavedQuestion(moved).find(L"user_dict-moved.txt"), std::wstring::npos);
}

}  // namespace
}  // namespace kavri
