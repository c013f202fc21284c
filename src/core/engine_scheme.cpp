// Double pinyin in the engine: the typed keys are kept, and the composition is the full
// pinyin of the syllables they spell, as a careful user would type it: run together where
// the letters read as those syllables, with apostrophes where they would read as others
// (xi'an). So everything after it (words, sentences, learning, names, edit mode) gets what
// full pinyin gives it, and every pair stays one syllable.
#include <utility>

#include "core/double_pinyin.h"
#include "core/engine.h"

namespace kavri {

namespace {

std::string lettersOf(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= 'a' && c <= 'z') out += c;
  return out;
}

char lowered(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The pieces as that composition: run together when their letters read best as these very
// syllables, otherwise every one of them set apart, since the word list and the decoder are
// at their surest with apostrophes at all boundaries or at none.
std::string compositionOf(const Dictionary& dict, const std::vector<KeyPiece>& pieces) {
  Segmentation want;
  std::string joined;
  for (const KeyPiece& p : pieces) {
    if (p.pinyin.empty()) continue;
    want.push_back(p.pinyin);
    joined += p.pinyin;
  }
  if (want.size() <= 1) return joined;
  const Segmentations segs = dict.segmentForInput(joined, 1);
  return !segs.empty() && segs.front() == want ? joined : joinPieces(pieces, '\'');
}

}  // namespace

void Engine::setKeys(std::string keys) {
  const DoublePinyinScheme* scheme = doublePinyinScheme(settings_.scheme);
  if (!scheme || keys.empty()) {
    dropKeys();
    return;
  }
  const std::vector<KeyPiece> pieces = readKeys(*scheme, dict_.syllables, keys);
  keys_ = std::move(keys);
  keysRaw_ = compositionOf(dict_, pieces);
  keysShown_ = joinPieces(pieces, ' ');
  raw_ = keysRaw_;
}

void Engine::dropKeys() {
  keys_.clear();
  keysRaw_.clear();
  keysShown_.clear();
}

bool Engine::inputKeys(const std::string& text) {
  const DoublePinyinScheme* scheme = doublePinyinScheme(settings_.scheme);
  // A composition begun in full pinyin (before the scheme was switched) goes on as it began.
  if (!scheme || (!raw_.empty() && !keysHold())) return false;
  std::string keys = keysHold() ? keys_ : std::string();
  const std::string before = keys;
  for (char typed : text) {
    const char c = lowered(typed);
    const bool takes =
        (c >= 'a' && c <= 'z') || (c == ';' && keys.size() % 2 == 1 &&
                                   !readPair(*scheme, dict_.syllables, keys.back(), ';').empty());
    if (!takes) continue;
    keys += c;
    // Bounded as if every boundary had its apostrophe: the composition is never longer.
    if (joinPieces(readKeys(*scheme, dict_.syllables, keys), '\'').size() >
        kMaxCompositionLetters) {
      keys.pop_back();
      break;
    }
  }
  if (keys != before) setKeys(std::move(keys));
  refresh();
  return true;
}

bool Engine::backspaceKey() {
  // Switched to full pinyin meanwhile: the composition loses its last letter as typed there.
  if (!keysHold() || !doublePinyinScheme(settings_.scheme)) return false;
  std::string keys = keys_;
  keys.pop_back();
  if (keys.empty()) {
    dropKeys();
    raw_.clear();
  } else {
    setKeys(std::move(keys));
  }
  refresh();
  return true;
}

bool Engine::takesSemicolon() const {
  const DoublePinyinScheme* scheme = doublePinyinScheme(settings_.scheme);
  if (!scheme || !usesSemicolon(*scheme)) return false;
  if (!keysHold() || keys_.size() % 2 == 0) return false;
  return !readPair(*scheme, dict_.syllables, keys_.back(), ';').empty();
}

void Engine::keysFollowRaw() {
  const DoublePinyinScheme* scheme = doublePinyinScheme(settings_.scheme);
  if (keys_.empty() || !scheme) return;
  // The rest is the syllables of the last pieces, run together: the keys of those pieces
  // are what is left, read again with their boundaries.
  const std::string rest = lettersOf(raw_);
  const std::vector<KeyPiece> pieces = readKeys(*scheme, dict_.syllables, keys_);
  size_t used = 0;
  for (size_t i = 0; i <= pieces.size(); ++i) {
    std::string tail;
    for (size_t j = i; j < pieces.size(); ++j) tail += pieces[j].pinyin;
    if (tail == rest) {
      setKeys(keys_.substr(used));
      return;
    }
    if (i < pieces.size()) used += pieces[i].keys;
  }
  dropKeys();  // not a tail of the keys: the rest goes on as full pinyin
}

}  // namespace kavri
