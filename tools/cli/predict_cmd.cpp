// The predict subcommand: the next words offered after a commit. Each input line is a
// committed text; its output line is the word the list follows (the text's longest known
// suffix), then up to -n next words, tab-separated; an empty line when none are known. No
// history of the user's own is kept from line to line, so the lines are the table's answers.
#include <iostream>
#include <string>

#include "cli.h"
#include "core/predict/next_words.h"

namespace kavri::cli {

namespace {

int runPredict(Engine& eng, const Options& opts, const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::cerr << "kavri-cli: predict reads its lines from standard input\n";
    return 2;
  }
  if (eng.nextWords().empty()) {
    std::cerr << "kavri-cli: no next_words.bin in '" << eng.dataDir() << "'\n";
    return 1;
  }
  const NextWordHistory none;
  std::string line;
  while (std::getline(std::cin, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    const NextWordList list =
        nextWordsAfter(line, eng.nextWords(), none, static_cast<size_t>(opts.count));
    std::cout << list.after;
    for (const NextWord& w : list.words) std::cout << '\t' << w.word;
    std::cout << '\n';
  }
  return 0;
}

const RegisterCommand kPredict("predict",
                               "   read committed texts, print the next words after each",
                               runPredict);

}  // namespace

}  // namespace kavri::cli
