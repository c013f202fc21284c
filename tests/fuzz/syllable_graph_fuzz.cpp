// Typed letters of every kind (syllables run together, half-typed ones, apostrophes, capitals,
// letters that start no syllable): the syllable graph must read them exactly as the splitters
// it replaced do, its best readings with their tie flag, its splits and its greedy reading.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../unit/splitter_oracle.h"
#include "../unit/syllable_oracle.h"
#include "core/convert/syllable_graph.h"
#include "core/dict.h"

namespace {

struct Inventory {
  kavri::Dictionary dict;
  std::vector<std::string> syllables;
};

const Inventory& inventory() {
  static const Inventory* inv = [] {
    auto* i = new Inventory;
    i->syllables = kavri::test::loadSyllablesWithCounts(
        i->dict, std::string(KAVRI_DATA_DIR) + "/syllables.txt");
    if (i->syllables.empty()) {
      std::fprintf(stderr, "syllables.txt not found\n");
      std::abort();
    }
    return i;
  }();
  return *inv;
}

// Each byte adds a whole syllable, a part of one, an apostrophe or a stray letter.
std::string lettersOf(const uint8_t* data, size_t size, const std::vector<std::string>& syls) {
  std::string out;
  for (size_t i = 0; i < size && out.size() < 48; ++i) {
    uint8_t b = data[i];
    switch (b >> 6) {
      case 0:
      case 1:
        out += syls[b % syls.size()];
        break;
      case 2: {
        const std::string& s = syls[(b * 7u) % syls.size()];
        out += s.substr(0, 1 + (b & 3) % s.size());
        break;
      }
      default:
        if ((b & 7) == 0)
          out += '\'';
        else if ((b & 7) == 1)
          out += static_cast<char>('A' + b % 26);
        else
          out += static_cast<char>('a' + b % 26);
    }
  }
  return out;
}

void check(bool ok, const char* what, const std::string& input) {
  if (ok) return;
  std::fprintf(stderr, "syllable graph differs (%s) for \"%s\"\n", what, input.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Inventory& inv = inventory();
  const std::string input = lettersOf(data, size, inv.syllables);
  kavri::convert::SyllableGraph graph(inv.dict, input);
  for (int k : {1, 3, 8}) {
    bool graphBest = false;
    bool oracleBest = false;
    check(graph.best(k, &graphBest) == kavri::test::oracleReadings(inv.dict, input, k, &oracleBest),
          "best", input);
    check(graphBest == oracleBest, "firstIsBest", input);
  }
  for (int k : {1, 32, 64})
    check(graph.splits(k) == kavri::segmentAll(inv.dict.syllables, input, k), "splits", input);
  check(graph.greedyReading() == kavri::segmentSyllables(inv.dict.syllables, input), "greedy",
        input);
  return 0;
}
