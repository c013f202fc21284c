// Checks kavri's Traditional-script conversion against OpenCC's own: converts every line of
// a Simplified text file with data/script.bin and compares it with what the opencc tool
// wrote for the same file, one output file per script. Exits 1 on any difference.
//
//   script_check script.bin input.txt traditional=s2t.txt tw=s2twp.txt hk=s2hk.txt
#include <fstream>
#include <iostream>
#include <string>

#include "core/script/script_convert.h"

namespace {

bool scriptNamed(const std::string& name, kavri::OutputScript& script) {
  if (name == "traditional")
    script = kavri::OutputScript::traditional;
  else if (name == "tw")
    script = kavri::OutputScript::tw;
  else if (name == "hk")
    script = kavri::OutputScript::hk;
  else
    return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: script_check script.bin input.txt SCRIPT=opencc-output.txt...\n";
    return 2;
  }
  kavri::ScriptConverter conv;
  std::string why;
  if (!conv.load(argv[1], why) || !conv.verifyChecksum()) {
    std::cerr << argv[1] << ": " << (why.empty() ? "checksum differs" : why) << '\n';
    return 1;
  }
  int failed = 0;
  for (int a = 3; a < argc; ++a) {
    const std::string arg = argv[a];
    const size_t eq = arg.find('=');
    kavri::OutputScript script{};
    if (eq == std::string::npos || !scriptNamed(arg.substr(0, eq), script)) {
      std::cerr << "bad argument '" << arg << "'\n";
      return 2;
    }
    std::ifstream in(argv[2]), expected(arg.substr(eq + 1));
    std::string line, want;
    long lines = 0, differ = 0;
    while (std::getline(in, line)) {
      ++lines;
      if (!std::getline(expected, want)) want = "<missing>";
      const std::string got = conv.convert(line, script);
      if (got == want) continue;
      if (++differ <= 10)
        std::cerr << arg.substr(0, eq) << ": " << line << " -> " << got << ", OpenCC " << want
                  << '\n';
    }
    std::cerr << "script_check " << arg.substr(0, eq) << ": " << lines << " lines, " << differ
              << " differ\n";
    if (differ) failed = 1;
  }
  return failed;
}
