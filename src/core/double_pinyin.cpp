// The key charts of the double-pinyin schemes and the reading of keys into syllables.
#include "core/double_pinyin.h"

#include <array>

namespace kavri {

namespace {

// Every chart types the one-vowel finals on their own letter and uo on o, listed first so
// that the pair l + o reads luo, the syllable people mean, and not the interjection lo.
//
// 微软双拼 (and 搜狗双拼, whose chart is the same): ü on y, ing on ;.
constexpr std::array kMsFinals = std::to_array<FinalKey>({
    {"uo", 'o'}, {"o", 'o'},   {"a", 'a'},   {"e", 'e'},    {"i", 'i'},    {"u", 'u'},
    {"v", 'y'},  {"uai", 'y'}, {"ai", 'l'},  {"ei", 'z'},   {"ao", 'k'},   {"ou", 'b'},
    {"an", 'j'}, {"en", 'f'},  {"ang", 'h'}, {"eng", 'g'},  {"ong", 's'},  {"iong", 's'},
    {"er", 'r'}, {"uan", 'r'}, {"ia", 'w'},  {"ua", 'w'},   {"ie", 'x'},   {"iao", 'c'},
    {"iu", 'q'}, {"ian", 'm'}, {"in", 'n'},  {"iang", 'd'}, {"uang", 'd'}, {"ing", ';'},
    {"ui", 'v'}, {"un", 'p'},  {"ve", 't'},  {"ue", 't'},
});

// 小鹤双拼.
constexpr std::array kXiaoheFinals = std::to_array<FinalKey>({
    {"uo", 'o'},   {"o", 'o'},    {"a", 'a'},   {"e", 'e'},   {"i", 'i'},    {"u", 'u'},
    {"ui", 'v'},   {"v", 'v'},    {"iu", 'q'},  {"ei", 'w'},  {"uan", 'r'},  {"ve", 't'},
    {"ue", 't'},   {"un", 'y'},   {"ie", 'p'},  {"ong", 's'}, {"iong", 's'}, {"uai", 'k'},
    {"ing", 'k'},  {"ai", 'd'},   {"en", 'f'},  {"eng", 'g'}, {"ang", 'h'},  {"an", 'j'},
    {"iang", 'l'}, {"uang", 'l'}, {"ou", 'z'},  {"ia", 'x'},  {"ua", 'x'},   {"ao", 'c'},
    {"ian", 'm'},  {"in", 'b'},   {"iao", 'n'},
});

// 自然码.
constexpr std::array kZiranmaFinals = std::to_array<FinalKey>({
    {"uo", 'o'},   {"o", 'o'},    {"a", 'a'},    {"e", 'e'},   {"i", 'i'},   {"u", 'u'},
    {"ui", 'v'},   {"v", 'v'},    {"iu", 'q'},   {"ia", 'w'},  {"ua", 'w'},  {"uan", 'r'},
    {"ve", 't'},   {"ue", 't'},   {"uai", 'y'},  {"ing", 'y'}, {"un", 'p'},  {"ong", 's'},
    {"iong", 's'}, {"iang", 'd'}, {"uang", 'd'}, {"en", 'f'},  {"eng", 'g'}, {"ang", 'h'},
    {"ian", 'm'},  {"an", 'j'},   {"iao", 'c'},  {"ao", 'k'},  {"ai", 'l'},  {"ei", 'z'},
    {"ie", 'x'},   {"ou", 'b'},   {"in", 'n'},
});

// 智能ABC: zh on a, ch on e, sh on v.
constexpr std::array kAbcFinals = std::to_array<FinalKey>({
    {"uo", 'o'},   {"o", 'o'},   {"a", 'a'},   {"e", 'e'},   {"i", 'i'},    {"u", 'u'},
    {"v", 'v'},    {"ei", 'q'},  {"ian", 'w'}, {"er", 'r'},  {"iu", 'r'},   {"iang", 't'},
    {"uang", 't'}, {"ing", 'y'}, {"uan", 'p'}, {"ong", 's'}, {"iong", 's'}, {"ia", 'd'},
    {"ua", 'd'},   {"en", 'f'},  {"eng", 'g'}, {"ang", 'h'}, {"an", 'j'},   {"iao", 'z'},
    {"ao", 'k'},   {"in", 'c'},  {"uai", 'c'}, {"ai", 'l'},  {"ie", 'x'},   {"ou", 'b'},
    {"un", 'n'},   {"ve", 'm'},  {"ue", 'm'},  {"ui", 'm'},
});

// 拼音加加: ch on u, sh on i.
constexpr std::array kPyjjFinals = std::to_array<FinalKey>({
    {"uo", 'o'},  {"o", 'o'},    {"a", 'a'},    {"e", 'e'},    {"i", 'i'},   {"u", 'u'},
    {"ui", 'v'},  {"v", 'v'},    {"iu", 'n'},   {"ia", 'b'},   {"ua", 'b'},  {"er", 'q'},
    {"ing", 'q'}, {"uan", 'c'},  {"ve", 'x'},   {"ue", 'x'},   {"uai", 'x'}, {"un", 'z'},
    {"ong", 'y'}, {"iong", 'y'}, {"iang", 'h'}, {"uang", 'h'}, {"en", 'r'},  {"eng", 't'},
    {"ang", 'g'}, {"ian", 'j'},  {"an", 'f'},   {"iao", 'k'},  {"ao", 'd'},  {"ai", 's'},
    {"ei", 'w'},  {"ie", 'm'},   {"ou", 'p'},   {"in", 'l'},
});

constexpr DoublePinyinScheme kMs{'v', 'i', 'u', ZeroInitial::oThenFinal, kMsFinals};
// The two charts differ only in the second spellings each also reads (ms: v for ue; sogou:
// jv for ju), which kavri does not take: every syllable has one spelling.
constexpr DoublePinyinScheme kSogou{'v', 'i', 'u', ZeroInitial::oThenFinal, kMsFinals};
constexpr DoublePinyinScheme kXiaohe{'v', 'i', 'u', ZeroInitial::firstLetterThenSecond,
                                     kXiaoheFinals};
constexpr DoublePinyinScheme kZiranma{'v', 'i', 'u', ZeroInitial::firstLetterThenSecond,
                                      kZiranmaFinals};
constexpr DoublePinyinScheme kAbc{'a', 'e', 'v', ZeroInitial::oThenFinal, kAbcFinals};
constexpr DoublePinyinScheme kPyjj{'v', 'u', 'i', ZeroInitial::firstLetterThenFinal, kPyjjFinals};

// The one-letter initials, typed on their own key in every scheme.
constexpr std::string_view kPlainInitials = "bpmfdtnlgkhjqxrzcsyw";

// The syllables without an initial that the schemes spell.
constexpr std::array<std::string_view, 12> kZeroInitialSyllables = {
    "a", "ai", "an", "ang", "ao", "e", "ei", "en", "eng", "er", "o", "ou"};

char keyOfFinal(const DoublePinyinScheme& scheme, std::string_view final) {
  for (const FinalKey& f : scheme.finals)
    if (f.final == final) return f.key;
  return 0;
}

char keyOfInitial(const DoublePinyinScheme& scheme, std::string_view initial) {
  if (initial == "zh") return scheme.zh;
  if (initial == "ch") return scheme.ch;
  if (initial == "sh") return scheme.sh;
  return initial.size() == 1 ? initial[0] : 0;
}

// The initial a first key types; empty when it types none.
std::string_view initialOfKey(const DoublePinyinScheme& scheme, char key) {
  if (key == scheme.zh) return "zh";
  if (key == scheme.ch) return "ch";
  if (key == scheme.sh) return "sh";
  const size_t at = kPlainInitials.find(key);
  return at == std::string_view::npos ? std::string_view() : kPlainInitials.substr(at, 1);
}

size_t initialLength(std::string_view syllable) {
  if (syllable.size() > 2 && syllable[1] == 'h' &&
      (syllable[0] == 'z' || syllable[0] == 'c' || syllable[0] == 's'))
    return 2;
  if (!syllable.empty() && kPlainInitials.find(syllable[0]) != std::string_view::npos) return 1;
  return 0;
}

std::string spellZeroInitial(const DoublePinyinScheme& scheme, std::string_view syllable) {
  const char finalKey = keyOfFinal(scheme, syllable);
  switch (scheme.zero) {
    case ZeroInitial::oThenFinal:
      return finalKey ? std::string{'o', finalKey} : std::string();
    case ZeroInitial::firstLetterThenSecond:
      if (syllable.size() == 2) return std::string(syllable);
      break;
    case ZeroInitial::firstLetterThenFinal:
      break;
  }
  return finalKey ? std::string{syllable[0], finalKey} : std::string();
}

bool isLetter(char c) {
  return c >= 'a' && c <= 'z';
}

}  // namespace

const DoublePinyinScheme* doublePinyinScheme(PinyinScheme scheme) {
  switch (scheme) {
    case PinyinScheme::quanpin:
      return nullptr;
    case PinyinScheme::ms:
      return &kMs;
    case PinyinScheme::sogou:
      return &kSogou;
    case PinyinScheme::xiaohe:
      return &kXiaohe;
    case PinyinScheme::ziranma:
      return &kZiranma;
    case PinyinScheme::abc:
      return &kAbc;
    case PinyinScheme::pyjj:
      return &kPyjj;
  }
  return nullptr;
}

bool usesSemicolon(const DoublePinyinScheme& scheme) {
  for (const FinalKey& f : scheme.finals)
    if (f.key == ';') return true;
  return false;
}

std::string spellSyllable(const DoublePinyinScheme& scheme, std::string_view syllable) {
  const size_t n = initialLength(syllable);
  if (n == 0) {
    for (std::string_view z : kZeroInitialSyllables)
      if (z == syllable) return spellZeroInitial(scheme, syllable);
    return {};
  }
  const char first = keyOfInitial(scheme, syllable.substr(0, n));
  const char second = keyOfFinal(scheme, syllable.substr(n));
  if (first == 0 || second == 0) return {};
  return {first, second};
}

std::string readPair(const DoublePinyinScheme& scheme, const SyllableSet& syllables, char first,
                     char second) {
  const std::string pair{first, second};
  // Only a spelling that leads back to the pair counts: a key shared by two finals gives
  // the syllable that the chart spells with it, never a reading of another syllable's keys.
  auto spells = [&](std::string_view s) {
    return syllables.contains(s) && spellSyllable(scheme, s) == pair;
  };
  for (std::string_view z : kZeroInitialSyllables)
    if (spells(z)) return std::string(z);
  const std::string_view initial = initialOfKey(scheme, first);
  if (initial.empty()) return {};
  for (const FinalKey& f : scheme.finals) {
    if (f.key != second) continue;
    std::string s(initial);
    s += f.final;
    if (spells(s)) return s;
  }
  return {};
}

std::string halfTypedInitial(const DoublePinyinScheme& scheme, char key) {
  const std::string_view initial = initialOfKey(scheme, key);
  if (!initial.empty()) return std::string(initial);
  return isLetter(key) ? std::string(1, key) : std::string();
}

std::vector<KeyPiece> readKeys(const DoublePinyinScheme& scheme, const SyllableSet& syllables,
                               std::string_view keys) {
  std::vector<KeyPiece> pieces;
  for (size_t i = 0; i < keys.size(); i += 2) {
    KeyPiece piece;
    if (i + 1 == keys.size()) {
      piece.pinyin = halfTypedInitial(scheme, keys[i]);
      piece.keys = 1;
    } else {
      piece.keys = 2;
      piece.pinyin = readPair(scheme, syllables, keys[i], keys[i + 1]);
      piece.syllable = !piece.pinyin.empty();
      if (!piece.syllable)
        for (char c : keys.substr(i, 2))
          if (isLetter(c)) piece.pinyin += c;
    }
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

std::string joinPieces(const std::vector<KeyPiece>& pieces, char sep) {
  std::string out;
  for (const KeyPiece& p : pieces) {
    if (p.pinyin.empty()) continue;
    if (!out.empty()) out += sep;
    out += p.pinyin;
  }
  return out;
}

}  // namespace kavri
