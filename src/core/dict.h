// The dictionary: every table of language data in memory (system words, the user's
// learned words and names, reading tables, stroke and radical indexes) and every query
// on them: word lookup, sentence and constrained decoding, name annotation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/convert/sentence_decoder.h"
#include "core/dict_bigram.h"
#include "core/dict_pairs.h"
#include "core/dict_wordpairs.h"
#include "core/dict_words.h"
#include "core/dict_wordset.h"
#include "core/entry.h"
#include "core/fs_replace.h"
#include "core/lm/language_model.h"
#include "core/pinyin.h"
#include "core/table_image.h"
#include "core/text.h"
#include "core/user_stamp.h"

namespace kavri {

// Factor of a match from the user's list (learned words, names) and from the system list,
// the same in word lookup as in the exact-key matches of edit mode.
inline constexpr float kUserListWeight = 2.5f;
inline constexpr float kSystemListWeight = 1.0f;

// String keys found by a view: the scorers ask about one character of a word per match,
// which would otherwise be copied into a string first.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using CharFreqs = std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>>;

class Dictionary {
 public:
  // One row of a dictionary list: the folded lookup key and its word.
  struct Item {
    std::string key;
    Entry entry;
  };

  // Readings of one character from char_pinyin.txt.
  struct CharReading {
    std::vector<std::string> readings;
    std::string surnameReadings;  // comma-separated, possibly empty
  };

  // The "now" that the lookups below measure recency from.
  Clock clock = wallClockSeconds;

  SyllableSet syllables;        // syllables.txt: what the splitters accept as a syllable
  SystemWords systemItems;      // sorted by key, equal keys by freq descending
  std::vector<Item> userItems;  // learned words and names, same order
  // The rows of userItems (their places, ascending) of each string of initials: kept in step
  // with every change of the list, so that no entry is held twice.
  std::map<std::string, std::vector<uint32_t>> initialIndex;
  std::unordered_map<char, std::vector<Entry>> initialChars;
  WordSet learnedWords;
  std::unordered_map<std::string, CharReading> charReadings;
  std::unordered_map<std::string, uint32_t> posFreqs;
  PairCounts pairFreqs;
  WordPairs wordPairs;          // word_pairs.txt beside dict_sys.txt, read by loadSystem
  LanguageModel languageModel;  // lm.bin beside dict_sys.txt, mapped by loadSystem
  CharFreqs domainCharFreq;
  std::unordered_map<std::string, std::string> properPinyin;
  // Stroke letters (in strokeText) and the character's index in systemItems.
  std::vector<std::pair<std::string_view, uint32_t>> strokeIndex;
  // Adjacent character pairs inside system words, each with the highest freq of such a
  // word; filled by buildLateTables, read by the constrained decoder's word weight.
  BigramTable bigram;
  FileText strokeText;
  std::unordered_map<uint64_t, char> radicalInitials;  // by radicalKey of the character
  std::unordered_map<std::string, uint32_t> sylFreqs;
  double sylFreqTotal = 0;
  // sylCost of each syllable of sylFreqs that packs (SyllableSet::packed) and of one not
  // there, made with them by buildSylFreq: the segmenters ask it of every piece on each key.
  // Used while sylFreqs still has the size and total they were made with.
  std::unordered_map<uint32_t, float> sylCostByCode;
  float sylCostUnknown = 0;
  size_t sylCostFreqs = 0;
  double sylCostTotal = -1;
  // What this run knows of user_dict.txt on disk. userFileUnread: it exists but could not be
  // read completely, so nothing may be written over it before it has been merged.
  // userFileKnown: its entries were read or it was written by this run, so an empty list
  // saved over it is a deliberate removal rather than the result of a failed load.
  bool userFileUnread = false;
  bool userFileKnown = false;
  // What user_dict.txt was when loadUser read it, and its lines that are no entries kavri
  // can use (another encoding, too few columns, a word beyond kMaxUserWordChars): they are
  // written back as they were, so that no save makes them vanish.
  FileStamp userFileStamp;
  std::vector<std::string> userKeptLines;
  // The "# pinyin-rev" of user_dict.txt as loadUser read it (0: none, or no file read).
  int userFileRevision = 0;
  // The stamps of userItems (core/user_stamp.h); compare them for equality only.
  // userStamp() takes a new value with every write of the list: while it holds, no row was
  // added, removed, changed or moved in memory, so views into the rows stay good.
  // userLetterStamp(c) takes a new value with every change of a row whose key begins with
  // the letter c (added, removed, any field changed, re-keyed from or to c, or reordered
  // among those rows): while it holds, those rows are as they were and in the same order,
  // though they may lie elsewhere in memory. Every change below renews them; code that writes
  // userItems itself must call rebuildInitialIndex afterwards, which renews them all.
  uint64_t userStamp() const { return userStamps_.whole(); }
  uint64_t userLetterStamp(char letter) const { return userStamps_.letter(letter); }
  // While a copy of the list is merged elsewhere: the changes made to the list meanwhile, to
  // be made again on the merged copy. A change that is not recorded (an edit of names, a
  // repair of readings) breaks the record, and the copy is merged anew.
  // (No member initialisers: an optional of it is declared while Dictionary is incomplete.)
  struct UserJournal {
    bool broken;
    std::vector<std::function<void(Dictionary&)>> changes;
  };
  std::optional<UserJournal> userJournal;

