// Feeds arbitrary bytes to the settings.ini reader; whatever it accepts must save as what
// the record says and read back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/engine.h"
#include "fuzz_dir.h"

namespace {

const kavri::fuzz::FuzzDir& fuzzDir() {
  static const kavri::fuzz::FuzzDir s_dir("settings");
  return s_dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input = fuzzDir().file("settings.ini");
  std::string copy = fuzzDir().file("copy.ini");
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  kavri::Settings s;
  if (!s.load(input)) std::abort();
  if (!s.save(copy)) std::abort();
  std::ifstream in(copy, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (text.str() != s.text()) std::abort();
  kavri::Settings back;
  back.flatRising = !s.flatRising;
  back.nasal = !s.nasal;
  if (!back.load(copy) || !(back == s)) std::abort();
  return 0;
}
