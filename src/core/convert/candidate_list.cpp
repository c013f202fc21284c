#include "core/convert/candidate_list.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>

#include "core/text.h"

namespace kavri {

namespace {

std::string lettersOnly(std::string_view s) {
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

void dropFarSentences(std::vector<Candidate>& sentences) {
  if (sentences.empty()) return;
  float floor = sentences.front().score - kSentenceScoreSpan;
  std::erase_if(sentences, [&](const Candidate& c) { return c.score < floor; });
}

// Lookup lists each word once, so a word can only repeat one of the few sentences.
std::vector<Candidate> sentencesThenWords(std::vector<Candidate> sentences,
                                          std::vector<Candidate> words) {
  if (sentences.empty()) return words;
  std::vector<Candidate> list = std::move(sentences);
  auto sentenceEnd = static_cast<std::ptrdiff_t>(list.size());
  list.reserve(list.size() + words.size());
  for (Candidate& w : words) {
    auto end = list.begin() + sentenceEnd;
    if (std::none_of(list.begin(), end, [&](const Candidate& c) { return c.word == w.word; }))
      list.push_back(std::move(w));
  }
  return list;
}

// Sentence candidates whose single word (or frequent word) spells the whole input go first.
void wholeInputWordsFirst(std::vector<Candidate>& list, size_t syllables,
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
void learnedWordFirst(std::vector<Candidate>& list, const std::string& letters) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Candidate& c) {
    return (c.type == kTypeName || c.type == kTypeLearned) && c.freq != 0 &&
           utf8Chars(c.word) >= 2 && lettersAre(c.pinyin, letters);
  });
  if (it != list.end() && it != list.begin()) std::rotate(list.begin(), it, it + 1);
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

std::vector<Candidate> rankCandidates(CandidateSources sources) {
  dropFarSentences(sources.sentences);
  bool hasSentences = !sources.sentences.empty();
  std::vector<Candidate> list =
      sentencesThenWords(std::move(sources.sentences), std::move(sources.words));

  std::vector<Candidate>& initials = sources.initials;
  // Initials not listed yet go in front, in their own order (their words are distinct).
  std::erase_if(initials, [&](const Candidate& a) { return hasWord(list, a.word); });

  std::string letters = lettersOnly(sources.raw);
  if (hasSentences && sources.syllables > 0 && !letters.empty())
    wholeInputWordsFirst(list, sources.syllables, letters);
  if (!letters.empty()) learnedWordFirst(list, letters);

  if (!initials.empty()) {
    initials.reserve(initials.size() + list.size());
    std::move(list.begin(), list.end(), std::back_inserter(initials));
    list = std::move(initials);
  }

  if (sources.raw == "rq" || sources.raw == "riqi") {
    Candidate date;
    date.word = todayText(sources.now);
    date.noLearn = true;
    if (!hasWord(list, date.word))
      list.insert(list.begin() + (list.empty() ? 0 : 1), std::move(date));
  }
  return list;
}

}  // namespace kavri
