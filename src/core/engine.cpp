// Engine state, composition and candidate refresh.
#include "core/engine.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string_view>

#include "core/bulk_alloc.h"
#include "core/side_task.h"
#include "core/text.h"

namespace kavri {

namespace {

std::string lettersOnly(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c >= 'a' && c <= 'z') out += c;
  return out;
}

// Whether lettersOnly(s) equals letters, without building it: asked of every word listed.
bool lettersAre(std::string_view s, std::string_view letters) {
  size_t j = 0;
  for (char c : s) {
    if (c < 'a' || c > 'z') continue;
    if (j == letters.size() || letters[j] != c) return false;
    ++j;
  }
  return j == letters.size();
}

bool hasWord(const std::vector<Candidate>& list, const std::string& word) {
  return std::any_of(list.begin(), list.end(), [&](const Candidate& c) { return c.word == word; });
}

// How far below the best sentence another may score and still be offered. Below that it is
// a reading nobody means (我洗昂去吃饭 for woxiangquchifan, from the split xi|ang): its place
// goes to the next word of the list.
constexpr float kSentenceScoreSpan = 6.0f;

void dropFarSentences(std::vector<Candidate>& sentences) {
  if (sentences.empty()) return;
  float floor = sentences.front().score - kSentenceScoreSpan;
  std::erase_if(sentences, [&](const Candidate& c) { return c.score < floor; });
}

std::string todayText(int64_t seconds) {
  const auto now = static_cast<std::time_t>(seconds);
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
  awaitLateTables();
  dataDir_ = dataDirUtf8;
  userDir_ = userDirUtf8;
  keepHeapForTyping();
  if (!dict_.syllables.load(dataDir_ + "/syllables.txt")) return false;
  // The neighbour counts, which the sentence decoder reads, do not depend on the word list
  // or the user data: they are read meanwhile into a table set of their own.
  Dictionary side;
  SideTask readings([&side, this] { side.loadCharPairPinyin(dataDir_ + "/char_pinyin_pair.txt"); });
  if (!dict_.loadSystemWords(dataDir_ + "/dict_sys.txt")) return false;
  // Mapped, not read: only the first commits with next words touch its pages. Without the
  // file no next words are offered; a damaged one is said once.
  if (std::string why; !nextWords_.load(dataDir_ + "/next_words.bin", why) &&
                       statFile(dataDir_ + "/next_words.bin").exists)
    diagReport(io_.diag, "next_words.bin: " + why + ": no next words are offered");
  // Without a user directory there is no user data: nothing is read, and since loaded
  // stays false nothing is ever written (the paths would otherwise point at the root).
  bool hasUser = !userDir_.empty();
  if (hasUser) {
    const std::string userPath = userDir_ + "/user_dict.txt";
    // What an earlier start found on disk belongs to that list, not to this one.
    adoptTask_.reset();
    adoption_.reset();
    adoptPending_.clear();
    dict_.userJournal.reset();
    dict_.loadUser(userPath, io_);
    userSync_ = std::make_shared<UserFileSync>(userPath, dict_.userFileStamp, dict_.userItems,
                                               dict_.userFileUnread);
    const std::string settingsPath = userDir_ + "/settings.ini";
    if (!settings_.load(settingsPath, io_.read) && statFile(settingsPath).exists) {
      settingsUnread_ = true;
      diagReport(io_.diag, "settings.ini cannot be read: left as it is, the defaults are used");
    }
    loaded_ = true;
    mergeSyncConflicts();
    if (dict_.normalizeLearnedOrig() > 0) persistUserData();
  }
  readings.join();
  dict_.pairFreqs = std::move(side.pairFreqs);
  // What only edit mode, stroke mode, the radical filter and the names read is built while
  // init returns, each of its readers waiting for it (awaitLateTables); started last, so
  // that on a busy machine it takes no core from the rest of init.
  lateBuild_.start([this, dir = dataDir_] {
    // The name tables do not depend on the word list: they are read beside the indexes.
    SideTask names([this, &dir] {
      dict_.loadCharPinyin(dir + "/char_pinyin.txt");
      dict_.loadCharPosPinyin(dir + "/char_pinyin_pos.txt");
      dict_.loadProperPinyin(dir + "/proper_pinyin.txt");
    });
    dict_.buildLateTables(dir);
  });
  if (hasUser && userDictPinyinRev() <= 1) {
    reannotateNames(true, true);
    persistUserData();
  }
  return true;
}

void Engine::input(const std::string& text) {
  if (inputKeys(text)) return;
  if (raw_.size() >= kMaxCompositionLetters) return;
  for (char c : text) {
    if (raw_.size() >= kMaxCompositionLetters) break;
    if ((c >= 'a' && c <= 'z') || c == '\'') {
      raw_ += c;
    } else if (c >= 'A' && c <= 'Z') {
      raw_ += static_cast<char>(c - 'A' + 'a');
    }
  }
  refresh();
}

void Engine::backspace() {
  if (raw_.empty() || backspaceKey()) return;
  raw_.pop_back();
  refresh();
}

void Engine::reset() {
  raw_.clear();
  candidates_.clear();
  partialText_.clear();
  partialPinyin_.clear();
  strokeKeys_.clear();
  strokeMode_ = false;
  radicalFilter_ = false;
  radicalKey_ = 0;
  radicalPool_.clear();
  dropKeys();
}

const Candidate& Engine::candidate(size_t i) const {
  static const Candidate empty;
  return i < candidates_.size() ? candidates_[i] : empty;
}

std::string Engine::takePendingCommit() {
  std::string out;
  out.swap(pendingCommit_);
  return out;
}

// Sentence candidates whose single word (or frequent word) spells the whole input go first.
static void wholeInputWordsFirst(std::vector<Candidate>& list, size_t syllables,
                                 const std::string& letters) {
  auto whole = [&](const Candidate& c) {
    if (utf8Chars(c.word) < 2) return false;
    if (c.freq == 0 && c.sylEnds.size() != 1) return false;
    if (c.pinyin.empty() || syllableCount(c.pinyin) != syllables) return false;
    return lettersAre(c.pinyin, letters);
  };
  // The words after the last such word stay where they are: only the stretch up to it moves.
  auto last = std::find_if(list.rbegin(), list.rend(), whole);
  if (last == list.rend()) return;
  std::stable_partition(list.begin(), last.base(), whole);
}

// The first learned word or name spelling the typed letters moves to the front.
static void learnedWordFirst(std::vector<Candidate>& list, const std::string& letters) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Candidate& c) {
    return (c.type == kTypeName || c.type == kTypeLearned) && c.freq != 0 &&
           utf8Chars(c.word) >= 2 && lettersAre(c.pinyin, letters);
  });
  if (it != list.end() && it != list.begin()) std::rotate(list.begin(), it, it + 1);
}

