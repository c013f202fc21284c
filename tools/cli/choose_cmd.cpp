// The choose subcommand: types pinyin and picks candidates the way a user would, so that
// learning (partial commits, the learned phrase) can be driven from a script. With --user
// the choices are learned and saved; without it nothing is kept.
#include <cstdlib>
#include <iostream>

#include "cli.h"

namespace kavri::cli {

namespace {

// The candidate a choice names: a number from 1 counts in the current list, anything else
// is the text of a candidate.
bool findChoice(const Engine& eng, const std::string& choice, size_t& index) {
  char* end = nullptr;
  long n = std::strtol(choice.c_str(), &end, 10);
  if (!choice.empty() && *end == '\0') {
    if (n < 1 || static_cast<size_t>(n) > eng.candidates().size()) return false;
    index = static_cast<size_t>(n - 1);
    return true;
  }
  for (size_t i = 0; i < eng.candidates().size(); ++i) {
    if (eng.candidates()[i].word == choice) {
      index = i;
      return true;
    }
  }
  return false;
}

int runChoose(Engine& eng, const Options& opts, const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "kavri-cli: choose needs the pinyin to type\n";
    return 2;
  }
  eng.reset();
  eng.input(args[0]);
  std::string sent;
  for (size_t a = 1; a < args.size(); ++a) {
    size_t index = 0;
    if (!findChoice(eng, args[a], index)) {
      std::cerr << "kavri-cli: no candidate '" << args[a] << "' for '" << eng.raw() << "'\n";
      return 1;
    }
    sent += eng.commit(index);
  }
  std::cout << inScript(eng, opts, sent);
  if (!eng.raw().empty()) std::cout << '\t' << eng.raw();  // what is still being composed
  std::cout << '\n';
  eng.reset();
  return 0;
}

const RegisterCommand s_choose("choose",
                               "PINYIN CHOICE...  type PINYIN, pick each CHOICE "
                               "(a number from 1 or a candidate's text) in turn",
                               runChoose);

}  // namespace

}  // namespace kavri::cli