  // System dictionary and derived statistics. loadSystem is loadSystemWords, the list and
  // what typing reads, then buildLateTables: the adjacent-character pairs and the stroke
  // and radical indexes, which only edit mode, stroke mode and the radical filter read, so
  // that a caller may build them on another thread while typing already works. Nothing but
  // buildLateTables may use those tables or change the system list meanwhile.
  bool loadSystem(const std::string& path);
  // loadSystemWords maps the tables from kSystemImage beside path when that image was made
  // from the text as it is now, and reads the text otherwise; systemImageNote then says why
  // the image was not taken (empty when there is none).
  bool loadSystemWords(const std::string& path);
  static constexpr const char* kSystemImage = "kavri.img";
  std::string systemImageNote;
  bool systemFromImage = false;
  // The image systemItems was mapped from (none when read from the text): the stroke index
  // and the best characters per initial are read from its sections when they are sound.
  TableImage systemImage;
  uint64_t systemImageStamp = 0;  // of systemItems as mapped from systemImage
  // The stamp of systemItems when bigram was mapped with it (0: not mapped).
  uint64_t bigramListStamp = 0;
  // The image of the tables made from the text files in dir, as loadSystemWords maps it;
  // empty, with the reason in why, when the text cannot be read.
  static std::string packSystemImage(const std::string& dir, std::string& why);
  void buildLateTables(const std::string& dir);
  void loadTsv(const std::string& path, std::vector<Item>& items, const FuzzyOptions& fuzzy,
               bool isUser);
  static std::string keyOf(std::string_view pinyin, const FuzzyOptions& fuzzy = kFoldAll);
  void matchExactKey(const std::string& key, std::vector<Candidate>& out, bool includeSystem) const;
  void buildSylFreq();
  void buildDomainCharFreq(const std::vector<Entry>& entries);
  float sylCost(const std::string& syllable) const;

  // Word lookup and ranking.
  void lookup(const std::string& input, const FuzzyOptions& fuzzy, std::vector<Candidate>& out,
              size_t count) const;
  void lookupInitial(const std::string& input, std::vector<Candidate>& out, size_t count) const;
  // The same, given segmentForInput(input, 1), which a caller on the typing path has at hand.
  void lookup(const std::string& input, const Segmentations& best, const FuzzyOptions& fuzzy,
              std::vector<Candidate>& out, size_t count) const;
  void lookupInitial(const std::string& input, const Segmentations& best,
                     std::vector<Candidate>& out, size_t count) const;
  // firstIsBest (optional): whether the first reading is also the one asked for alone
  // (maxCount 1), so that a caller needing both segments once.
  Segmentations segmentForInput(const std::string& input, int maxCount,
                                bool* firstIsBest = nullptr) const;
  float splitScore(const Segmentation& split, const FuzzyOptions& fuzzy) const;
  // Rebuilds the initial-letter index from userItems as they stand, taking them as changed
  // throughout (all their stamps renew): for code that wrote them itself.
  void rebuildInitialIndex();

