// Feeds arbitrary bytes to the names-list clean-up, the annotator and the import, over a small
// reading table with chained place names, then checks what they promise: a cleaned name is
// trimmed and holds no line break; every non-empty line is counted once; an imported name
// is at most 32 characters and has one syllable for every character it needs read; the
// imported names are all listed; a second import adds nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/dict_reading.h"
#include "core/engine.h"
#include "core/text.h"

namespace {

kavri::Engine& engine() {
  static kavri::Engine* s_eng = [] {
    const std::string dir = std::string(KAVRI_FUZZ_DATA_DIR) + "/names/";
    kavri::Dictionary d;
    if (!d.loadCharPinyin(dir + "char_pinyin.txt") ||
        !d.loadProperPinyin(dir + "proper_pinyin.txt"))
      std::abort();
    d.loadCharPosPinyin(dir + "char_pinyin_pos.txt");
    d.loadCharPairPinyin(dir + "char_pinyin_pair.txt");
    return new kavri::Engine(std::move(d));
  }();
  return *s_eng;
}

// Characters the annotator must read: all but ASCII and the two-byte ones.
size_t readCharacters(const std::string& name) {
  size_t n = 0;
  for (size_t i = 0; i < name.size();) {
    const auto len = static_cast<size_t>(kavri::utf8Len(static_cast<unsigned char>(name[i])));
    if (i + len > name.size()) break;
    if (len >= 3) ++n;
    i += len;
  }
  return n;
}

size_t syllables(const std::string& pinyin) {
  size_t n = 1;
  for (char c : pinyin) n += c == ' ';
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavri::Engine& eng = engine();
  std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = kavri::splitTextLines(text);
  int nonEmpty = 0;
  for (const std::string& line : lines) {
    if (!kavri::trimWs(line).empty()) ++nonEmpty;
    std::string name = kavri::cleanNameLine(line);
    if (name.empty()) continue;
    if (name != kavri::trimWs(name)) std::abort();
    if (name.find_first_of("\r\n") != std::string::npos) std::abort();
    for (bool person : {true, false}) {
      std::string err;
      std::string pinyin = eng.dict().nameToPinyin(name, person, &err);
      if (pinyin.empty() == err.empty()) std::abort();
      // The fixture's place names have one syllable per character, as all readings do.
      if (!pinyin.empty() && syllables(pinyin) != readCharacters(name)) std::abort();
    }
  }

  eng.replaceUserItems({});
  int cat = size > 0 && (data[0] & 1) ? 1 : 0;
  kavri::Engine::ImportResult r = eng.importNamesFromText(text, cat);
  if (r.total != nonEmpty) std::abort();
  if (r.done + r.skipped + r.notNames + static_cast<int>(r.messages.size()) != r.total)
    std::abort();
  std::vector<kavri::Entry> names;
  eng.dict().listNames(names, -1);
  if (names.size() != static_cast<size_t>(r.done)) std::abort();
  for (const kavri::Entry& e : names) {
    if (e.pinyin.empty() || e.cat != cat || e.freq < 1200) std::abort();
    if (kavri::utf8Chars(e.word) > kavri::kMaxNameChars) std::abort();
    if (syllables(e.pinyin) != readCharacters(e.word)) std::abort();
  }

  kavri::Engine::ImportResult again = eng.importNamesFromText(text, cat);
  if (again.done != 0 || again.total != r.total) std::abort();
  eng.reannotateNames(true, true);
  if (eng.removeNamesByCat(-1) != r.done) std::abort();
  return 0;
}
