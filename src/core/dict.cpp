// System dictionary: the line reader shared with the user dictionary, the derived
// statistics (syllable and domain frequencies, character pairs) and exact-key matching.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "core/dict.h"
#include "core/side_task.h"
#include "core/table_image.h"

namespace kavri {

namespace {

constexpr double kDomainFreqCap = 4000000000.0;
constexpr uint32_t kMinSylFreq = 200;

// The cost of a syllable of freq sum f (0 when not seen) among all of total.
float costOfSylFreq(uint32_t f, double total) {
  double d = std::max(static_cast<double>(f), static_cast<double>(kMinSylFreq));
  return static_cast<float>(total > 0 ? std::log10(d / total) : std::log10(d));
}

// Sums, per character, the freqs of the domain words among the first count of a list. The
// type is asked first: a list seldom holds domain words, and a type is cheaper than a word.
template <typename TypeAt, typename WordAt>
void sumDomainFreqs(size_t count, TypeAt typeAt, WordAt wordAt, CharFreqs& domainCharFreq) {
  domainCharFreq.clear();
  std::unordered_map<std::string, double> sums;
  for (size_t i = 0; i < count; ++i) {
    if (typeAt(i) != kTypeDomain) continue;
    WordView e = wordAt(i);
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
void matchList(const List& items, const std::string& key, float weight, const CharFreqs& domain,
               int64_t now, std::vector<Candidate>& out) {
  for (size_t i = firstWithKey(items, key); i < items.size() && keyAt(items, i) == key; ++i) {
    WordView e = wordAt(items, i);
    Candidate c;
    static_cast<Entry&>(c) = e.toEntry();
    c.score = entryScore(domain, e, weight, now);
    out.push_back(std::move(c));
  }
}

// The checksum naming the text sources of the system image.
uint64_t systemSourceSum(std::string_view wordsText) {
  return imageSum(wordsText);
}

std::string dirOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Adjacent character pairs of the words, each with the highest freq of a word holding it.
void buildBigrams(const SystemWords& items, BigramTable& bigram) {
  bigram.clear();
  bigram.reserve(items.size());
  std::vector<std::pair<uint64_t, uint32_t>> batch;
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
    // Each character's bytes are read once, and a pair packed from its two characters as
    // BigramTable::packKey() would pack their text.
    size_t p = 0;
    size_t l = static_cast<size_t>(utf8Len(static_cast<unsigned char>(w[0])));
    uint64_t code = 0;  // of the character at p, once read
    bool haveCode = false;
    for (;;) {
      size_t q = p + l;
      if (q >= w.size()) break;
      size_t o = static_cast<size_t>(utf8Len(static_cast<unsigned char>(w[q])));
      if (q + o > w.size()) break;
      if (!haveCode) {
        for (size_t b = p; b < q; ++b) code = (code << 8) | static_cast<unsigned char>(w[b]);
        haveCode = true;
      }
      uint64_t next = 0;
      for (size_t b = q; b < q + o; ++b) next = (next << 8) | static_cast<unsigned char>(w[b]);
      uint64_t packed = ((code << (8 * o)) | next) << (8 * (8 - l - o));
      if (packed != 0) {
        batch.emplace_back(packed, e.freq);
      } else {
        bigram.raise(w.substr(p, l + o), e.freq);
      }
      p = q;
      l = o;
      code = next;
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

namespace {

// Nearly every frequency is below kFreqLogTable; the table holds the very values log10f gives.
struct FreqLogs {
  std::vector<float> values;
  bool rising = true;  // no value below the one before it

  FreqLogs() : values(kFreqLogTable) {
    for (size_t c = 0; c < values.size(); ++c) {
      values[c] = log10f(static_cast<float>(c) + 10.0f);
      if (c > 0 && values[c] < values[c - 1]) rising = false;
    }
  }
};

// Made as the program starts rather than on the first key, and read without a guard.
const FreqLogs kFreqLogs;

}  // namespace

float freqLog(uint32_t freq) {
  return freq < kFreqLogTable ? kFreqLogs.values[freq] : log10f(static_cast<float>(freq) + 10.0f);
}

bool freqLogRises() {
  return kFreqLogs.rising;
}

float entryScore(const CharFreqs& domain, const WordView& e, float listWeight, int64_t now) {
  return entryScore(domain, e, isSingleChar(e.word), listWeight, now);
}

float entryScore(const CharFreqs& domain, const WordView& e, bool single, float listWeight,
                 int64_t now) {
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
  float s = b * freqLog(c);
  return s * (single ? charRecencyFactor(e.lastUsed, now) : recencyFactor(e.lastUsed, now));
}

uint32_t fusedCharFreq(const CharFreqs& domainCharFreq, std::string_view ch, uint32_t freq) {
  if (domainCharFreq.empty() || freq == 0) return freq;
  auto it = domainCharFreq.find(ch);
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
  if (!loadSystemWords(path)) return false;
  buildLateTables(dirOf(path));
  return true;
}

bool Dictionary::loadSystemWords(const std::string& path) {
  systemItems.clear();
  wordPairs.clear();
  languageModel.clear();
  // The late tables refer to rows of the list they were built from.
  bigram.clear();
  bigramListStamp = 0;
  strokeIndex.clear();
  strokeText.clear();
  radicalInitials.clear();
  systemImage = TableImage();  // after the tables that may point into it
  systemImageStamp = 0;
  std::string dir = dirOf(path);
  // The word pairs do not depend on the word list: they are read while it is parsed.
  SideTask pairs([this, &dir] {
    wordPairs.load(dir + "/word_pairs.txt");
    std::string why;
    languageModel.load(dir + "/lm.bin", why);  // without it, sentences are scored as before
  });
  systemImageNote.clear();
  systemFromImage = false;
  FileText data;
  if (data.open(path)) {
    TableImage image;
    const uint64_t sourceSum = systemSourceSum(data.view());
    data.releasePages();  // the sum read all of the text; the rows read a few words of it
    if (image.open(dir + "/" + kSystemImage, sourceSum, systemImageNote) &&
        systemItems.loadImage(std::move(data), image, systemImageNote)) {
      systemFromImage = true;
      systemImage = image;
      systemImageStamp = systemItems.stamp();
      // Edit mode's pair table comes with the list, unless the image lacks it.
      if (bigram.loadImage(image)) bigramListStamp = systemItems.stamp();
    } else {
      systemItems.load(std::move(data), kFoldAll);
    }
  }
  if (systemItems.empty()) {
    pairs.join();
    wordPairs.clear();
    languageModel.clear();
    return false;
  }
  sumDomainFreqs(
      systemItems.size(), [this](size_t i) { return systemItems.typeAt(i); },
      [this](size_t i) { return systemItems.at(i); }, domainCharFreq);
  buildSylFreq();
  buildInitialChars();
  pairs.join();
  return true;
}

std::string Dictionary::packSystemImage(const std::string& dir, std::string& why) {
  why.clear();
  FileText data;
  if (!data.open(dir + "/dict_sys.txt")) {
    why = dir + "/dict_sys.txt cannot be read";
    return {};
  }
  uint64_t sum = systemSourceSum(data.view());
  Dictionary d;
  const SystemWords& words = d.systemItems;
  d.systemItems.load(std::move(data), kFoldAll);
  if (words.empty()) {
    why = dir + "/dict_sys.txt lists no word";
    return {};
  }
  TableImageWriter image;
  words.addTo(image);
  BigramTable pairs;
  buildBigrams(words, pairs);
  pairs.addTo(image);  // without it, the table is built from the list as before
  // The rows of the text's list are those of the image's: the image is made from it.
  d.loadAux(dir);
  d.addAuxTo(image, dir);
  sumDomainFreqs(
      words.size(), [&words](size_t i) { return words.typeAt(i); },
      [&words](size_t i) { return words.at(i); }, d.domainCharFreq);
  d.addInitialCharsTo(image);
  return image.finish(sum);
}

void Dictionary::buildLateTables(const std::string& dir) {
  // The pair table is only read by edit mode; neither depends on the other.
  // The pair table mapped with the list is taken as it is while the list is unchanged.
  bool mapped = bigramListStamp == systemItems.stamp() && !bigram.empty();
  SideTask bigrams([this, mapped] {
    if (!mapped) buildBigrams(systemItems, bigram);
  });
  loadAux(dir);
}

void Dictionary::buildSylFreq() {
  sylFreqs.clear();
  // The system list sums its freqs per syllable as written while it is read; they are
  // normalized once per syllable here.
  std::string syl;
  systemItems.syllableSums().forEach([&](std::string_view raw, uint32_t sum) {
    syl.clear();
    appendNormalized(syl, raw, {false, false});
    uint32_t& v = sylFreqs[syl];
    v = saturatingAdd(v, sum);
  });
  sylFreqTotal = 0;
  for (const auto& [s, f] : sylFreqs) sylFreqTotal += f;
  sylCostByCode.clear();
  for (const auto& [s, f] : sylFreqs) {
    uint32_t code = SyllableSet::packed(s);
    if (code != 0) sylCostByCode[code] = costOfSylFreq(f, sylFreqTotal);
  }
  sylCostUnknown = costOfSylFreq(0, sylFreqTotal);
  sylCostFreqs = sylFreqs.size();
  sylCostTotal = sylFreqTotal;
}

void Dictionary::buildDomainCharFreq(const std::vector<Entry>& entries) {
  sumDomainFreqs(
      entries.size(), [&](size_t i) { return entries[i].type; },
      [&](size_t i) { return WordView::of(entries[i]); }, domainCharFreq);
}

float Dictionary::sylCost(const std::string& syllable) const {
  // A packed piece is its own lowerAscii, and is in sylFreqs exactly when its code is here.
  uint32_t code = SyllableSet::packed(syllable);
  if (code != 0 && sylCostFreqs == sylFreqs.size() && sylCostTotal == sylFreqTotal) {
    auto known = sylCostByCode.find(code);
    return known == sylCostByCode.end() ? sylCostUnknown : known->second;
  }
  auto it = sylFreqs.find(lowerAscii(syllable));
  return costOfSylFreq(it == sylFreqs.end() ? 0 : it->second, sylFreqTotal);
}

void Dictionary::matchExactKey(const std::string& key, std::vector<Candidate>& out,
                               bool includeSystem) const {
  if (key.empty()) return;
  const int64_t now = clock();
  matchList(userItems, key, kUserListWeight, domainCharFreq, now, out);
  if (includeSystem) matchList(systemItems, key, kSystemListWeight, domainCharFreq, now, out);
}

}  // namespace kavri