  // User dictionary store.
  // Unreadable files are reported to io.diag.
  bool loadUser(const std::string& path, const FileIo& io = {});
  // The text of user_dict.txt for the current list, and its safe write.
  std::string userFileText() const;
  bool saveUser(const std::string& path, const FileWriteOps& ops = defaultFileWriteOps()) const;
  // Sorts userItems as they stand, taking them as changed throughout, as rebuildInitialIndex.
  void sortUser();
  void learn(const Entry& entry, int64_t now);
  void upsert(const std::string& word, const std::string& pinyin, uint32_t freqDelta, uint8_t type,
              uint8_t cat);
  // upsert of each entry (its freq is the delta; its type and cat as upsert takes them), with
  // one sort and one rebuild for all: an import of thousands of names.
  void upsertBatch(const std::vector<Entry>& entries);
  // Replaces the list by items (in any order): a saved copy of it put back. Only the letters
  // whose rows differ from the list's take new stamps.
  void replaceUserItems(std::vector<Item> items);
  // readComplete (optional) tells whether the whole file was read; a partial read adds nothing.
  // raised (optional) counts the entries already here that the copy strengthened (a higher
  // count, a later use, the name flag). The copy's kept lines join userKeptLines.
  int mergeUserFile(const std::string& path, bool* readComplete = nullptr,
                    const FileReader& read = readWholeFile, int* raised = nullptr);
  // Takes in entries found in another program's save (new ones and stronger copies of
  // known ones), keeping the list sorted and indexed without a re-sort or a rebuild.
  void adoptUserItems(std::vector<Item> found);
  // The same for any number of entries, with one sort and one rebuild: for a list that is
  // not the one typing reads (a copy merged on another thread). Returns how many were new.
  // touched (optional) receives the initial letters of the rows it added or strengthened.
  int mergeUserItems(std::vector<Item> found, int* raised = nullptr,
                     UserLetters* touched = nullptr);
  // Takes the user list and its indexes from merged, a copy of this list into which
  // mergeUserItems merged rows under the letters touched; merged is left with this one's.
  void takeMergedUserList(Dictionary& merged, UserLetters touched);
  int normalizeLearnedOrig();
  // The item with exactly this word and pinyin, or null. Who changes it through the pointer
  // must call rebuildInitialIndex afterwards.
  Item* findUser(const std::string& word, const std::string& pinyin);
  // The initial letters under which the index keeps an entry; empty when it keeps none.
  static std::string indexInitials(const Entry& e);
  bool removeLearned(const std::string& word);
  size_t removeLearnedBatch(const std::vector<std::string>& words);
  size_t clearLearned();
  void listLearned(std::vector<Entry>& out) const;

  // Sentence and constrained decoding.
  // Keeps its lattices in decoder, so that the next call for a longer or shorter input
  // builds only what changed; the overload without one decodes from scratch.
  void decodeSentence(const std::string& input, const FuzzyOptions& fuzzy, SentenceDecoder& decoder,
                      std::vector<Candidate>& out, size_t limit) const;
  // The same from segmentForInput(input, 3), which the typing path has at hand (the input
  // tells where apostrophes were typed).
  void decodeSentence(std::string_view input, const Segmentations& segs, const FuzzyOptions& fuzzy,
                      SentenceDecoder& decoder, std::vector<Candidate>& out, size_t limit) const;
  void decodeSentence(const std::string& input, const FuzzyOptions& fuzzy,
                      std::vector<Candidate>& out, size_t limit) const;
  float transitionBonus(const std::string& prevLastChar, const std::string& curFirstChar,
                        const std::string& curFirstSyl) const;
  void decodeWithConstraint(const std::string& input, const FuzzyOptions& fuzzy,
                            const std::string& left, const std::string& right, size_t begin,
                            size_t end, std::vector<Candidate>& out, size_t limit,
                            const std::string& current, size_t curOffset) const;

  // Reading tables and name annotation.
  bool loadCharPinyin(const std::string& path);
  bool loadCharPosPinyin(const std::string& path);
  // Reads the counts in place from the image beside path (pairImagePath) when it was made
  // from the text as it is now, and parses the text otherwise; pairImageNote then says why
  // the image was not taken (empty when there is none).
  bool loadCharPairPinyin(const std::string& path);
  bool loadCharPairPinyinText(std::string_view text);
  static std::string pairImagePath(const std::string& textPath);
  // The image of the counts of the text at textPath; empty, with the reason in why, when
  // there is none to make.
  static std::string packPairImage(const std::string& textPath, std::string& why);
  std::string pairImageNote;
  bool pairsFromImage = false;
  bool loadProperPinyin(const std::string& path);
  std::string nameToPinyin(const std::string& name, bool isPerson, std::string* err) const;
  uint32_t posFreq(const std::string& ch, int pos, const std::string& syl) const;
  uint32_t pairFreq(const std::string& ch, char dir, const std::string& nb,
                    const std::string& syl) const;
  float pairProb(const std::string& ch, char dir, const std::string& nb, const std::string& syl,
                 const std::vector<std::string>& options, float* sumOut) const;

