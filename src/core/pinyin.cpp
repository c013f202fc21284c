// Syllable inventory, normalization and segmentation.
#include "core/pinyin.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "core/text.h"

namespace kavri {

namespace {

constexpr size_t kMaxPiece = 6;            // longest syllable in letters
constexpr size_t kEnumStepBudget = 20000;  // positions one enumeration may visit

template <size_t N>
bool inTable(const std::array<std::string_view, N>& table, std::string_view s) {
  return std::find(table.begin(), table.end(), s) != table.end();
}

constexpr bool shortVowelFirst(std::string_view z) {
  return !z.empty() && z.size() <= 3 && (z[0] == 'a' || z[0] == 'e' || z[0] == 'o');
}
static_assert(std::all_of(kZero.begin(), kZero.end(), shortVowelFirst));

// Which pieces of one input are syllables, zero-initial syllables or two syllables, worked
// out once per input: the segmenters ask about the same few pieces again and again.
class PieceTable {
 public:
  PieceTable(const SyllableSet& syllables, const std::string& s)
      : syllables_(syllables), s_(s), n_(s.size()), flags_(n_ * kMaxPiece) {}

  const std::string& text() const { return s_; }
  size_t size() const { return n_; }
  bool syllable(size_t pos, size_t len) const { return (flag(pos, len) & kSyllable) != 0; }
  bool zeroInitial(size_t pos, size_t len) const { return (flag(pos, len) & kZeroInitial) != 0; }

  // Whether the piece at [pos, pos + len) may be a syllable there: interjections only as the
  // whole input, a, e, o also inside it.
  bool acceptable(size_t pos, size_t len) const {
    uint8_t f = flag(pos, len);
    if (!(f & kSyllable)) return false;
    if (!(f & kInterjection)) return true;
    if (pos == 0 && pos + len == n_) return true;
    char c = s_[pos];
    return len == 1 && (c == 'a' || c == 'e' || c == 'o') && pos > 0 && pos + len < n_;
  }

  // A piece that reads as two syllables, one of them zero-initial (xian as xi + an).
  bool splitsIntoZeroInitial(size_t pos, size_t len) const {
    for (size_t k = 1; k < len; ++k) {
      if (syllable(pos, k) && syllable(pos + k, len - k) &&
          (zeroInitial(pos, k) || zeroInitial(pos + k, len - k)))
        return true;
    }
    return false;
  }

 private:
  static constexpr uint8_t kSyllable = 1;
  static constexpr uint8_t kZeroInitial = 2;
  static constexpr uint8_t kInterjection = 4;
  static constexpr uint8_t kKnown = 8;

  // Worked out on first use, for every piece from the same position at once: the searches ask
  // about each length there, and each longer piece's code is the shorter one's and a letter.
  uint8_t flag(size_t pos, size_t len) const {
    uint8_t f = flags_[pos * kMaxPiece + len - 1];
    if (f & kKnown) return f;
    flagPiecesFrom(pos);
    return flags_[pos * kMaxPiece + len - 1];
  }
  void flagPiecesFrom(size_t pos) const {
    uint32_t code = 0;
    bool packs = true;
    for (size_t len = 1; len <= std::min(kMaxPiece, n_ - pos); ++len) {
      std::string_view p = std::string_view(s_).substr(pos, len);
      packs = packs && SyllableSet::packs(p.back());
      code = packs ? SyllableSet::packedWith(code, p.back()) : 0;
      uint8_t f = kKnown;
      if (packs ? syllables_.containsPacked(code) : syllables_.contains(p)) f |= kSyllable;
      if (shortVowelFirst(p) && inTable(kZero, p)) f |= kZeroInitial;
      if ((f & kSyllable) && inTable(kInterj, p)) f |= kInterjection;
      flags_[pos * kMaxPiece + len - 1] = f;
    }
  }

