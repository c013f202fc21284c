// Character reading tables (readings, position and neighbour counts, proper names) and the
// pinyin annotation of imported names: proper-name table first, else a small Viterbi search
// over each character's readings.
#include <algorithm>
#include <cmath>

#include "core/dict.h"
#include "core/dict_reading.h"
#include "core/fs_map.h"
#include "core/table_image.h"

namespace kavri {

namespace {

constexpr double kNameSmoothingD = 3000.0;
constexpr float kPairSmoothing = 12000.0f;
constexpr float kMinProb = 0.0001f;
constexpr float kSurnameBonus = 6.0f;
constexpr float kWordBonus = 0.3f;
constexpr float kUnreached = -1e9f;
constexpr float kReachable = -1e8f;
// Longest known proper name looked for at the start of a name, in bytes: the longest in the
// data has twelve characters. Looking for every prefix of a long line costs its square.
constexpr size_t kMaxProperPrefix = 32 * 3;
// About the shortest line of the neighbour file as shipped (two three-byte characters, a
// side letter, a short syllable, a count and the separators): the file size divided by it is
// a record count to reserve for that is seldom exceeded.
constexpr size_t kPairRecordBytes = 16;

// Leading decimal digits, saturating at UINT32_MAX; anything else counts 0.
uint32_t parseCount(std::string_view s) {
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(v);
}

// Sized before filling: the character table keeps tens of thousands of these lists.
std::vector<std::string> splitNonEmpty(std::string_view s, char sep) {
  size_t pieces = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] != sep && (i == 0 || s[i - 1] == sep)) ++pieces;
  std::vector<std::string> out;
  out.reserve(pieces);
  for (size_t start = 0; start <= s.size();) {
    size_t end = s.find(sep, start);
    if (end == std::string_view::npos) end = s.size();
    if (end > start) out.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

void appendUnique(std::vector<std::string>& list, const std::string& s) {
  if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
}

// Fields here are a few bytes long: a plain scan beats a library search call.
size_t findTab(std::string_view s, size_t from) {
  for (size_t i = from; i < s.size(); ++i)
    if (s[i] == '\t') return i;
  return std::string_view::npos;
}

bool hasTab(std::string_view s) {
  return findTab(s, 0) != std::string_view::npos;
}

// The fields of a neighbour-file line of the shipped shape (one character, a one-byte side,
// one character, a non-empty syllable, the count and maybe more), found from the characters'
// lead bytes rather than by a scan; false for any other line, which the general split reads.
// The count field runs to the end of the line: its reader stops at the first non-digit.
bool splitShippedPairLine(std::string_view line, std::string_view (&cols)[5]) {
  size_t chLen = static_cast<size_t>(utf8Len(static_cast<unsigned char>(line[0])));
  size_t nbAt = chLen + 3;
  if (line.size() <= nbAt || line[0] == '\t' || line[chLen] != '\t' || line[chLen + 1] == '\t' ||
      line[chLen + 2] != '\t' || line[nbAt] == '\t')
    return false;
  size_t nbLen = static_cast<size_t>(utf8Len(static_cast<unsigned char>(line[nbAt])));
  size_t sylAt = nbAt + nbLen + 1;
  if (line.size() <= sylAt || line[sylAt - 1] != '\t' || line[sylAt] == '\t') return false;
  size_t countAt = findTab(line, sylAt) + 1;
  if (countAt == 0 || hasTab(line.substr(1, chLen - 1)) || hasTab(line.substr(nbAt + 1, nbLen - 1)))
    return false;
  cols[0] = line.substr(0, chLen);
  cols[1] = line.substr(chLen + 1, 1);
  cols[2] = line.substr(nbAt, nbLen);
  cols[3] = line.substr(sylAt, countAt - 1 - sylAt);
  cols[4] = line.substr(countAt);
  return true;
}

// Reads a TAB-separated count file whose key is the first keyFields fields concatenated and
// whose count is the next field; fields at the indexes in required must not be empty.
bool loadCounts(const std::string& path, size_t keyFields, std::initializer_list<size_t> required,
                std::unordered_map<std::string, uint32_t>& table) {
  table.clear();
  FileText text;
  if (!text.open(path)) return false;
  table.reserve(lineCount(text.view()));
  constexpr size_t kMaxCols = 8;
  std::string_view cols[kMaxCols];
  std::string key;
  forEachLine(text.view(), [&](std::string_view line) {
    if (line.empty() || line[0] == '#') return;
    size_t count = splitTabs(line, cols);
    if (count < keyFields + 1 || keyFields + 1 > kMaxCols) return;
    if (std::any_of(required.begin(), required.end(), [&](size_t i) { return cols[i].empty(); }))
      return;
    key.clear();
    for (size_t i = 0; i < keyFields; ++i) key += cols[i];
    table[key] = parseCount(cols[keyFields]);
  });
  return !table.empty();
}

// log10 of a probability, floored, and 0 for certainty.
float lg(float p) {
  if (p >= 1.0f) return 0.0f;
  return std::log10(std::max(p, kMinProb));
}

}  // namespace

std::vector<float> smoothNameCounts(const std::vector<uint32_t>& counts) {
  size_t k = counts.size();
  std::vector<float> p(k);
  if (k == 0) return p;
  float u = 1.0f / static_cast<float>(k);
  double sum = 0;
  for (uint32_t c : counts) sum += c;
  if (sum <= 0) {
    std::fill(p.begin(), p.end(), u);
    return p;
  }
  float s = static_cast<float>(sum);
  float lambda = static_cast<float>(sum / (kNameSmoothingD + sum));
  for (size_t j = 0; j < k; ++j)
    p[j] = (static_cast<float>(counts[j]) / s) * lambda + (1 - lambda) * u;
  return p;
}

namespace {

template <typename List>
bool hasKey(const List& items, const std::string& key) {
  size_t i = firstWithKey(items, key);
  return i < items.size() && keyAt(items, i) == key;
}

void setErr(std::string* err, const std::string& msg) {
  if (err) *err = msg;
}

}  // namespace

bool Dictionary::loadCharPinyin(const std::string& path) {
  charReadings.clear();
  FileText text;
  if (!text.open(path)) return false;
  charReadings.reserve(lineCount(text.view()));
  auto stripCr = [](std::string_view v) {
    if (!v.empty() && v.back() == '\r') v.remove_suffix(1);
    return v;
  };
  forEachLine(text.view(), [&](std::string_view line) {
    if (line.empty() || line[0] == '#') return;
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) return;
    std::string_view readings = line.substr(tab + 1);
    std::string_view surnames;
    size_t tab2 = readings.find('\t');
    if (tab2 != std::string_view::npos) {
      surnames = readings.substr(tab2 + 1);
      readings = readings.substr(0, tab2);
      surnames = surnames.substr(0, surnames.find('\t'));
    }
    CharReading& r = charReadings[std::string(line.substr(0, tab))];
    r.readings = splitNonEmpty(stripCr(readings), ',');
    r.surnameReadings = stripCr(surnames);
  });
  return !charReadings.empty();
}

