// Helpers shared by the conversion-core tests: the fixture data directory, a temporary
// directory per test, writing small files into it, and files that cannot be read.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/fs_replace.h"
#include "core/pinyin.h"

namespace kavri {

// Writable references to an engine's state, for tests that set up what no key sequence
// reaches (a composition without candidates, a mode flag alone).
struct EngineTestAccess {
  explicit EngineTestAccess(Engine& e)
      : dict((e.awaitLateTables(), e.dict_)),
        userDir(e.userDir_),
        raw(e.raw_),
        candidates(e.candidates_),
        strokeMode(e.strokeMode_),
        strokeKeys(e.strokeKeys_),
        radicalFilter(e.radicalFilter_),
        radicalPool(e.radicalPool_),
        editMode(e.editMode_),
        pendingCommit(e.pendingCommit_),
        partialText(e.partialText_),
        radicalKey(e.radicalKey_),
        editPos(e.editPos_),
        editLen(e.editLen_),
        editText(e.editText_),
        io(e.io_) {}
  // The tables, for loading a fixture's; the user's words change only through the engine.
  Dictionary& dict;
  std::string& userDir;
  std::string& raw;
  std::vector<Candidate>& candidates;
  bool& strokeMode;
  std::string& strokeKeys;
  bool& radicalFilter;
  std::vector<Candidate>& radicalPool;
  bool& editMode;
  std::string& pendingCommit;
  std::string& partialText;
  char& radicalKey;
  uint64_t& editPos;
  uint64_t& editLen;
  std::string& editText;
  FileIo& io;
};

}  // namespace kavri

namespace kavri::test {

// The bytes of a file; empty when it does not open.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string coreFixtureDir() {
  return std::string(KAVRI_FIXTURE_DIR) + "/core";
}

// Loads the fixture syllable inventory into a dictionary built by hand.
inline void loadFixtureSyllables(Dictionary& dict) {
  ASSERT_TRUE(dict.syllables.load(coreFixtureDir() + "/syllables.txt"));
}

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("kavri_") + (info ? info->name() : "t") + "_" +
                       std::to_string(::getpid()) + "_" + std::to_string(counter++);
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string str() const { return path_.string(); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string write(const std::string& name, const std::string& content) const {
    writeTo(file(name), content);
    return file(name);
  }
  static void writeTo(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

 private:
  std::filesystem::path path_;
};

// The temporary files of saves of path still lying beside it.
inline std::vector<std::string> tempFilesBeside(const std::string& path) {
  std::vector<std::string> out;
  std::filesystem::path p(path);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(p.parent_path(), ec)) {
    std::string name = entry.path().filename().string();
    if (isTempNameOf(name, p.filename().string())) out.push_back(name);
  }
  return out;
}

// A reader that fails for the given paths (a lock held by a synchronisation client, as far
// as the reader can tell) and reads every other file.
inline FileReader failingReader(std::vector<std::string> paths) {
  return [paths = std::move(paths)](const std::string& path, std::string& out) {
    for (const auto& p : paths)
      if (p == path) return false;
    return readWholeFile(path, out);
  };
}

// Makes an engine's reads of the given paths fail for one scope.
class FailingReader {
 public:
  FailingReader(Engine& e, std::vector<std::string> paths)
      : slot_(EngineTestAccess(e).io.read), saved_(slot_) {
    slot_ = failingReader(std::move(paths));
  }
  ~FailingReader() { slot_ = saved_; }
  FailingReader(const FailingReader&) = delete;
  FailingReader& operator=(const FailingReader&) = delete;

 private:
  FileReader& slot_;
  FileReader saved_;
};

}  // namespace kavri::test
