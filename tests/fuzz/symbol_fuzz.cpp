// Feeds arbitrary bytes to the symbols.txt reader, then runs a few queries over whatever
// was accepted, so the parser, the scoring and the de-duplication all see hostile data.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/symbol.h"

namespace {

// A private directory for the run, removed when the fuzzer exits.
class FuzzDir {
 public:
  FuzzDir()
      : path_(std::filesystem::temp_directory_path() /
              ("kavri_symbol_fuzz_" + std::to_string(static_cast<long>(getpid())))) {
    std::filesystem::create_directories(path_);
  }
  ~FuzzDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::filesystem::path& fuzzDir() {
  static const FuzzDir s_dir;
  return s_dir.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(fuzzDir() / "symbols.txt", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (!kavri::symbolLoad(fuzzDir().string())) return 0;
  kavri::symbolBegin();
  // Type the first letters of the input itself so that queries hit real entries.
  for (size_t i = 0; i < size && i < 30; ++i) {
    char c = static_cast<char>(data[i]);
    if (c >= 'a' && c <= 'z') kavri::symbolAdd(c);
  }
  for (size_t i = 0; i <= kavri::symbolCount(); ++i) {
    (void)kavri::symbolItem(i);
    (void)kavri::symbolCommit(i);
  }
  while (kavri::symbolBack()) {
  }
  kavri::symbolEnd();
  return 0;
}
