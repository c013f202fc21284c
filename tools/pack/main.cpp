// Packs the text tables of data/ into the files that start-up maps instead of parsing them:
// word_pairs.txt into word_pairs.bin, and the system tables into the image kavri.img. Both
// are made with the very code the program loads them with, so the hashing and the order agree.
//   kavri-pack WORD_PAIRS_TXT WORD_PAIRS_BIN
//   kavri-pack --image DATA_DIR IMAGE
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "core/dict.h"
#include "core/dict_wordpairs.h"

namespace {

bool writeFile(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "kavri-pack: cannot write %s\n", path);
  return static_cast<bool>(out);
}

int packImage(const char* dir, const char* path) {
  std::string why;
  std::string bytes = kavri::Dictionary::packSystemImage(dir, why);
  if (bytes.empty()) {
    std::fprintf(stderr, "kavri-pack: %s\n", why.c_str());
    return 1;
  }
  if (!writeFile(path, bytes)) return 1;
  std::printf("%s: %zu bytes\n", path, bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--image") return packImage(argv[2], argv[3]);
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: kavri-pack WORD_PAIRS_TXT WORD_PAIRS_BIN\n"
                 "       kavri-pack --image DATA_DIR IMAGE\n");
    return 2;
  }
  kavri::WordPairs pairs;
  if (!pairs.loadText(argv[1])) {
    std::fprintf(stderr, "kavri-pack: %s cannot be read or lists nothing\n", argv[1]);
    return 1;
  }
  const std::string bytes = pairs.packed();
  if (!writeFile(argv[2], bytes)) return 1;
  std::printf("%s: %zu pairs, %zu bytes\n", argv[2], pairs.size(), bytes.size());
  return 0;
}