  // Stroke, radical and initial-letter indexes.
  void loadAux(const std::string& dir);
  // The stroke index and radical initials from systemImage, false (and both left empty)
  // when it lacks them or they were made from other texts than those in dir now.
  bool loadAuxImage(const std::string& dir);
  // The sections of the stroke index and radical initials made from the tables as loadAux
  // built them from the texts in dir.
  void addAuxTo(TableImageWriter& image, const std::string& dir) const;
  // The rows buildInitialChars keeps per initial letter, as a section of the image.
  void addInitialCharsTo(TableImageWriter& image) const;
  void lookupByStroke(const std::string& strokes, std::vector<Candidate>& out, size_t limit) const;
  char radicalInitialOf(const std::string& word) const;
  // The key of a character in radicalInitials: its bytes and their count.
  static bool radicalKey(std::string_view ch, uint64_t& key);
  void buildInitialChars();

  // Names kept in the user list (type 2).
  void listNames(std::vector<Entry>& out, int cat) const;
  size_t removeNames(const std::vector<std::string>& words);
  int removeNamesByCat(int cat);
  bool setNamePinyin(const std::string& word, const std::string& pinyin);
  // setNamePinyin for many names at once (word -> pinyin), with one sort; returns how many
  // entries it set.
  size_t setNamePinyins(const std::unordered_map<std::string, std::string>& readings);
  bool renameName(const std::string& oldWord, const std::string& newWord,
                  const std::string& pinyin);

