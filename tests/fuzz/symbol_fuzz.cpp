// Feeds arbitrary bytes to the symbols.txt reader, then runs a few queries over whatever
// was accepted, so the parser, the scoring and the de-duplication all see hostile data.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/symbol.h"
#include "fuzz_dir.h"

namespace {

const std::filesystem::path& fuzzDir() {
  static const kavri::fuzz::FuzzDir s_dir("symbol");
  return s_dir.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(fuzzDir() / "symbols.txt", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  kavri::Symbols sym;
  if (!sym.symbolLoad(fuzzDir().string())) return 0;
  sym.symbolBegin();
  // Type the first letters of the input itself so that queries hit real entries.
  for (size_t i = 0; i < size && i < 30; ++i) {
    char c = static_cast<char>(data[i]);
    if (c >= 'a' && c <= 'z') sym.symbolAdd(c);
  }
  for (size_t i = 0; i <= sym.symbolCount(); ++i) {
    (void)sym.symbolItem(i);
    (void)sym.symbolCommit(i);
  }
  while (sym.symbolBack()) {
  }
  sym.symbolEnd();
  return 0;
}