  const SyllableSet& syllables_;
  const std::string& s_;
  size_t n_;
  mutable std::vector<uint8_t> flags_;
};

// What one enumeration has learnt and may still spend. Positions from which no segmentation
// reaches the end (an input ending in a bare initial has only such positions) are skipped
// once known, which changes no result; the step budget bounds the rest. The pieces tried from
// a position depend on the letters alone: they are worked out on its first visit, as a count
// and the lengths in the order tried, and every later visit walks just those.
struct EnumState {
  std::vector<bool> dead;
  // [0] = count + 1, 0 = not yet known; then the lengths, the preferred ones first.
  std::vector<std::array<uint8_t, kMaxPiece + 1>> pieces;
  std::vector<uint8_t> preferred;  // how many of a position's pieces come before the fallbacks
  size_t steps = 0;
};

// The pieces enumSeg tries from pos, longest first: a piece that reads as a syllable ends the
// search for shorter ones, unless it is zero-initial or splits into a zero-initial pair. The
// shorter ones are kept behind it as fallbacks, tried only when it strands the rest (jing|ong
// leaves no syllable for ong, jin|gong reads it all).
const std::array<uint8_t, kMaxPiece + 1>& piecesFrom(const PieceTable& t, size_t pos,
                                                     EnumState& state) {
  std::array<uint8_t, kMaxPiece + 1>& p = state.pieces[pos];
  if (p[0] != 0) return p;
  uint8_t count = 0;
  uint8_t preferred = 0;
  bool pruned = false;
  for (size_t len = std::min(kMaxPiece, t.size() - pos); len >= 1; --len) {
    bool ok = t.acceptable(pos, len);
    if (ok) p[1 + count++] = static_cast<uint8_t>(len);
    if (!pruned) preferred = count;
    if (len == 1) break;
    if (t.zeroInitial(pos, len) || t.splitsIntoZeroInitial(pos, len)) continue;
    if (ok) pruned = true;
  }
  p[0] = static_cast<uint8_t>(count + 1);
  state.preferred[pos] = preferred;
  return p;
}

// Calls visit(ends) for each segmentation in enumeration order, at most maxCount times; ends
// holds the end of each piece, so that callers build only what they need of it.
template <typename Visit>
void enumSeg(const PieceTable& t, size_t pos, std::vector<uint32_t>& ends, int& left,
             EnumState& state, Visit& visit) {
  if (left <= 0) return;
  size_t n = t.size();
  if (pos == n) {
    --left;
    visit(static_cast<const std::vector<uint32_t>&>(ends));
    return;
  }
  if (state.dead[pos] || ++state.steps > kEnumStepBudget) return;
  int before = left;
  const std::array<uint8_t, kMaxPiece + 1>& pieces = piecesFrom(t, pos, state);
  auto tryPieces = [&](size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      ends.push_back(static_cast<uint32_t>(pos + pieces[k]));
      enumSeg(t, pos + pieces[k], ends, left, state, visit);
      ends.pop_back();
    }
  };
  size_t preferredEnd = 1 + state.preferred[pos];
  tryPieces(1, preferredEnd);
  if (left == before && state.steps <= kEnumStepBudget) tryPieces(preferredEnd, pieces[0]);
  // Only a search that ran to its end proves the position dead.
  if (left == before && state.steps <= kEnumStepBudget) state.dead[pos] = true;
}

}  // namespace

bool SyllableSet::load(const std::string& path) {
  std::ifstream in(pathFromUtf8(path), std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!line.empty()) set_.insert(line);
  }
  // lüe and nüe are written lue and nue, and typed so as often as lve and nve.
  for (const auto& [written, stored] : kUeSpellings)
    if (set_.count(std::string(stored)) != 0) set_.insert(std::string(written));
  rebuildPacked();
  return !set_.empty();
}

uint32_t SyllableSet::packed(std::string_view s) {
  if (s.empty() || s.size() > kPackedMax) return 0;
  uint32_t code = 0;
  for (char c : s) {
    if (!packs(c)) return 0;
    code = packedWith(code, c);
  }
  return code;
}

namespace {

size_t packedSlot(uint32_t code, size_t mask) {
  return static_cast<size_t>((code * 0x9E3779B1u) >> 8) & mask;
}

}  // namespace

void SyllableSet::rebuildPacked() {
  size_t slots = 16;
  while (slots < set_.size() * 2) slots *= 2;
  packed_.assign(slots, 0);
  allPacked_ = true;
  for (const std::string& syl : set_) {
    uint32_t code = packed(syl);
    if (code == 0) {
      allPacked_ = false;
      continue;
    }
    size_t slot = packedSlot(code, slots - 1);
    while (packed_[slot] != 0) slot = (slot + 1) & (slots - 1);
    packed_[slot] = code;
  }
}

bool SyllableSet::contains(std::string_view s) const {
  uint32_t code = packed(s);
  if (code == 0) return !allPacked_ && set_.count(std::string(s)) != 0;
  return containsPacked(code);
}

bool SyllableSet::containsPacked(uint32_t code) const {
  if (packed_.empty()) return false;
  size_t mask = packed_.size() - 1;
  for (size_t slot = packedSlot(code, mask); packed_[slot] != 0; slot = (slot + 1) & mask)
    if (packed_[slot] == code) return true;
  return false;
}
bool isZeroInitial(const std::string& s) {
  return inTable(kZero, s);
}
bool isInterjectionalSyllable(const std::string& s) {
  return inTable(kInterj, s);
}