bool Dictionary::loadCharPosPinyin(const std::string& path) {
  return loadCounts(path, 3, {0, 2}, posFreqs);
}

std::string Dictionary::pairImagePath(const std::string& textPath) {
  constexpr std::string_view kText = ".txt";
  std::string base =
      textPath.ends_with(kText) ? textPath.substr(0, textPath.size() - kText.size()) : textPath;
  return base + ".img";
}

bool Dictionary::loadCharPairPinyin(const std::string& path) {
  pairFreqs.clear();
  pairImageNote.clear();
  pairsFromImage = false;
  FileText text;
  if (!text.open(path)) return false;
  // The image beside the text, when it was made from this very text, is read in place.
  TableImage image;
  if (image.open(pairImagePath(path), imageSum(text.view()), pairImageNote) &&
      pairFreqs.loadImage(image, pairImageNote)) {
    pairsFromImage = true;
    return !pairFreqs.empty();
  }
  return loadCharPairPinyinText(text.view());
}

bool Dictionary::loadCharPairPinyinText(std::string_view text) {
  pairFreqs.clear();
  // Room reserved beyond the records costs nothing until it is written.
  pairFreqs.reserve(text.size() / kPairRecordBytes + 1);
  std::string_view cols[5];
  forEachLine(text, [&](std::string_view line) {
    if (line.empty() || line[0] == '#') return;
    if (!splitShippedPairLine(line, cols) &&
        (splitTabs(line, cols) < 5 || cols[0].empty() || cols[2].empty() || cols[3].empty()))
      return;
    pairFreqs.add(cols[0], cols[1], cols[2], cols[3], parseCount(cols[4]));
  });
  pairFreqs.finish();
  return !pairFreqs.empty();
}