void Engine::refresh() {
  if (raw_.empty()) {
    candidates_.clear();
    return;
  }
  if (editMode_) {
    if (editPos_ >= editLen_) {
      pendingCommit_ = editText_;
      editMode_ = false;
      return;
    }
    std::vector<Candidate> alt;
    awaitLateTables();
    dict_.decodeWithConstraint(editInput(), settings_, editPrefix_, editSuffix_, editPos_,
                               editPos_ + 1, alt, 30, editText_, editPrefixBytes_);
    if (alt.empty()) {
      // Never an empty list under the cursor: the sentence as it stands stays choosable.
      Candidate same;
      same.word = editText_;
      same.pinyin = raw_;
      alt.push_back(std::move(same));
    }
    candidates_ = std::move(alt);
    editSame_ = !candidates_.empty() && candidates_.front().word == editText_;
    return;
  }

  // One segmentation serves the decoder (its three best), the word list and the abbreviations
  // (the best alone). Only where the best ties with another reading may a search for it alone
  // pick another one, and only then is it searched again.
  bool firstIsBest = true;
  Segmentations three = dict_.segmentForInput(raw_, 3, &firstIsBest);
  Segmentations segs = firstIsBest
                           ? Segmentations(three.begin(), three.begin() + (three.empty() ? 0 : 1))
                           : dict_.segmentForInput(raw_, 1);
  size_t n = segs.empty() ? 0 : segs.front().size();
  std::vector<Candidate> sentences;
  if (n >= 3) dict_.decodeSentence(three, settings_, decoder_, sentences, 8);
  dropFarSentences(sentences);
  std::vector<Candidate> words;
  lookupMemo_.lookup(dict_, raw_, segs, settings_, words, 120, clock_());

  // Lookup lists each word once, so a word can only repeat one of the few sentences.
  bool hasSentences = !sentences.empty();
  if (!hasSentences) {
    candidates_ = std::move(words);
  } else {
    candidates_ = std::move(sentences);
    auto sentenceEnd = static_cast<std::ptrdiff_t>(candidates_.size());
    candidates_.reserve(candidates_.size() + words.size());
    for (Candidate& w : words) {
      auto end = candidates_.begin() + sentenceEnd;
      if (std::none_of(candidates_.begin(), end,
                       [&](const Candidate& c) { return c.word == w.word; }))
        candidates_.push_back(std::move(w));
    }
  }

  std::vector<Candidate> abbrev;
  dict_.lookupInitial(raw_, segs, abbrev, 5);
  // Abbreviations not listed yet go in front, in their own order (their words are distinct).
  std::erase_if(abbrev, [&](const Candidate& a) { return hasWord(candidates_, a.word); });

  std::string letters = lettersOnly(raw_);
  if (hasSentences && n > 0 && !letters.empty()) wholeInputWordsFirst(candidates_, n, letters);
  if (!letters.empty()) learnedWordFirst(candidates_, letters);

  if (!abbrev.empty()) {
    abbrev.reserve(abbrev.size() + candidates_.size());
    std::move(candidates_.begin(), candidates_.end(), std::back_inserter(abbrev));
    candidates_ = std::move(abbrev);
  }

  if (raw_ == "rq" || raw_ == "riqi") {
    Candidate date;
    date.word = todayText(clock_());
    date.noLearn = true;
    if (!hasWord(candidates_, date.word))
      candidates_.insert(candidates_.begin() + (candidates_.empty() ? 0 : 1), std::move(date));
  }

  if (!dict_.learnedWords.empty())
    for (Candidate& c : candidates_) c.learned = dict_.learnedWords.count(c.word) != 0;
}

}  // namespace kavri
