#include "front/main_userdir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kavri {
namespace {

// Directories as a set; a directory can be created only inside an existing one, so a
// drive that is not in the set behaves like one that is not mounted.
struct FakeFs {
  // D: exists but is empty and Q: is left out, which gives one drive to create on and one that
  // fails.
  std::set<std::wstring> dirs{L"C:", L"C:\\kavri", L"C:\\Users", L"C:\\Users\\me", L"D:"};
  // Holds refused attempts as well as successful ones, in call order.
  std::vector<std::wstring> createCalls;

  // The returned function keeps a pointer to this object, so it may be called only while the
  // object stays at the same address.
  PathTest isDirectory() {
    return [this](const std::wstring& p) { return dirs.count(p) > 0; };
  }
  PathTest createDirectory() {
    return [this](const std::wstring& p) {
      createCalls.push_back(p);
      // For D:\Sync\kavri the parent is D:\Sync. A bare drive has no backslash, so it has no
      // parent and is refused.
      size_t cut = p.rfind(L'\\');
      if (cut == std::wstring::npos || dirs.count(p) || !dirs.count(p.substr(0, cut))) {
        return false;
      }
      dirs.insert(p);
      return true;
    };
  }
};

std::wstring fakeExpand(const std::wstring& s) {
  const std::wstring var = L"%USERPROFILE%";
  std::wstring out = s;
  for (size_t at; (at = out.find(var)) != std::wstring::npos;) {
    out.replace(at, var.size(), L"C:\\Users\\me");
  }
  return out;
}

// Marks its output so the tests see which decoder ran.
std::wstring fakeAnsi(std::string_view bytes) {
  std::wstring out = L"ANSI:";
  // Going through unsigned char keeps byte 0xCD as 0xCD; a signed char would be sign-extended into
  // another character.
  for (char c : bytes) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

std::wstring decode(const std::string& bytes) {
  return decodePointerFile(bytes, fakeAnsi, fakeExpand);
}

TEST(PointerFileTest, FirstLineIsTrimmedDecodedAndExpanded) {
  struct Case {
    std::string bytes;
    std::wstring expected;
  };
  // Quotes and blanks round the path go, but its last backslash stays. An empty first line gives
  // an empty result instead of moving on to the second. U+1D11E less 0x10000 is 0xD11E, which
  // splits into 0x34 and 0x11E, hence D834 DD1E.
  const std::vector<Case> cases = {
      {"\xEF\xBB\xBF\"%USERPROFILE%\\OneDrive\\kavri\"\r\n", L"C:\\Users\\me\\OneDrive\\kavri"},
      {" \t\"D:\\My Sync\\\" \t\nE:\\second line", L"D:\\My Sync\\"},
      {"D:\\x\rjunk", L"D:\\x"},
      {"D:\\\xE5\x90\x8C\xE6\xAD\xA5", L"D:\\\u540c\u6b65"},                    // UTF-8 同步
      {"D:\\\xF0\x9D\x84\x9E", std::wstring(L"D:\\") + L'\xD834' + L'\xDD1E'},  // a pair
      {"D:\\\xCD\xAC\xB2\xBD", L"ANSI:D:\\\xCD\xAC\xB2\xBD"},  // GBK bytes are not UTF-8
      {"\"\"\r\n", L""},
      {"\xEF\xBB\xBF", L""},
      {"", L""},
      {"\r\nD:\\second", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.expected) << c.bytes;
}

TEST(PointerFileTest, OnlyTheFirst1023BytesCount) {
  std::string bytes = "D:\\" + std::string(2000, 'a');
  EXPECT_EQ(decode(bytes).size(), kPointerFileMaxBytes);
  // The byte-order mark is part of the 1023 bytes.
  EXPECT_EQ(decode("\xEF\xBB\xBF" + bytes).size(), kPointerFileMaxBytes - 3);
}

TEST(PointerFileTest, StrictUtf8RejectsMalformedSequences) {
  const std::vector<std::string> bad = {
      "\xC0\xAF",          // overlong slash
      "\xE0\x80\xAF",      // overlong, three bytes
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xE4\xB8",          // truncated
      "\x80",              // lone continuation
      "\xFF",
  };
  for (const std::string& b : bad) {
    std::wstring out = L"x";
    // One bad sequence fails the whole conversion despite the valid start, and the pointer file
    // then goes to the ANSI decoder.
    EXPECT_FALSE(utf8ToUtf16Strict("ok" + b, out)) << b;
    EXPECT_EQ(decode("D:\\" + b).substr(0, 5), L"ANSI:") << b;
  }
  std::wstring out;
  EXPECT_TRUE(utf8ToUtf16Strict("\xEF\xBF\xBF\xF4\x8F\xBF\xBF", out));
  EXPECT_EQ(out.size(), 3u);
}

TEST(EnsureDirectoryTest, CreatesLevelByLevelButNeverADriveRoot) {
  struct Case {
    std::wstring path;
    bool ok;
    std::vector<std::wstring> creates;
  };
  // Parents are created before children, and Q:\a is attempted once although its drive is missing.
  const std::vector<Case> cases = {
      {L"C:\\kavri", true, {}},
      {L"D:\\Sync\\kavri", true, {L"D:\\Sync", L"D:\\Sync\\kavri"}},
      {L"D:", true, {}},
      {L"Q:", false, {}},  // a bare drive is only tested
      {L"Q:\\a", false, {L"Q:\\a"}},
      {L"", false, {}},
  };
  for (const Case& c : cases) {
    FakeFs fs;
    EXPECT_EQ(ensureDirectory(c.path, fs.isDirectory(), fs.createDirectory()), c.ok) << c.path;
    EXPECT_EQ(fs.createCalls, c.creates) << c.path;
  }
}

TEST(DirTextTest, TrimmedCandidateAndExecutableDirectory) {
  EXPECT_EQ(trimDirCandidate(L"D:\\Sync\\\\\"\\"), L"D:\\Sync");
  EXPECT_EQ(trimDirCandidate(L"\"\\"), L"");
  EXPECT_EQ(trimDirCandidate(L"\"D:\\x"), L"\"D:\\x") << "only the end is trimmed";
  EXPECT_EQ(dirOfModulePath(L"C:\\Program Files\\kavri\\kavri.exe"), L"C:\\Program Files\\kavri");
  EXPECT_EQ(dirOfModulePath(L"kavri.exe"), L".");
}

TEST(DirTextTest, PathsAreMadeAbsoluteAgainstTheProgramsFolderAndFolded) {
  const std::wstring exe = L"C:\\Program Files\\kavri";
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"user2", L"C:\\Program Files\\kavri\\user2"},
      {L".\\sync\\..\\data", L"C:\\Program Files\\kavri\\data"},
      {L"..\\kavri-data", L"C:\\Program Files\\kavri-data"},
      {L"..\\..\\..\\..\\up", L"C:\\up"},  // never above the drive
      {L"sync/kavri", L"C:\\Program Files\\kavri\\sync\\kavri"},
      {L"\\Sync\\kavri", L"C:\\Sync\\kavri"},  // from the root of the program's drive
      {L"D:\\Sync\\.\\kavri\\\\x\\..", L"D:\\Sync\\kavri"},
      {L"d:/sync/kavri", L"d:\\sync\\kavri"},
      {L"D:\\", L"D:"},
      {L"\\\\server\\share\\..\\..\\kavri", L"\\\\server\\share\\kavri"},
      {L"D:", L"D:"},
      {L"D:x", L"D:x"},
      {L"", L""},
  };
  for (const auto& [path, want] : cases)
    EXPECT_EQ(absoluteDirPath(path, exe), want) << utf8FromUtf16(path);
}

// The cases fill this by position, so the order of the fields matters. An env without a value
// means the variable is not set.
struct Sources {
  bool optionGiven = false;
  std::wstring option;
  std::optional<std::wstring> env;
  std::optional<std::string> pointer;
};

struct Resolved {
  UserDirChoice choice;
  bool pointerRead = false;
  FakeFs fs;
};

// The callbacks refer to r and its file system, so the resolver has to run before r is returned.
Resolved resolve(const Sources& s) {
  Resolved r;
  UserDirSources src;
  src.optionGiven = s.optionGiven;
  src.optionValue = s.option;
  src.envValue = s.env;
  src.readPointerFile = [&] {
    r.pointerRead = true;
    return s.pointer;
  };
  src.ansiDecode = fakeAnsi;
  src.expandEnv = fakeExpand;
  src.isDirectory = r.fs.isDirectory();
  src.createDirectory = r.fs.createDirectory();
  src.exeDir = L"C:\\kavri";
  r.choice = resolveUserDir(src);
  return r;
}

TEST(ResolveUserDirTest, PrecedenceOptionThenEnvironmentThenPointerFileThenDefault) {
  const std::string pointer = "\xEF\xBB\xBF\"%USERPROFILE%\\ptr\"\r\n";
  struct Case {
    const char* what;
    Sources sources;
    std::wstring dir;
  };
  const std::vector<Case> cases = {
      {"option wins", {true, L"D:\\opt\\\\", L"D:\\env", pointer}, L"D:\\opt"},
      {"option expands variables", {true, L"%USERPROFILE%\\o", {}, {}}, L"C:\\Users\\me\\o"},
      {"empty option falls through",
       {true, L"", L"%USERPROFILE%\\env", pointer},
       L"C:\\Users\\me\\env"},
      {"empty environment value", {false, L"", L"", pointer}, L"C:\\Users\\me\\ptr"},
      {"too long environment value",
       {false, L"", L"D:\\" + std::wstring(257, L'e'), pointer},
       L"C:\\Users\\me\\ptr"},
      {"longest environment value",
       {false, L"", L"D:\\" + std::wstring(256, L'e'), pointer},
       L"D:\\" + std::wstring(256, L'e')},
      {"pointer file", {false, L"", {}, pointer}, L"C:\\Users\\me\\ptr"},
      {"empty pointer file", {false, L"", {}, std::string("\r\n")}, L"C:\\kavri\\user"},
      {"nothing configured", {false, L"", {}, {}}, L"C:\\kavri\\user"},
      // A relative folder lies beside the program, wherever the start was made from.
      {"relative option", {true, L"user2", {}, {}}, L"C:\\kavri\\user2"},
      {"relative environment value", {false, L"", L"..\\Users\\me", {}}, L"C:\\Users\\me"},
      {"relative pointer file",
       {false, L"", {}, std::string("sync\\kavri\r\n")},
       L"C:\\kavri\\sync\\kavri"},
  };
  for (const Case& c : cases) {
    Resolved r = resolve(c.sources);
    EXPECT_EQ(r.choice.dir, c.dir) << c.what;
    EXPECT_EQ(r.choice.warning, L"") << c.what;
    EXPECT_TRUE(r.fs.dirs.count(c.dir)) << c.what << ": the directory must exist afterwards";
  }
  EXPECT_FALSE(resolve({true, L"D:\\opt", {}, pointer}).pointerRead)
      << "the pointer file is not read when an option decides";
}

TEST(ResolveUserDirTest, UnusableDirectoryWarnsAndFallsBackToDefault) {
  struct Case {
    Sources sources;
    std::wstring shown;
  };
  // The warning shows the trimmed text. The third value is not empty until it is trimmed, so it
  // counts as given and warns, where an empty value is passed over.
  const std::vector<Case> cases = {
      {{false, L"", {}, std::string("\"Q:\\Sync\\kavri\\\"")}, L"Q:\\Sync\\kavri"},
      {{true, L"Q:\\x --minimized", {}, {}}, L"Q:\\x --minimized"},
      {{false, L"", L"\\\"\\", {}}, L""},  // nothing left after trimming
      {{false, L"", L"Q:", {}}, L"Q:"},
  };
  for (const Case& c : cases) {
    Resolved r = resolve(c.sources);
    EXPECT_EQ(r.choice.dir, L"C:\\kavri\\user");
    EXPECT_EQ(r.choice.warning, userDirWarning(c.shown));
    EXPECT_TRUE(r.fs.dirs.count(L"C:\\kavri\\user")) << "the default is created";
  }
  // Spelled out once, because the loop above compares with userDirWarning's own output and would
  // not notice changed wording.
  EXPECT_EQ(userDirWarning(L"Q:\\x"),
            L"指定的用户数据目录不可用：\nQ:\\x\n\n已回退到默认目录（本次运行不会同步）。");
}

}  // namespace
}  // namespace kavri
