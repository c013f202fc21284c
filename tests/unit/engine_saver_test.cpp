// The background save writer: order, replacement of unwritten saves, retries and the
// last save at the stop.
#include "core/engine_saver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavri {
namespace {

using namespace std::chrono_literals;

UserDataSave saveOf(const std::string& text) {
  UserDataSave s;
  s.userPath = "user_dict.txt";
  s.user.kept = {text};
  s.writeUser = true;
  return s;
}

// Records what was written; fails while `failing` is set and can hold a write in progress.
struct FakeDisk {
  std::mutex mutex;
  std::vector<std::string> written;
  std::atomic<int> failing{0};
  std::atomic<bool> holding{false};
  std::atomic<int> tries{0};

  bool write(const UserDataSave& s) {
    ++tries;
    while (holding) std::this_thread::sleep_for(1ms);
    if (failing > 0) {
      --failing;
      return false;
    }
    std::lock_guard lock(mutex);
    written.push_back(s.user.kept.front());
    return true;
  }
  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    return written;
  }
};

TEST(SaveWriterTest, NewerSaveReplacesOneNotYetWritten) {
  FakeDisk disk;
  SaveWriter w([&](const UserDataSave& s) { return disk.write(s); });
  disk.holding = true;
  w.submit(saveOf("a"));
  while (disk.tries == 0) std::this_thread::sleep_for(1ms);  // "a" is being written
  w.submit(saveOf("b"));
  w.submit(saveOf("c"));
  disk.holding = false;
  EXPECT_TRUE(w.flush(5s));
  EXPECT_EQ(disk.all(), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(w.takeUserFileWritten());
  EXPECT_FALSE(w.takeUserFileWritten()) << "reported once";
}

TEST(SaveWriterTest, FailedSaveIsLoggedAndTriedAgainUntilWritten) {
  FakeDisk disk;
  std::vector<std::string> log;
  std::mutex logMutex;
  disk.failing = 3;  // the file is held for three tries
  SaveWriter w([&](const UserDataSave& s) { return disk.write(s); },
               [&](const std::string& line) {
                 std::lock_guard lock(logMutex);
                 log.push_back(line);
               },
               1ms);
  w.submit(saveOf("words"));
  EXPECT_TRUE(w.flush(5s));
  EXPECT_EQ(disk.all(), (std::vector<std::string>{"words"}));
  EXPECT_EQ(w.failures(), 3);
  std::lock_guard lock(logMutex);
  EXPECT_EQ(log.size(), 3u);
}

TEST(SaveWriterTest, FlushGivesUpInTimeAndTheStopTriesOnceMore) {
  FakeDisk disk;
  disk.failing = 1000;
  {
    SaveWriter w([&](const UserDataSave& s) { return disk.write(s); }, {}, 1ms);
    w.submit(saveOf("kept"));
    EXPECT_FALSE(w.flush(50ms)) << "a held file must not keep the caller waiting";
    disk.failing = 0;
  }  // the stop writes what is still pending
  EXPECT_EQ(disk.all(), (std::vector<std::string>{"kept"}));
}

}  // namespace
}  // namespace kavri
