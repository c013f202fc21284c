// System dictionary: the line reader shared with the user dictionary, the derived
// statistics (syllable and domain frequencies, character pairs) and exact-key matching.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "core/dict.h"
#include "core/side_task.h"

namespace kavri {

namespace {

constexpr float kUserListWeight = 2.5f;
constexpr float kSystemListWeight = 1.0f;
constexpr double kDomainFreqCap = 4000000000.0;
constexpr uint32_t kMinSylFreq = 200;
constexpr size_t kSylSlots = 1024;  // distinct syllables as written, kept at most half full

// Sums, per character, the freqs of the domain words among the first count of a list.
template <typename WordAt>
void sumDomainFreqs(size_t count, WordAt wordAt,
                    std::unordered_map<std::string, uint32_t>& domainCharFreq) {
  domainCharFreq.clear();
  std::unordered_map<std::string, double> sums;
  for (size_t i = 0; i < count; ++i) {
    WordView e = wordAt(i);
    if (e.type != kTypeDomain) continue;
    for (size_t p = 0; p < e.word.size();) {
      size_t l = static_cast<size_t>(utf8Len(static_cast<unsigned char>(e.word[p])));
      if (p + l > e.word.size()) break;
      sums[std::string(e.word.substr(p, l))] += e.freq;
      p += l;
    }
  }
  for (const auto& [ch, sum] : sums)
    domainCharFreq[ch] = static_cast<uint32_t>(std::min(sum, kDomainFreqCap));
}

// Appends the matches of key in one sorted list.
template <typename List>
void matchList(const List& items, const std::string& key, float weight,
               const std::unordered_map<std::string, uint32_t>& domain, int64_t now,
               std::vector<Candidate>& out) {
  for (size_t i = firstWithKey(items, key); i < items.size() && keyAt(items, i) == key; ++i) {
    WordView e = wordAt(items, i);
    Candidate c;
    static_cast<Entry&>(c) = e.toEntry();
    c.score = entryScore(domain, e, weight, now);
    out.push_back(std::move(c));
  }
}

// Adjacent character pairs of the words, each with the highest freq of a word holding it.
void buildBigrams(const SystemWords& items, BigramTable& bigram) {
  bigram.clear();
  bigram.reserve(items.size());
  std::vector<std::pair<std::string_view, uint32_t>> batch;
  constexpr size_t kBatch = 4096;
  batch.reserve(kBatch + 64);
  for (size_t i = 0; i < items.size(); ++i) {
    if (batch.size() >= kBatch) {
      bigram.raiseAll(batch);
      batch.clear();
    }
    WordView e = items.at(i);
    std::string_view w = e.word;
    if (w.size() <= 5) continue;
    for (size_t p = 0; p < w.size();) {
      size_t l = static_cast<size_t>(utf8Len(static_cast<unsigned char>(w[p])));
      if (p + l >= w.size()) break;
      size_t o = static_cast<size_t>(utf8Len(static_cast<unsigned char>(w[p + l])));
      if (p + l + o > w.size()) break;
      batch.emplace_back(w.substr(p, l + o), e.freq);
      p += l;
    }
  }
  bigram.raiseAll(batch);
}

}  // namespace

float typeWeight(uint8_t type) {
  switch (type) {
    case kTypeWord:
      return 1.5f;
    case kTypeName:
      return 6.0f;
    case kTypeLearned:
      return 4.0f;
    case kTypeDomain:
      return 1.5f;
    default:
      return 1.0f;
  }
}

float recencyFactor(int64_t lastUsed, int64_t now) {
  if (lastUsed <= 0 || now < lastUsed) return 1.0f;
  double days = static_cast<double>(now - lastUsed) / 86400.0;
  if (days <= 1) return 4.0f;
  if (days <= 7) return 2.0f;
  if (days <= 30) return 1.3f;
  return 1.0f;
}

float charRecencyFactor(int64_t lastUsed, int64_t now) {
  return 1.0f + (recencyFactor(lastUsed, now) - 1.0f) * 0.12f;
}

float entryScore(const std::unordered_map<std::string, uint32_t>& domain, const WordView& e,
                 float listWeight, int64_t now) {
  bool single = utf8Chars(e.word) == 1;
  uint32_t c = e.freq;
  float b;
  if (single) {
    c = fusedCharFreq(domain, e.word, e.freq);
    b = 1.0f;
    if (e.type == kTypeName || e.type == kTypeLearned)
      b = 1.0f + (static_cast<float>(e.freq) * 0.5f) / (static_cast<float>(e.freq) + 3.0f);
  } else {
    b = listWeight * typeWeight(e.type);
  }
  float s = b * log10f(static_cast<float>(c) + 10.0f);
  return s * (single ? charRecencyFactor(e.lastUsed, now) : recencyFactor(e.lastUsed, now));
}

uint32_t fusedCharFreq(const std::unordered_map<std::string, uint32_t>& domainCharFreq,
                       std::string_view ch, uint32_t freq) {
  if (domainCharFreq.empty() || freq == 0) return freq;
  auto it = domainCharFreq.find(std::string(ch));
  if (it == domainCharFreq.end() || freq == 0) return freq;
  float d = static_cast<float>(std::log10(static_cast<double>(it->second)) -
                               std::log10(static_cast<double>(freq)));
  if (d < 0.6f) return freq;
  double raised = std::pow(10.0, static_cast<double>(d * 0.55f)) * static_cast<double>(freq);
  return static_cast<uint32_t>(std::min(60000.0, raised));
}

std::string Dictionary::keyOf(std::string_view pinyin, const FuzzyOptions& fuzzy) {
  std::string key;
  appendKey(key, pinyin, fuzzy);
  return key;
}

void Dictionary::loadTsv(const std::string& path, std::vector<Item>& items,
                         const FuzzyOptions& fuzzy, bool isUser) {
  std::string data;
  if (!readAvailable(path, data)) return;
  items.reserve(items.size() + lineCount(data));
  std::unordered_map<std::string, size_t> firstOf;  // word TAB pinyin -> index in items
  forEachLine(data, [&](std::string_view line) {
    WordView parsed;
    if (!parseWordLine(line, isUser, parsed)) return;
    std::string key = keyOf(parsed.pinyin, fuzzy);
    if (key.empty()) return;
    if (isUser) {
      auto [it, fresh] = firstOf.try_emplace(
          std::string(parsed.word) + '\t' + std::string(parsed.pinyin), items.size());
      if (!fresh) {
        Entry& first = items[it->second].entry;
        first.freq = saturatingAdd(first.freq, parsed.freq);
        first.lastUsed = std::max(first.lastUsed, parsed.lastUsed);
        return;
      }
    }
    items.push_back(Item{std::move(key), parsed.toEntry()});
  });
  // The shipped file is usually in order already; checking is much cheaper than sorting.
  if (!std::is_sorted(items.begin(), items.end(), itemLess))
    std::sort(items.begin(), items.end(), itemLess);
}

bool Dictionary::loadSystem(const std::string& path) {
  systemItems.clear();
  wordPairs.clear();
  FileText data;
  if (data.open(path)) systemItems.load(std::move(data), kFoldAll);
  if (systemItems.empty()) return false;

  size_t slash = path.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  // The pair table is only read by edit mode: it is built beside the other tables, and the
  // word pairs are read meanwhile.
  SideTask bigrams([this, &dir] {
    buildBigrams(systemItems, bigram);
    wordPairs.load(dir + "/word_pairs.txt");
  });

  sumDomainFreqs(
      systemItems.size(), [this](size_t i) { return systemItems.at(i); }, domainCharFreq);
  buildSylFreq();
  buildInitialChars();
  loadAux(dir);
  bigrams.join();
  return true;
}

void Dictionary::buildSylFreq() {
  sylFreqs.clear();
  std::string syl;
  auto addNormalized = [&](std::string_view raw, uint32_t freq) {
    syl.clear();
    appendNormalized(syl, raw, {false, false});
    uint32_t& v = sylFreqs[syl];
    v = saturatingAdd(v, freq);
  };
  // Sums per syllable as written are gathered first under packed integer keys (a syllable
  // is a few bytes), and normalized once each at the end: saturating sums of counts come
  // out the same in any grouping.
  std::vector<std::pair<uint64_t, uint32_t>> sums(kSylSlots);
  size_t used = 0;
  auto addSyllables = [&](std::string_view pinyin, uint32_t freq) {
    size_t start = 0;
    for (size_t end = 0; end <= pinyin.size(); ++end) {
      if (end < pinyin.size() && pinyin[end] != ' ') continue;
      std::string_view raw = pinyin.substr(start, end - start);
      start = end + 1;
      if (raw.empty()) continue;
      if (raw.size() > 7) {
        addNormalized(raw, freq);
        continue;
      }
      uint64_t packed = 0;
      for (char c : raw) packed = (packed << 8) | static_cast<unsigned char>(c);
      packed = (packed << (8 * (8 - raw.size()))) | raw.size();
      size_t i = static_cast<size_t>((packed * 0x9E3779B97F4A7C15ULL) >> 54) & (kSylSlots - 1);
      while (sums[i].first != 0 && sums[i].first != packed) i = (i + 1) & (kSylSlots - 1);
      if (sums[i].first == 0) {
        if (2 * used >= kSylSlots) {  // full enough: the rest go straight to the table
          addNormalized(raw, freq);
          continue;
        }
        sums[i].first = packed;
        ++used;
      }
      sums[i].second = saturatingAdd(sums[i].second, freq);
    }
  };
  // Neighbouring words often share their pinyin: their freqs are summed first and their
  // syllables read once.
  std::string_view runPinyin;
  uint32_t runFreq = 0;
  for (size_t row = 0; row < systemItems.size(); ++row) {
    WordView item = systemItems.at(row);
    if (row > 0 && item.pinyin == runPinyin) {
      runFreq = saturatingAdd(runFreq, item.freq);
      continue;
    }
    if (row > 0) addSyllables(runPinyin, runFreq);
    runPinyin = item.pinyin;
    runFreq = item.freq;
  }
  if (!systemItems.empty()) addSyllables(runPinyin, runFreq);
  std::string raw;
  for (const auto& [packed, sum] : sums) {
    if (packed == 0) continue;
    raw.clear();
    size_t len = static_cast<size_t>(packed & 0xFF);
    for (size_t b = 0; b < len; ++b) raw += static_cast<char>(packed >> (56 - 8 * b));
    addNormalized(raw, sum);
  }
  sylFreqTotal = 0;
  for (const auto& [s, f] : sylFreqs) sylFreqTotal += f;
}

void Dictionary::buildDomainCharFreq(const std::vector<Entry>& entries) {
  sumDomainFreqs(
      entries.size(), [&](size_t i) { return WordView::of(entries[i]); }, domainCharFreq);
}

float Dictionary::sylCost(const std::string& syllable) const {
  auto it = sylFreqs.find(lowerAscii(syllable));
  double f = it == sylFreqs.end() ? kMinSylFreq : it->second;
  f = std::max(f, static_cast<double>(kMinSylFreq));
  return static_cast<float>(sylFreqTotal > 0 ? std::log10(f / sylFreqTotal) : std::log10(f));
}

void Dictionary::matchExactKey(const std::string& key, std::vector<Candidate>& out,
                               bool includeSystem) const {
  if (key.empty()) return;
  int64_t now = static_cast<int64_t>(std::time(nullptr));
  matchList(userItems, key, kUserListWeight, domainCharFreq, now, out);
  if (includeSystem) matchList(systemItems, key, kSystemListWeight, domainCharFreq, now, out);
}

}  // namespace kavri
