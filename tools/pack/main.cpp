// Packs data/word_pairs.txt into the word_pairs.bin that start-up maps instead of parsing the
// text. It loads the text with the very code the program uses, so the hashing of both agrees.
//   kavri-pack WORD_PAIRS_TXT WORD_PAIRS_BIN
#include <cstdio>
#include <fstream>
#include <string>

#include "core/dict_wordpairs.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kavri-pack WORD_PAIRS_TXT WORD_PAIRS_BIN\n");
    return 2;
  }
  kavri::WordPairs pairs;
  if (!pairs.loadText(argv[1])) {
    std::fprintf(stderr, "kavri-pack: %s cannot be read or lists nothing\n", argv[1]);
    return 1;
  }
  const std::string bytes = pairs.packed();
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "kavri-pack: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: %zu pairs, %zu bytes\n", argv[2], pairs.size(), bytes.size());
  return 0;
}
