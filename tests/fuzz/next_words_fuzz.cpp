// Feeds arbitrary bytes to the next-word table's loader, and the same bytes as a committed
// text to the merge over the table they make and over a small sound one, then checks what they
// promise: reads stay in bounds whatever the file holds (the sanitizers watch), the word a list
// follows ends the text, the list holds each word once and no more than asked for, and every
// follower of the sound table is one of its words (a damaged file's words may be out of order,
// so that bisection misses them, which costs nothing but the list).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/predict/next_words.h"

namespace {

constexpr size_t kLimit = 9;

const kavri::NextWordTable& soundTable() {
  static const kavri::NextWordTable* s_table = [] {
    auto* t = new kavri::NextWordTable;
    std::string why;
    if (!t->loadBytes(kavri::nextWordTableBytes({{"天气", {"预报", "很"}}, {"很", {"好"}}}), why))
      std::abort();
    return t;
  }();
  return *s_table;
}

void check(const kavri::NextWordTable& table, std::string_view text, bool sound) {
  kavri::NextWordHistory own;
  own.note(text.substr(text.size() / 2), text.substr(0, text.size() / 2));
  for (std::string_view word : {text, std::string_view("天气"), std::string_view("很")})
    for (std::string_view f : table.followers(word))
      if (sound && !table.knows(f)) std::abort();
  const kavri::NextWordList list = kavri::nextWordsAfter(text, table, own, kLimit);
  if (list.words.size() > kLimit) std::abort();
  if (list.after.size() > text.size() || text.substr(text.size() - list.after.size()) != list.after)
    std::abort();
  for (size_t i = 0; i < list.words.size(); ++i)
    for (size_t j = i + 1; j < list.words.size(); ++j)
      if (list.words[i].word == list.words[j].word) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kavri::NextWordTable table;
  std::string why;
  if (table.loadBytes(bytes, why)) {
    table.verifyChecksum();
    check(table, bytes, false);
  }
  check(soundTable(), bytes, true);
  return 0;
}
