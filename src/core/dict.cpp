// System dictionary: the line reader shared with the user dictionary, the derived
// statistics (syllable and domain frequencies, character pairs) and exact-key matching.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "core/dict.h"

namespace kavri {

std::unordered_map<std::string, uint32_t> g_bigram;

namespace {

constexpr float kUserListWeight = 2.5f;
constexpr float kSystemListWeight = 1.0f;
constexpr double kDomainFreqCap = 4000000000.0;
constexpr uint32_t kMinSylFreq = 200;

// Leading decimal digits after optional blanks and '+'; 0 if none; saturates instead of
// wrapping so a corrupt number cannot turn into a small or huge unrelated value.
uint64_t parseUnsigned(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && s[i] == '+') ++i;
  uint64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    uint64_t digit = static_cast<uint64_t>(s[i] - '0');
    if (v > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    v = v * 10 + digit;
  }
  return v;
}

uint32_t parseFreq(const std::string& s) {
  return static_cast<uint32_t>(std::min<uint64_t>(parseUnsigned(s), UINT32_MAX));
}

uint32_t saturatingAdd(uint32_t a, uint32_t b) {
  return b > UINT32_MAX - a ? UINT32_MAX : a + b;
}

bool itemLess(const Dictionary::Item& a, const Dictionary::Item& b) {
  if (a.key != b.key) return a.key < b.key;
  return a.entry.freq > b.entry.freq;
}

// Parses one dictionary line into e; false for lines the reader skips.
bool parseLine(std::string line, bool isUser, Entry& e) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.empty() || line[0] == '#') return false;
  std::vector<std::string> cols = split(line, '\t');
  if (cols.size() < 3) return false;
  e.word = cols[0];
  e.pinyin = cols[1];
  e.freq = parseFreq(cols[2]);
  e.lastUsed = 0;
  e.type = isUser ? kTypeLearned : kTypeWord;
  e.cat = 0;
  if (cols.size() >= 5) {
    e.lastUsed = std::strtoll(cols[3].c_str(), nullptr, 10);
    e.type = static_cast<uint8_t>(parseUnsigned(cols[4]) % 256);
  }
  if (cols.size() >= 6) {
    e.cat = static_cast<uint8_t>(parseUnsigned(cols[5]) % 256);
  } else if (isUser && cols.size() == 5 && e.type == kTypeName) {
    e.cat = 2;  // a name written before categories existed: unclassified
  }
  return !e.word.empty();
}

// Appends the matches of key in one sorted list.
void matchList(const std::vector<Dictionary::Item>& items, const std::string& key, float weight,
               const std::unordered_map<std::string, uint32_t>& domain, int64_t now,
               std::vector<Candidate>& out) {
  auto it = std::lower_bound(
      items.begin(), items.end(), key,
      [](const Dictionary::Item& item, const std::string& k) { return item.key < k; });
  for (; it != items.end() && it->key == key; ++it) {
    Candidate c;
    static_cast<Entry&>(c) = it->entry;
    c.score = entryScore(domain, it->entry, weight, now);
    out.push_back(std::move(c));
  }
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

float entryScore(const std::unordered_map<std::string, uint32_t>& domain, const Entry& e,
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
  float g = recencyFactor(e.lastUsed, now);
  if (single) g = 1.0f + (g - 1.0f) * 0.12f;
  return s * g;
}

uint32_t fusedCharFreq(const std::unordered_map<std::string, uint32_t>& domainCharFreq,
                       const std::string& ch, uint32_t freq) {
  auto it = domainCharFreq.find(ch);
  if (it == domainCharFreq.end() || freq == 0) return freq;
  float d = static_cast<float>(std::log10(static_cast<double>(it->second)) -
                               std::log10(static_cast<double>(freq)));
  if (d < 0.6f) return freq;
  double raised = std::pow(10.0, static_cast<double>(d * 0.55f)) * static_cast<double>(freq);
  return static_cast<uint32_t>(std::min(60000.0, raised));
}

std::string Dictionary::keyOf(const std::string& pinyin, const FuzzyOptions& fuzzy) {
  std::string key;
  for (const std::string& piece : split(pinyin, ' '))
    if (!piece.empty()) key += normalizeSyllable(piece, fuzzy);
  return key;
}

void Dictionary::loadTsv(const std::string& path, std::vector<Item>& items,
                         const FuzzyOptions& fuzzy, bool isUser) {
  std::ifstream in(pathFromUtf8(path), std::ios::binary);
  if (!in) return;
  std::unordered_map<std::string, size_t> firstOf;  // word TAB pinyin -> index in items
  std::string line;
  Entry e;
  while (std::getline(in, line)) {
    if (!parseLine(line, isUser, e)) continue;
    std::string key = keyOf(e.pinyin, fuzzy);
    if (key.empty()) continue;
    if (isUser) {
      auto [it, fresh] = firstOf.try_emplace(e.word + '\t' + e.pinyin, items.size());
      if (!fresh) {
        Entry& first = items[it->second].entry;
        first.freq = saturatingAdd(first.freq, e.freq);
        first.lastUsed = std::max(first.lastUsed, e.lastUsed);
        continue;
      }
    }
    items.push_back(Item{std::move(key), e});
  }
  std::sort(items.begin(), items.end(), itemLess);
}

bool Dictionary::loadSystem(const std::string& path) {
  systemItems.clear();
  loadTsv(path, systemItems, kFoldAll, false);
  if (systemItems.empty()) return false;
  std::vector<Entry> entries;
  entries.reserve(systemItems.size());
  for (const Item& item : systemItems) entries.push_back(item.entry);

  g_bigram.clear();
  g_bigram.reserve(entries.size());
  for (const Entry& e : entries) {
    const std::string& w = e.word;
    if (w.size() <= 5) continue;
    for (size_t p = 0; p < w.size();) {
      size_t l = utf8Len(static_cast<unsigned char>(w[p]));
      if (p + l >= w.size()) break;
      size_t o = utf8Len(static_cast<unsigned char>(w[p + l]));
      if (p + l + o > w.size()) break;
      uint32_t& v = g_bigram[w.substr(p, l + o)];
      v = std::max(v, e.freq);
      p += l;
    }
  }

  buildDomainCharFreq(entries);
  buildSylFreq();
  buildInitialChars();
  size_t slash = path.find_last_of("/\\");
  loadAux(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
  return true;
}

void Dictionary::buildSylFreq() {
  sylFreqs.clear();
  for (const Item& item : systemItems) {
    for (const std::string& piece : split(item.entry.pinyin, ' ')) {
      if (piece.empty()) continue;
      uint32_t& v = sylFreqs[lowerAscii(piece)];
      v = saturatingAdd(v, item.entry.freq);
    }
  }
  sylFreqTotal = 0;
  for (const auto& [syl, f] : sylFreqs) sylFreqTotal += f;
}

void Dictionary::buildDomainCharFreq(const std::vector<Entry>& entries) {
  domainCharFreq.clear();
  std::unordered_map<std::string, double> sums;
  for (const Entry& e : entries) {
    if (e.type != kTypeDomain) continue;
    for (size_t p = 0; p < e.word.size();) {
      size_t l = utf8Len(static_cast<unsigned char>(e.word[p]));
      if (p + l > e.word.size()) break;
      sums[e.word.substr(p, l)] += e.freq;
      p += l;
    }
  }
  for (const auto& [ch, sum] : sums)
    domainCharFreq[ch] = static_cast<uint32_t>(std::min(sum, kDomainFreqCap));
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
