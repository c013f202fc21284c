// Packs the text tables of data/ into the files that start-up maps instead of parsing them:
// word_pairs.txt into word_pairs.bin, the system tables into the image kavri.img and the
// neighbour counts into char_pinyin_pair.img. All are made with the very code the program
// loads them with, so the hashing and the order agree.
//   kavri-pack WORD_PAIRS_TXT WORD_PAIRS_BIN
//   kavri-pack --images DATA_DIR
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

bool packImage(const std::string& bytes, const std::string& why, const std::string& path) {
  if (bytes.empty()) {
    std::fprintf(stderr, "kavri-pack: %s\n", why.c_str());
    return false;
  }
  if (!writeFile(path.c_str(), bytes)) return false;
  std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
  return true;
}

// The system tables' image and the neighbour counts' image, beside their texts in dir.
int packImages(const std::string& dir) {
  std::string why;
  std::string words = kavri::Dictionary::packSystemImage(dir, why);
  if (!packImage(words, why, dir + "/" + kavri::Dictionary::kSystemImage)) return 1;
  const std::string pairText = dir + "/char_pinyin_pair.txt";
  std::string pairs = kavri::Dictionary::packPairImage(pairText, why);
  if (!packImage(pairs, why, kavri::Dictionary::pairImagePath(pairText))) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--images") return packImages(argv[2]);
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: kavri-pack WORD_PAIRS_TXT WORD_PAIRS_BIN\n"
                 "       kavri-pack --images DATA_DIR\n");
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