std::string Dictionary::packPairImage(const std::string& textPath, std::string& why) {
  why.clear();
  FileText text;
  if (!text.open(textPath)) {
    why = textPath + " cannot be read";
    return {};
  }
  uint64_t sum = imageSum(text.view());
  Dictionary d;
  // An image beside the text must not stand in for it here.
  if (!d.loadCharPairPinyinText(text.view())) {
    why = textPath + " lists no pair";
    return {};
  }
  TableImageWriter image;
  if (!d.pairFreqs.addTo(image)) {
    why = textPath + " holds keys only the text can carry";
    return {};
  }
  return image.finish(sum);
}

bool Dictionary::loadProperPinyin(const std::string& path) {
  properPinyin.clear();
  FileText text;
  if (!text.open(path)) return false;
  properPinyin.reserve(lineCount(text.view()));
  forEachLine(text.view(), [&](std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty() || line[0] == '#') return;
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0 || tab + 1 == line.size()) return;
    properPinyin.insert_or_assign(std::string(line.substr(0, tab)),
                                  std::string(line.substr(tab + 1)));
  });
  return !properPinyin.empty();
}

uint32_t Dictionary::posFreq(const std::string& ch, int pos, const std::string& syl) const {
  if (posFreqs.empty()) return 0;
  char digit = pos < 0 ? '1' : pos >= 2 ? '2' : static_cast<char>('0' + pos);
  // A character, a digit and a syllable fit the string's inline buffer: no allocation.
  std::string key;
  key.reserve(ch.size() + 1 + syl.size());
  key.assign(ch);
  key += digit;
  key += syl;
  auto it = posFreqs.find(key);
  return it == posFreqs.end() ? 0 : it->second;
}

uint32_t Dictionary::pairFreq(const std::string& ch, char dir, const std::string& nb,
                              const std::string& syl) const {
  if (pairFreqs.empty() || nb.empty()) return 0;
  return pairFreqs.count(ch, dir, nb, syl);
}

float Dictionary::pairProb(const std::string& ch, char dir, const std::string& nb,
                           const std::string& syl, const std::vector<std::string>& options,
                           float* sumOut) const {
  if (sumOut) *sumOut = 0;
  if (pairFreqs.empty() || nb.empty() || options.empty()) return -1;
  float sum = 0;
  float hit = 0;
  bool seen = false;
  for (const std::string& o : options) {
    float f = static_cast<float>(pairFreq(ch, dir, nb, o));
    sum += f;
    if (!seen && o == syl) {
      hit = f;
      seen = true;
    }
  }
  if (sumOut) *sumOut = sum;
  if (sum <= 0) return -1;
  float b = sum / (kPairSmoothing + sum);
  return (1.0f / static_cast<float>(options.size())) * (1 - b) + (hit / sum) * b;
}

