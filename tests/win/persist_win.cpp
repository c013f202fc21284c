// Replacing and reading user files on Windows, where a rename does not replace an existing
// file and other programs (synchronisation clients) hold files open with sharing modes.
// Usage: kavri_persist_test DIR (an empty scratch directory); prints one line per check
// and exits with the number of failed checks.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/dict.h"
#include "core/engine.h"
#include "core/fs_replace.h"

namespace {

int s_failed = 0;

// A failure is only counted, so the checks after it still run.
void check(bool ok, const char* what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
  if (!ok) ++s_failed;
}

// u8string() yields char8_t, which does not convert to std::string, hence the copy byte by byte.
std::string utf8(const std::wstring& w) {
  std::u8string s = std::filesystem::path(w).u8string();
  return std::string(s.begin(), s.end());
}

// A file that cannot be opened reads as an empty string. Binary mode keeps line ends as stored, so
// contents can be compared exactly.
std::string readAll(const std::string& path) {
  std::ifstream in(kavri::pathFromUtf8(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is closed at the end of the statement, so the test itself no longer holds
// the file when a replacement follows. The directory must already exist.
void writeAll(const std::string& path, const std::string& text) {
  std::ofstream(kavri::pathFromUtf8(path), std::ios::binary) << text;
}

// Holds a file open the way another program might: sharing only what share allows.
class Holder {
 public:
  Holder(const std::string& path, DWORD share)
      : h_(CreateFileW(kavri::pathFromUtf8(path).c_str(), GENERIC_READ, share, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Holder() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  // A copy would close the same handle twice.
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

void replaceChecks(const std::string& dir) {
  std::string target = dir + "/user_dict.txt";
  writeAll(target, "old");
  writeAll(target + ".tmp", "new");
  check(kavri::replaceFile(target + ".tmp", target), "replaceFile over an existing file");
  check(readAll(target) == "new", "the target holds the new contents");
  check(!std::filesystem::exists(kavri::pathFromUtf8(target + ".tmp")), "no .tmp left");

  check(kavri::writeFileSafely(target, "second"), "writeFileSafely over an existing file");
  check(readAll(target) == "second", "second save in place");

  // Others may still read, which readAll below relies on, but replacing or deleting the file would
  // need FILE_SHARE_DELETE. The holder lives until the function returns, so saves that should
  // succeed have to come before it.
  Holder holder(target, FILE_SHARE_READ);
  check(holder.valid(), "target opened without delete sharing");
  check(!kavri::writeFileSafely(target, "third"), "save fails while the target is held");
  check(readAll(target) == "second", "held target keeps its contents");
  bool leftover = false;
  for (const auto& entry : std::filesystem::directory_iterator(kavri::pathFromUtf8(dir)))
    leftover =
        leftover || kavri::isTempNameOf(utf8(entry.path().filename().wstring()), "user_dict.txt");
  check(!leftover, "the refused save leaves no temporary file");
}

void unreadableChecks(const std::string& dir) {
  std::string path = dir + "/locked/user_dict.txt";
  std::filesystem::create_directories(kavri::pathFromUtf8(dir + "/locked"));
  std::string old = "# pinyin-rev: 2\n中国\tzhong guo\t9\t100\t3\t0\n";
  writeAll(path, old);
  kavri::Dictionary d;
  {
    // The inner scope matters: its end closes the handle, and only then can the same Dictionary
    // read the file below.
    Holder lock(path, 0);  // no sharing at all: nobody else may read
    check(lock.valid(), "dictionary locked");
    check(!d.loadUser(path), "a locked dictionary is reported unread");
    check(d.userFileUnread, "unread flag set");
  }
  check(d.loadUser(path) && d.userItems.size() == 1, "read once the lock is gone");
}

// The lock two saves of one file take: a second handle of the same process is refused as
// another process would be, and a directory of that name is no lock.
void lockChecks(const std::string& dir) {
  using std::chrono::milliseconds;
  std::string path = dir + "/user_dict.txt.lock";
  kavri::FileLock first, second;
  check(kavri::lockFile(path, milliseconds(0), first) == kavri::LockResult::taken,
        "save lock taken");
  check(kavri::lockFile(path, milliseconds(30), second) == kavri::LockResult::busy,
        "a second save waits and is refused");
  first.release();
  check(kavri::lockFile(path, milliseconds(0), second) == kavri::LockResult::taken,
        "taken again once let go of");
  std::filesystem::create_directories(kavri::pathFromUtf8(dir + "/dirlock.lock"));
  kavri::FileLock none;
  check(kavri::lockFile(dir + "/dirlock.lock", milliseconds(0), none) ==
            kavri::LockResult::unavailable,
        "a directory is no lock file");
}

void engineChecks(const std::string& dataDir, const std::string& dir) {
  // A user directory outside ASCII, as a user name in the profile path would give.
  std::string userDir = dir + "/" + utf8(L"用户 数据");
  std::filesystem::create_directories(kavri::pathFromUtf8(userDir));
  writeAll(userDir + "/user_dict.txt", "# pinyin-rev: 2\n中国\tzhong guo\t9\t100\t3\t0\n");
  writeAll(userDir + "/user_dict (1).txt", "人\tren\t1\t0\t3\t0\n");
  kavri::Engine eng;
  if (!eng.init(dataDir, userDir)) {
    check(false, "engine starts over the fixture data");
    return;
  }
  check(eng.dict().userItems.size() == 2, "conflict copy merged");
  check(!std::filesystem::exists(kavri::pathFromUtf8(userDir + "/user_dict (1).txt")),
        "merged copy removed");
  std::vector<kavri::Dictionary::Item> items = eng.dict().userItems;
  items.push_back({kavri::Dictionary::keyOf("xi an"), kavri::Entry{"西安", "xi an", 1, 3, 77, 0}});
  eng.replaceUserItems(std::move(items));
  eng.persistUserData();
  kavri::Engine again;
  check(again.init(dataDir, userDir) && again.dict().userItems.size() == 3,
        "learned word saved and read back");
  check(readAll(userDir + "/settings.ini") == "flat_rising=1\nnasal=1\n", "settings written");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kavri_persist_test DATA_DIR SCRATCH_DIR\n");
    return 100;
  }
  std::string dataDir = utf8(argv[1]);
  std::string dir = utf8(argv[2]);
  replaceChecks(dir);
  unreadableChecks(dir);
  lockChecks(dir);
  engineChecks(dataDir, dir);
  std::printf("%d failed\n", s_failed);
  return s_failed;
}
