// Engine state, composition and candidate refresh.
#include "core/engine.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>

#include "core/bulk_alloc.h"
#include "core/side_task.h"

namespace kavri {

Engine g_eng;

namespace {

std::string lettersOnly(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c >= 'a' && c <= 'z') out += c;
  return out;
}

size_t syllableCount(const std::string& pinyin) {
  return static_cast<size_t>(std::count(pinyin.begin(), pinyin.end(), ' ')) + 1;
}

bool hasWord(const std::vector<Candidate>& list, const std::string& word) {
  return std::any_of(list.begin(), list.end(), [&](const Candidate& c) { return c.word == word; });
}

std::string todayText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d年%d月%d日", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return buf;
}

}  // namespace

bool Engine::init(const std::string& dataDirUtf8, const std::string& userDirUtf8) {
  dataDir = dataDirUtf8;
  userDir = userDirUtf8;
  keepHeapForTyping();
  if (!loadSyllables(dataDir + "/syllables.txt")) return false;
  // The reading tables do not depend on the word list or the user data: they are read
  // meanwhile into a table set of their own and taken over where they were always loaded.
  Dictionary side;
  SideTask readings([&side, this] {
    side.loadCharPinyin(dataDir + "/char_pinyin.txt");
    side.loadCharPosPinyin(dataDir + "/char_pinyin_pos.txt");
    side.loadCharPairPinyin(dataDir + "/char_pinyin_pair.txt");
    side.loadProperPinyin(dataDir + "/proper_pinyin.txt");
  });
  if (!dict.loadSystem(dataDir + "/dict_sys.txt")) return false;
  // Without a user directory there is no user data: nothing is read, and since loaded
  // stays false nothing is ever written (the paths would otherwise point at the root).
  bool hasUser = !userDir.empty();
  if (hasUser) {
    dict.loadUser(userDir + "/user_dict.txt");
    settings.load(userDir + "/settings.ini");
    loaded = true;
    mergeSyncConflicts();
    if (dict.normalizeLearnedOrig() > 0) persistUserData();
  }
  readings.join();
  dict.charReadings = std::move(side.charReadings);
  dict.posFreqs = std::move(side.posFreqs);
  dict.pairFreqs = std::move(side.pairFreqs);
  dict.properPinyin = std::move(side.properPinyin);
  if (hasUser && userDictPinyinRev() <= 1) {
    reannotateNames(true, true);
    persistUserData();
  }
  return true;
}

void Engine::input(const std::string& text) {
  if (raw.size() >= kMaxCompositionLetters) return;
  for (char c : text) {
    if (raw.size() >= kMaxCompositionLetters) break;
    if ((c >= 'a' && c <= 'z') || c == '\'') {
      raw += c;
    } else if (c >= 'A' && c <= 'Z') {
      raw += static_cast<char>(c - 'A' + 'a');
    }
  }
  refresh();
}

void Engine::backspace() {
  if (raw.empty()) return;
  raw.pop_back();
  refresh();
}

void Engine::reset() {
  raw.clear();
  candidates.clear();
  partialText.clear();
  partialPinyin.clear();
  strokeKeys.clear();
  strokeMode = false;
  radicalFilter = false;
  radicalKey = 0;
  radicalPool.clear();
}

const Candidate& Engine::candidate(size_t i) const {
  static const Candidate empty;
  return i < candidates.size() ? candidates[i] : empty;
}

std::string Engine::takePendingCommit() {
  std::string out;
  out.swap(pendingCommit);
  return out;
}

// Sentence candidates whose single word (or frequent word) spells the whole input go first.
static void wholeInputWordsFirst(std::vector<Candidate>& list, size_t syllables,
                                 const std::string& letters) {
  auto whole = [&](const Candidate& c) {
    if (utf8Chars(c.word) < 2) return false;
    if (c.freq == 0 && c.sylEnds.size() != 1) return false;
    if (c.pinyin.empty() || syllableCount(c.pinyin) != syllables) return false;
    return lettersOnly(c.pinyin) == letters;
  };
  if (std::none_of(list.begin(), list.end(), whole)) return;
  std::stable_partition(list.begin(), list.end(), whole);
}

// The first learned word or name spelling the typed letters moves to the front.
static void learnedWordFirst(std::vector<Candidate>& list, const std::string& letters) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Candidate& c) {
    return (c.type == kTypeName || c.type == kTypeLearned) && c.freq != 0 &&
           utf8Chars(c.word) >= 2 && lettersOnly(c.pinyin) == letters;
  });
  if (it != list.end() && it != list.begin()) std::rotate(list.begin(), it, it + 1);
}

void Engine::refresh() {
  if (raw.empty()) {
    candidates.clear();
    return;
  }
  if (editMode) {
    if (editPos >= editLen) {
      pendingCommit = editText;
      editMode = false;
      return;
    }
    std::vector<Candidate> alt;
    dict.decodeWithConstraint(raw, settings, editPrefix, editSuffix, editPos, editPos + 1, alt, 30,
                              editText, editPrefixBytes);
    candidates = std::move(alt);
    editSame = !candidates.empty() && candidates.front().word == editText;
    return;
  }

  Segmentations segs = dict.segmentForInput(raw, 1);
  size_t n = segs.empty() ? 0 : segs.front().size();
  std::vector<Candidate> sentences;
  if (n >= 3) dict.decodeSentence(raw, settings, sentences, 8);
  std::vector<Candidate> words;
  dict.lookup(raw, settings, words, 120);

  // Lookup lists each word once, so a word can only repeat one of the few sentences.
  bool hasSentences = !sentences.empty();
  if (!hasSentences) {
    candidates = std::move(words);
  } else {
    candidates = std::move(sentences);
    auto sentenceEnd = static_cast<std::ptrdiff_t>(candidates.size());
    candidates.reserve(candidates.size() + words.size());
    for (Candidate& w : words) {
      auto end = candidates.begin() + sentenceEnd;
      if (std::none_of(candidates.begin(), end,
                       [&](const Candidate& c) { return c.word == w.word; }))
        candidates.push_back(std::move(w));
    }
  }

  std::vector<Candidate> abbrev;
  dict.lookupInitial(raw, abbrev, 5);
  // Abbreviations not listed yet go in front, in their own order (their words are distinct).
  std::erase_if(abbrev, [&](const Candidate& a) { return hasWord(candidates, a.word); });

  std::string letters = lettersOnly(raw);
  if (hasSentences && n > 0 && !letters.empty()) wholeInputWordsFirst(candidates, n, letters);
  if (!letters.empty()) learnedWordFirst(candidates, letters);

  if (!abbrev.empty()) {
    abbrev.reserve(abbrev.size() + candidates.size());
    std::move(candidates.begin(), candidates.end(), std::back_inserter(abbrev));
    candidates = std::move(abbrev);
  }

  if (raw == "rq" || raw == "riqi") {
    Candidate date;
    date.word = todayText();
    date.noLearn = true;
    if (!hasWord(candidates, date.word))
      candidates.insert(candidates.begin() + (candidates.empty() ? 0 : 1), std::move(date));
  }

  if (!dict.learnedWords.empty())
    for (Candidate& c : candidates) c.learned = dict.learnedWords.count(c.word) != 0;
}

}  // namespace kavri