namespace {

// The characters of a name that need a reading and the readings each may take: every
// character of two or more bytes but the two-byte ones (Latin letters with marks, the middle
// dot of transliterated names), so that a stored name never reads shorter than it is typed.
// A person's surname offers its surname readings first. False, with err set, when one has
// none or there is none at all.
bool characterOptions(const Dictionary& d, std::string_view name, bool isPerson,
                      std::vector<std::string>& chars, std::vector<std::vector<std::string>>& opt,
                      std::string* err) {
  for (size_t p = 0; p < name.size();) {
    size_t len = static_cast<size_t>(utf8Len(static_cast<unsigned char>(name[p])));
    if (p + len > name.size()) break;
    if (len < 3) {
      p += len;
      continue;
    }
    std::string ch(name.substr(p, len));
    p += len;
    auto it = d.charReadings.find(ch);
    if (it == d.charReadings.end()) {
      setErr(err, "未收录的字：" + ch);
      return false;
    }
    std::vector<std::string> options;
    if (isPerson && chars.empty() && !it->second.surnameReadings.empty()) {
      options = splitNonEmpty(it->second.surnameReadings, ',');
      for (const std::string& r : it->second.readings) appendUnique(options, r);
    } else {
      for (const std::string& r : it->second.readings) appendUnique(options, r);
    }
    if (options.empty()) {
      setErr(err, "该字无读音：" + ch);
      return false;
    }
    chars.push_back(std::move(ch));
    opt.push_back(std::move(options));
  }
  if (chars.empty()) {
    setErr(err, "没有可注音的汉字");
    return false;
  }
  return true;
}

// Drops the readings beyond the first two that never occur in a name (not worth searching);
// returns, per kept reading, how often it occurs in a name at any position.
std::vector<std::vector<uint32_t>> keepNameReadings(const Dictionary& d,
                                                    const std::vector<std::string>& chars,
                                                    std::vector<std::vector<std::string>>& opt) {
  std::vector<std::vector<uint32_t>> total(chars.size());
  for (size_t i = 0; i < chars.size(); ++i) {
    std::vector<std::string> kept;
    for (size_t j = 0; j < opt[i].size(); ++j) {
      const std::string& o = opt[i][j];
      uint32_t t =
          d.posFreq(chars[i], 0, o) + d.posFreq(chars[i], 1, o) + d.posFreq(chars[i], 2, o);
      if (opt[i].size() > 1 && j >= 2 && t == 0) continue;
      kept.push_back(o);
      total[i].push_back(t);
    }
    opt[i] = std::move(kept);
  }
  return total;
}

// The score of each reading of each character on its own: how often it occurs at this
// position of a name (and at any), the surname bonus, and how it goes with its neighbours.
std::vector<std::vector<float>> readingScores(const Dictionary& d,
                                              const std::vector<std::string>& chars,
                                              const std::vector<std::vector<std::string>>& opt,
                                              const std::vector<std::vector<uint32_t>>& total,
                                              bool isPerson) {
  size_t n = chars.size();
  auto posClass = [n](size_t i) { return i == 0 ? 0 : (n >= 2 && i == n - 1) ? 2 : 1; };
  std::vector<std::vector<float>> score(n);
  for (size_t i = 0; i < n; ++i) {
    size_t k = opt[i].size();
    std::vector<uint32_t> a(k);
    std::vector<uint32_t> b(k);
    for (size_t j = 0; j < k; ++j) {
      b[j] = d.posFreq(chars[i], posClass(i), opt[i][j]);
      a[j] = b[j] == 0 ? total[i][j] : b[j];
    }
    std::vector<float> pA = smoothNameCounts(a);
    std::vector<float> pB = smoothNameCounts(b);
    score[i].resize(k);
    for (size_t j = 0; j < k; ++j) {
      float e = 1.5f * lg(pA[j]) + 0.7f * lg(pB[j]) + 0.1f / static_cast<float>(j + 1);
      if (isPerson && i == 0 && j == 0 && k > 1) e += kSurnameBonus;
      if (i >= 1) {
        float q = d.pairProb(chars[i], 'L', chars[i - 1], opt[i][j], opt[i], nullptr);
        if (q != -1) e += 0.8f * lg(q);
      }
      if (i + 1 < n) {
        float q = d.pairProb(chars[i], 'R', chars[i + 1], opt[i][j], opt[i], nullptr);
        if (q != -1) e += 1.8f * lg(q);
      }
      score[i][j] = e;
    }
  }
  return score;
}

// The best-scoring reading of the whole name, two neighbours that spell a known word
// counting extra, as the syllables separated by spaces.
std::string bestReading(const Dictionary& d, const std::vector<std::vector<std::string>>& opt,
                        const std::vector<std::vector<float>>& score) {
  size_t n = opt.size();
  std::vector<std::vector<float>> v(n);
  std::vector<std::vector<int>> back(n);
  v[0] = score[0];
  back[0].assign(opt[0].size(), -1);
  for (size_t i = 1; i < n; ++i) {
    v[i].assign(opt[i].size(), kUnreached);
    back[i].assign(opt[i].size(), -1);
    for (size_t j = 0; j < opt[i].size(); ++j) {
      std::string cur = normalizeSyllable(opt[i][j], kFoldAll);
      for (size_t k = 0; k < opt[i - 1].size(); ++k) {
        if (v[i - 1][k] < kReachable) continue;
        std::string key = normalizeSyllable(opt[i - 1][k], kFoldAll) + cur;
        float g = hasKey(d.userItems, key) || hasKey(d.systemItems, key) ? kWordBonus : 0.0f;
        float cand = score[i][j] + v[i - 1][k] + g;
        if (cand > v[i][j]) {
          v[i][j] = cand;
          back[i][j] = static_cast<int>(k);
        }
      }
    }
  }

  size_t best = 0;
  for (size_t j = 1; j < v[n - 1].size(); ++j)
    if (v[n - 1][j] > v[n - 1][best]) best = j;
  std::vector<std::string> picked(n);
  for (size_t i = n; i-- > 0;) {
    picked[i] = opt[i][best];
    if (i > 0) best = back[i][best] < 0 ? 0 : static_cast<size_t>(back[i][best]);
  }
  std::string out;
  for (const std::string& syl : picked) {
    if (!out.empty()) out += ' ';
    out += syl;
  }
  return out;
}

// The reading of name character by character (steps 4 to 10 of the annotation).
std::string readCharacters(const Dictionary& d, std::string_view name, bool isPerson,
                           std::string* err) {
  std::vector<std::string> chars;
  std::vector<std::vector<std::string>> opt;
  if (!characterOptions(d, name, isPerson, chars, opt, err)) return {};
  const std::vector<std::vector<uint32_t>> total = keepNameReadings(d, chars, opt);
  return bestReading(d, opt, readingScores(d, chars, opt, total, isPerson));
}

bool startsCharacter(std::string_view s, size_t at) {
  return (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80;
}

// The proper-name reading of a piece of the name, looked up through one reused key so that
// no piece is copied into a string of its own.
class ProperLookup {
 public:
  explicit ProperLookup(const Dictionary& d) : table_(d.properPinyin) {}
  const std::string* find(std::string_view piece) {
    key_.assign(piece);
    auto it = table_.find(key_);
    return it == table_.end() ? nullptr : &it->second;
  }

 private:
  const std::unordered_map<std::string, std::string>& table_;
  std::string key_;
};

// A known proper name at the start, the rest read the same way as an ordinary name; the
// longest prefix whose rest can be read wins; empty when no known name starts it. The rest
// from each character boundary is read once, from the end of the name towards its start,
// so that neither the depth of a call chain nor the number of tries grows with the number
// of known prefixes.
std::string readAfterProperPrefix(const Dictionary& d, std::string_view whole) {
  ProperLookup proper(d);
  auto prefixes = [&](size_t from, auto&& visit) {
    std::string_view rest = whole.substr(from);
    for (size_t k = std::min(rest.size() - 1, kMaxProperPrefix); k >= 3; --k) {
      if (!startsCharacter(rest, k)) continue;
      if (const std::string* p = proper.find(rest.substr(0, k))) {
        if (visit(from + k, *p)) return;
      }
    }
  };
  // Which rests are ever asked for: those after a known prefix, from the start on.
  std::vector<char> asked(whole.size() + 1, 0);
  asked[0] = 1;
  for (size_t from = 0; from < whole.size(); ++from) {
    if (!asked[from]) continue;
    if (from > 0 && proper.find(whole.substr(from))) continue;  // read whole, asks nothing
    prefixes(from, [&](size_t next, const std::string&) {
      asked[next] = 1;
      return false;
    });
  }
  std::vector<std::string> restReading(whole.size() + 1);
  for (size_t from = whole.size(); from-- > 1;) {
    if (!asked[from]) continue;
    if (const std::string* p = proper.find(whole.substr(from))) {
      restReading[from] = *p;
      continue;
    }
    std::string& out = restReading[from];
    prefixes(from, [&](size_t next, const std::string& reading) {
      if (restReading[next].empty()) return false;
      out = reading + " " + restReading[next];
      return true;
    });
    if (out.empty()) out = readCharacters(d, whole.substr(from), false, nullptr);
  }
  std::string out;
  prefixes(0, [&](size_t next, const std::string& reading) {
    if (restReading[next].empty()) return false;
    out = reading + " " + restReading[next];
    return true;
  });
  return out;
}

}  // namespace

std::string Dictionary::nameToPinyin(const std::string& name, bool isPerson,
                                     std::string* err) const {
  if (err) err->clear();
  if (name.empty()) {
    setErr(err, "空名称");
    return {};
  }
  if (charReadings.empty()) {
    setErr(err, "字音表未加载");
    return {};
  }
  if (utf8Chars(name) > kMaxNameChars) {
    setErr(err, "名称太长（超过 " + std::to_string(kMaxNameChars) + " 个字）");
    return {};
  }
  if (auto it = properPinyin.find(name); it != properPinyin.end()) return it->second;
  if (properPinyin.empty()) return readCharacters(*this, name, isPerson, err);

  std::string out = readAfterProperPrefix(*this, name);
  return out.empty() ? readCharacters(*this, name, isPerson, err) : out;
}

}  // namespace kavri