std::string lowerAscii(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == 0xC3 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBC) {
      out += 'v';
      ++i;
    } else {
      out += (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b);
    }
  }
  return out;
}

size_t normalizeTo(char* d, std::string_view s, const FuzzyOptions& f) {
  size_t len = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == 0xC3 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBC) {
      d[len++] = 'v';
      ++i;
    } else {
      d[len++] = (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b);
    }
  }
  if (len == 3 && (d[0] == 'l' || d[0] == 'n') && d[1] == 'u' && d[2] == 'e') d[1] = 'v';
  if (f.flatRising && len >= 2 && (d[0] == 'z' || d[0] == 'c' || d[0] == 's') && d[1] == 'h') {
    std::memmove(d + 1, d + 2, len - 2);
    --len;
  }
  if (f.nasal && len > 2) {
    std::string_view end(d + len - 3, 3);
    if (end == "ang" || end == "eng" || end == "ing") --len;
  }
  return len;
}

void appendNormalized(std::string& out, std::string_view s, const FuzzyOptions& f) {
  size_t start = out.size();
  out.resize(start + s.size());
  out.resize(start + normalizeTo(out.data() + start, s, f));
}

std::string normalizeSyllable(const std::string& s, const FuzzyOptions& f) {
  std::string t;
  appendNormalized(t, s, f);
  return t;
}

std::string normalizeHalfTyped(const std::string& piece, const FuzzyOptions& f) {
  return normalizeSyllable(piece, FuzzyOptions{f.flatRising, false});
}

std::vector<std::string> splitByApostrophe(const std::string& s) {
  std::vector<std::string> out;
  for (std::string& piece : split(lowerAscii(s), '\''))
    if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

void forEachSegmentation(const SyllableSet& syllables, const std::string& lowered, int maxCount,
                         const std::function<void(const std::vector<uint32_t>&)>& visit) {
  EnumState state;
  state.dead.assign(lowered.size() + 1, false);
  state.pieces.assign(lowered.size() + 1, {});
  state.preferred.assign(lowered.size() + 1, 0);
  std::vector<uint32_t> ends;
  int left = maxCount;
  enumSeg(PieceTable(syllables, lowered), 0, ends, left, state, visit);
}

namespace {

// Calls need(k) for each syllable k of the reading that needs an apostrophe before it, until
// need returns false.
template <typename Need>
void forEachApostropheNeeded(const SyllableSet& syllables, std::string_view pinyin, Need need) {
  std::string_view before;
  for (size_t at = 0, index = 0; at <= pinyin.size(); ++index) {
    size_t space = std::min(pinyin.find(' ', at), pinyin.size());
    std::string_view syl = pinyin.substr(at, space - at);
    if (!before.empty() && !syl.empty() && (syl[0] == 'a' || syl[0] == 'e' || syl[0] == 'o')) {
      std::string joined = std::string(before) + std::string(syl);
      std::vector<uint32_t> first;
      forEachSegmentation(syllables, joined, 1,
                          [&](const std::vector<uint32_t>& ends) { first = ends; });
      if ((first.size() != 2 || first[0] != before.size()) && !need(index)) return;
    }
    before = syl;
    at = space + 1;
  }
}

}  // namespace

bool needsApostrophe(const SyllableSet& syllables, std::string_view pinyin) {
  bool needed = false;
  forEachApostropheNeeded(syllables, pinyin, [&](size_t) { return !(needed = true); });
  return needed;
}

uint64_t apostrophesNeeded(const SyllableSet& syllables, std::string_view pinyin) {
  uint64_t needed = 0;
  forEachApostropheNeeded(syllables, pinyin, [&](size_t k) {
    if (k < 64) needed |= uint64_t{1} << k;
    return k < 64;
  });
  return needed;
}

QueryKey keyOfPieces(std::string_view lowered, const std::vector<uint32_t>& ends,
                     const FuzzyOptions& fuzzy) {
  QueryKey q;
  q.ends.reserve(ends.size());
  uint32_t begin = 0;
  for (uint32_t end : ends) {
    appendNormalized(q.key, lowered.substr(begin, end - begin), fuzzy);
    q.ends.push_back(q.key.size());
    begin = end;
  }
  return q;
}

QueryKey keyOfSegmentation(const Segmentation& seg, const FuzzyOptions& fuzzy) {
  QueryKey q;
  q.ends.reserve(seg.size());
  for (const std::string& syl : seg) {
    appendNormalized(q.key, syl, fuzzy);
    q.ends.push_back(q.key.size());
  }
  return q;
}

}  // namespace kavri