 private:
  // Inside a change that userJournal records (learn, upsert, the removals of learned words).
  int journaledDepth_ = 0;
  UserStamps userStamps_;
  friend class JournaledChange;
  // Every write of userItems ends here: the stamps of the whole list and of the letters
  // touched renew, and a journal not recording the change breaks.
  void noteUserChange(UserLetters touched);
  // Keep the list sorted and the initial-letter index current without a re-sort or rebuild.
  void addUserItem(Item item);
  void userItemChanged(Item& item, const Entry& before);
  // The row at from (SIZE_MAX: none, a new row) now lies at to (SIZE_MAX: removed), the
  // rows between having moved by one: the index's rows follow, and the row's own entry,
  // indexed under the initials of before (null: not indexed yet), goes under its new ones.
  void moveIndexedRow(size_t from, size_t to, const Entry* before);
  // The sort and the index rebuild of the changes above, which note what they touched.
  void sortUserRows();
  void reindexUser();
  // Erases the rows whose entries are doomed, keeping the order of the rest; their count.
  size_t removeUserRows(const std::function<bool(const Entry&)>& doomed);
};

// A single character's frequency raised part of the way towards its domain frequency.
uint32_t fusedCharFreq(const CharFreqs& domainCharFreq, std::string_view ch, uint32_t freq);

// log10f(freq + 10), the scorers' measure of a frequency (read from a table below
// kFreqLogTable), and whether it never falls as freq rises below kFreqLogTable.
inline constexpr uint32_t kFreqLogTable = 1u << 16;
float freqLog(uint32_t freq);
bool freqLogRises();

// The weight of an entry's type for words of two or more characters.
float typeWeight(uint8_t type);

// Recency factor of an entry last used at lastUsed, seen at now (1 when never used).
float recencyFactor(int64_t lastUsed, int64_t now);
// The same for a single character, damped: a character chosen once should not bury the
// others of its reading.
float charRecencyFactor(int64_t lastUsed, int64_t now);

// Score S(e, w) of an entry found in a list of weight w at time now.
float entryScore(const CharFreqs& domainCharFreq, const WordView& e, float listWeight, int64_t now);
// The same where the caller knows whether e is a single character (isSingleChar of its word).
float entryScore(const CharFreqs& domainCharFreq, const WordView& e, bool single, float listWeight,
                 int64_t now);

// The longest learned word or sentence, and its pinyin, that the user list takes in: typing
// costs must not follow what a file holds. Longer lines of a file are kept as they are.
inline constexpr size_t kMaxUserWordChars = 64;
inline constexpr size_t kMaxUserPinyinBytes = 512;
bool fitsUserList(const Entry& e);

// The text of user_dict.txt for these entries and kept lines.
std::string userFileTextOf(const std::vector<Entry>& entries, const std::vector<Entry>& more,
                           const std::vector<std::string>& kept);
// Parses the text of a user file into items (unsorted, equal word and pinyin merged) and the
// lines to keep verbatim. false when it does not read as a user dictionary at all (most
// entry lines do not parse). revision (optional) receives the N of a "# pinyin-rev: N" line
// among the comments before the first entry, 0 without one.
bool parseUserText(std::string_view text, std::vector<Dictionary::Item>& items,
                   std::vector<std::string>& kept, int* revision = nullptr);
// One line of a user file (a line end may remain), its views pointing into line: false for
// the lines the reader does not take as entries, those that are no well-formed UTF-8 among them.
bool parseUserFileLine(std::string_view line, WordView& w);
// Takes the counts and the name flag of another copy r into q, as a merge of two copies
// does (the higher count, the later use; a name stays a name). true when q changed.
bool combineCopies(Entry& q, const Entry& r);
// Moves an unreadable user dictionary out of the way, under a name no later save or merge
// takes: path + ".unreadable", numbered when that exists. Empty when it could not be moved.
std::string keepUserFileAside(const std::string& path);
// Adds the lines of from that into lacks.
void addKeptLines(std::vector<std::string>& into, const std::vector<std::string>& from);

// A hash of an entry's word and pinyin, and of its word alone.
uint64_t readingHash(const Entry& e);
uint64_t wordHash(std::string_view word);

// Finds, in a list being merged into, the entry of a word and pinyin, or for a name the
// first entry of its word, in constant time. It keeps hashes and indexes only: find reads
// the entries through at(index).
class MergeIndex {
 public:
  void reserve(size_t n) {
    byReading_.reserve(n);
    byWord_.reserve(n);
  }
  void add(const Entry& e, size_t index) {
    byReading_.emplace(readingHash(e), index);
    byWord_.emplace(wordHash(e.word), index);
  }
  // The index of the entry r merges into, or SIZE_MAX.
  template <class At>
  size_t find(const Entry& r, const At& at) const {
    size_t best = SIZE_MAX;
    for (auto [i, end] = byReading_.equal_range(readingHash(r)); i != end; ++i) {
      const Entry& q = at(i->second);
      if (q.word == r.word && q.pinyin == r.pinyin) best = std::min(best, i->second);
    }
    if (best != SIZE_MAX || r.type != kTypeName) return best;
    for (auto [i, end] = byWord_.equal_range(wordHash(r.word)); i != end; ++i)
      if (at(i->second).word == r.word) best = std::min(best, i->second);
    return best;
  }

 private:
  std::unordered_multimap<uint64_t, size_t> byReading_;
  std::unordered_multimap<uint64_t, size_t> byWord_;
};

// The order of both lists: by key, equal keys by freq descending.
inline bool itemLess(const Dictionary::Item& a, const Dictionary::Item& b) {
  int c = a.key.compare(b.key);
  if (c != 0) return c < 0;
  return a.entry.freq > b.entry.freq;
}

// Counts and frequency sums stop at the top instead of wrapping.
inline uint32_t saturatingAdd(uint32_t a, uint32_t b) {
  return b > UINT32_MAX - a ? UINT32_MAX : a + b;
}

// Read access shared by the user and the system list, so that one matcher serves both.
inline size_t firstWithKey(const std::vector<Dictionary::Item>& items, std::string_view key) {
  auto it = std::lower_bound(items.begin(), items.end(), key,
                             [](const Dictionary::Item& item, std::string_view k) {
                               return std::string_view(item.key) < k;
                             });
  return static_cast<size_t>(it - items.begin());
}
inline std::string_view keyAt(const std::vector<Dictionary::Item>& items, size_t i) {
  return items[i].key;
}
inline WordView wordAt(const std::vector<Dictionary::Item>& items, size_t i) {
  return WordView::of(items[i].entry);
}
inline size_t firstWithKey(const SystemWords& words, std::string_view key) {
  return words.lowerBound(key);
}
inline std::string_view keyAt(const SystemWords& words, size_t i) {
  return words.keyAt(i);
}
inline WordView wordAt(const SystemWords& words, size_t i) {
  return words.at(i);
}

}  // namespace kavri
