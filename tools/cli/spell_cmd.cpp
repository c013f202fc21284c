// The spell subcommand: writes lines of full-pinyin syllables in the keys of the scheme the
// run uses (--scheme or settings.ini), so that scripts type double pinyin from the charts
// the engine reads and keep no copy of them.
#include <iostream>
#include <sstream>

#include "cli.h"
#include "core/double_pinyin.h"

namespace kavri::cli {

namespace {

// Each input line of syllables separated by blanks gives its keys; a line with a syllable
// the scheme cannot spell gives an empty line, so that lines stay paired.
int runSpell(Engine& eng, const Options&, const std::vector<std::string>& args) {
  const DoublePinyinScheme* scheme = doublePinyinScheme(eng.settings().scheme);
  if (!scheme || !args.empty()) {
    std::cerr << "kavri-cli: spell needs a double-pinyin --scheme and no arguments\n";
    return 2;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string keys;
    bool all = true;
    for (std::string syllable; words >> syllable;) {
      const std::string pair = spellSyllable(*scheme, syllable);
      all = all && !pair.empty();
      keys += pair;
    }
    std::cout << (all ? keys : std::string()) << '\n';
  }
  return 0;
}

const RegisterCommand kSpell("spell", "(stdin: syllables a line) the keys of --scheme", runSpell);

}  // namespace

}  // namespace kavri::cli
