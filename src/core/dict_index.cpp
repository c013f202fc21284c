// Stroke and radical indexes over the single characters of the system dictionary, and the
// best characters per initial letter for abbreviated input.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include "core/dict.h"
#include "core/dict_weights.h"

namespace kavri {

namespace {

constexpr size_t kStrokeScanMax = 400;  // prefix matches gathered before ranking
constexpr size_t kInitialCharsMax = 16;

bool isOneChar(std::string_view word) {
  return !word.empty() && utf8Chars(word) == 1 &&
         static_cast<size_t>(utf8Len(static_cast<unsigned char>(word[0]))) == word.size();
}

}  // namespace

void Dictionary::loadAux(const std::string& dir) {
  strokeIndex.clear();
  radicalInitials.clear();
  strokeText.clear();
  // The most frequent entry of each single character (the first of equals), by packed code.
  std::unordered_map<uint32_t, uint32_t> chars;  // code -> index in systemItems
  chars.reserve(1 << 15);
  for (size_t i = 0; i < systemItems.size(); ++i) {
    WordView e = systemItems.at(i);
    uint32_t code = 0;
    if (e.word.size() > 4 || !packChar(e.word, code)) continue;
    auto [it, fresh] = chars.try_emplace(code, static_cast<uint32_t>(i));
    if (!fresh && e.freq > systemItems.at(it->second).freq) it->second = static_cast<uint32_t>(i);
  }

  // The stroke letters stay in the file's text, which is kept for them.
  if (strokeText.open(dir + "/strokes.txt")) {
    strokeIndex.reserve(lineCount(strokeText.view()));
    forEachLine(strokeText.view(), [&](std::string_view line) {
      if (line.empty() || line[0] == '#') return;
      size_t tab = line.find('\t');
      if (tab == std::string_view::npos || tab < 3 || tab + 1 >= line.size()) return;
      uint32_t code = 0;
      if (!packChar(line.substr(0, tab), code)) return;
      auto it = chars.find(code);
      if (it != chars.end()) strokeIndex.emplace_back(line.substr(tab + 1), it->second);
    });
  }
  std::sort(strokeIndex.begin(), strokeIndex.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });

  FileText radicals;
  if (radicals.open(dir + "/radicals.txt")) {
    radicalInitials.reserve(1 << 15);
    forEachLine(radicals.view(), [&](std::string_view line) {
      if (line.empty() || line[0] == '#') return;
      size_t tab1 = line.find('\t');
      if (tab1 == std::string_view::npos || tab1 < 3) return;
      size_t tab2 = line.find('\t', tab1 + 1);
      if (tab2 == std::string_view::npos || tab2 + 1 >= line.size() || line[tab2 + 1] == '\t')
        return;
      uint64_t key = 0;
      // A key longer than one character can never be asked for.
      if (radicalKey(line.substr(0, tab1), key)) radicalInitials[key] = line[tab2 + 1];
    });
  }
}

bool Dictionary::radicalKey(std::string_view ch, uint64_t& key) {
  if (ch.empty() || ch.size() > 4) return false;
  key = ch.size();
  for (char b : ch) key = (key << 8) | static_cast<unsigned char>(b);
  return true;
}

void Dictionary::lookupByStroke(const std::string& strokes, std::vector<Candidate>& out,
                                size_t limit) const {
  out.clear();
  if (strokes.empty()) return;
  auto it = std::lower_bound(strokeIndex.begin(), strokeIndex.end(), std::string_view(strokes),
                             [](const auto& p, std::string_view s) { return p.first < s; });
  // A character whose strokes are exactly those typed ranks as if kCompleteStrokesFactor times
  // as frequent: the word counts rank characters by their use inside words too, so a simple
  // character typed to its end (十 for h s) sank below the many common ones it begins.
  struct Found {
    WordView entry;
    double rank;
  };
  std::vector<Found> found;
  for (; it != strokeIndex.end() && found.size() < kStrokeScanMax; ++it) {
    if (it->first.compare(0, strokes.size(), strokes) != 0) break;
    WordView e = systemItems.at(it->second);
    bool complete = it->first.size() == strokes.size();
    found.push_back(
        Found{e, static_cast<double>(e.freq) * (complete ? kCompleteStrokesFactor : 1.0)});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.rank > b.rank; });
  if (found.size() > limit) found.resize(limit);
  for (const auto& [e, rank] : found) {
    Candidate c;
    static_cast<Entry&>(c) = e.toEntry();
    c.score = static_cast<float>(std::log10(e.freq + 10.0));
    out.push_back(std::move(c));
  }
}

char Dictionary::radicalInitialOf(const std::string& word) const {
  if (word.empty() || radicalInitials.empty()) return 0;
  unsigned char b = static_cast<unsigned char>(word[0]);
  size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
  uint64_t key = 0;
  if (word.size() < len || !radicalKey(std::string_view(word).substr(0, len), key)) return 0;
  auto it = radicalInitials.find(key);
  return it == radicalInitials.end() ? 0 : it->second;
}

void Dictionary::buildInitialChars() {
  initialChars.clear();
  // Ranked by row number, not by copies of the words: this runs over the whole list at start-up.
  std::array<std::vector<std::pair<float, uint32_t>>, 26> lists;
  for (size_t i = 0; i < systemItems.size(); ++i) {
    WordView e = systemItems.at(i);
    if (e.word.size() > 4 || !isOneChar(e.word) || e.pinyin.empty() || e.pinyin[0] < 'a' ||
        e.pinyin[0] > 'z' || e.pinyin.find(' ') != std::string_view::npos)
      continue;
    float score =
        static_cast<float>(std::log10(fusedCharFreq(domainCharFreq, e.word, e.freq) + 10.0));
    lists[static_cast<size_t>(e.pinyin[0] - 'a')].emplace_back(score, static_cast<uint32_t>(i));
  }
  for (size_t letter = 0; letter < lists.size(); ++letter) {
    auto& list = lists[letter];
    if (list.empty()) continue;
    size_t keep = std::min(list.size(), kInitialCharsMax);
    std::partial_sort(list.begin(), list.begin() + static_cast<long>(keep), list.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Entry>& kept = initialChars[static_cast<char>('a' + letter)];
    for (size_t i = 0; i < keep; ++i) kept.push_back(systemItems.at(list[i].second).toEntry());
  }
}

}  // namespace kavri
