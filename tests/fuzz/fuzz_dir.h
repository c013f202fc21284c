// A private temporary directory for one fuzzer process, removed when the fuzzer exits;
// targets that read files write each input there first.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kavri::fuzz {

class FuzzDir {
 public:
  explicit FuzzDir(const std::string& target)
      : path_(std::filesystem::temp_directory_path() /
              ("kavri_" + target + "_fuzz_" + std::to_string(static_cast<long>(getpid())))) {
    std::filesystem::create_directories(path_);
  }
  ~FuzzDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  FuzzDir(const FuzzDir&) = delete;
  FuzzDir& operator=(const FuzzDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace kavri::fuzz
