// The input engine: the composition state machine. It holds the typed letters, builds the
// candidate list from the dictionary on every change, commits and learns choices, and runs
// the special modes (edit, stroke, radical filter), the settings and the names list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/convert/lookup_memo.h"
#include "core/convert/syllable_graph.h"
#include "core/dict.h"
#include "core/entry.h"
#include "core/pinyin.h"
#include "core/predict/next_words.h"
#include "core/settings.h"
#include "core/side_task.h"
#include "core/user_file_sync.h"

namespace kavri {

// What one save of the user data writes, taken on the engine's thread so that the writing
// itself (and the making of the text) can happen anywhere.
struct UserDataSave {
  std::string userPath;
  UserSnapshot user;
  // The engine's record of the file, which merges what another program wrote there; without
  // one the snapshot is written as it is.
  std::shared_ptr<UserFileSync> sync;
  bool writeUser = false;  // false: the user dictionary file must be left alone
  std::string settingsPath;
  std::string settingsText;
  bool writeSettings = true;  // false: settings.ini could not be read and is kept as it is
  // The text the snapshot alone makes.
  std::string userText() const { return userFileTextOf(user.entries, {}, user.kept); }
};

// Writes a save; true when the user dictionary was written (or was to be left alone) and
// settings.ini was written. Failures are told to io.diag.
bool writeUserData(const UserDataSave& save, bool* userWritten = nullptr, const FileIo& io = {});

// Whether a file of the user directory is a conflicting copy of user_dict.txt that a
// synchronisation client left there (merged at start, then removed).
bool isConflictCopyName(std::string_view name);

// Longest composition, in typed letters and apostrophes: far beyond any word or sentence
// anyone types in one go, and it keeps each key's time and memory bounded. Letters beyond
// it are refused and the candidates stay as they are.
inline constexpr size_t kMaxCompositionLetters = 200;

class Engine {
 public:
  // Outcome of a names import or regeneration.
  // Of an import: total non-empty lines read, done names added, skipped names already in
  // the list, notNames lines without a name (comment, header, no ideograph), messages one
  // per failed name; the four add up to total. Of a re-reading: total names, done changed,
  // skipped without a reading, messages the changes.
  struct ImportResult {
    int total = 0;
    int done = 0;
    int skipped = 0;
    int notNames = 0;
    std::vector<std::string> messages;
  };

  Engine() = default;
  // An engine over tables loaded elsewhere, without data or user directory: for tools and
  // tests that make their own.
  explicit Engine(Dictionary tables) : dict_(std::move(tables)) {}
  ~Engine() { awaitLateTables(); }
  Engine(Engine&&) = default;
  Engine& operator=(Engine&&) = default;

  // What the engine holds, for reading; it changes only through the operations below.
  const std::string& dataDir() const { return dataDir_; }
  const std::string& userDir() const { return userDir_; }
  bool loaded() const { return loaded_; }  // the user data was read: saves may write
  const Settings& settings() const { return settings_; }
  Settings& settings() { return settings_; }
  // Whole, once the tables init left to its side thread are built. Read only: the user's
  // words and names change through the operations below, which stamp every change.
  const Dictionary& dict() const {
    awaitLateTables();
    return dict_;
  }
  // The user's words and names as they stand, without waiting for the tables of the side
  // thread (which never touch them).
  const std::vector<Dictionary::Item>& userItems() const { return dict_.userItems; }
  // The stamps of the user's words and names (Dictionary::userStamp, userLetterStamp), which
  // kept conversion state checks to know that they are as it saw them.
  uint64_t userStamp() const { return dict_.userStamp(); }
  uint64_t userLetterStamp(char letter) const { return dict_.userLetterStamp(letter); }
  const std::string& raw() const { return raw_; }  // the composition
  const std::vector<Candidate>& candidates() const { return candidates_; }
  bool strokeMode() const { return strokeMode_; }
  // Stroke input can begin: the data has a stroke index.
  bool strokeAvailable() const { return !dict().strokeIndex.empty(); }
  const std::string& strokeKeys() const { return strokeKeys_; }
  bool radicalFilter() const { return radicalFilter_; }
  char radicalKey() const { return radicalKey_; }
  const std::vector<Candidate>& radicalPool() const { return radicalPool_; }
  bool editMode() const { return editMode_; }
  uint64_t editPos() const { return editPos_; }
  uint64_t editLen() const { return editLen_; }
  uint64_t editPrefixBytes() const { return editPrefixBytes_; }
  const std::string& editPrefix() const { return editPrefix_; }
  const std::string& editSuffix() const { return editSuffix_; }
  const std::string& editText() const { return editText_; }
  const std::string& editBase() const { return editBase_; }
  const std::string& editPinyin() const { return editPinyin_; }
  bool editChanged() const { return editChanged_; }
  bool editSame() const { return editSame_; }
  const std::string& pendingCommit() const { return pendingCommit_; }
  const std::string& partialText() const { return partialText_; }
  const std::string& partialPinyin() const { return partialPinyin_; }
  // In double pinyin the composition holds the syllables the keys spell; these are the keys
  // as typed (what Enter types) and the syllables as the pinyin row shows them (ni hao).
  // In full pinyin both are the composition itself.
  const std::string& typedKeys() const { return keysHold() ? keys_ : raw_; }
  const std::string& shownComposition() const { return keysHold() ? keysShown_ : raw_; }
  // Whether ; is the next key of the composition (a final of the scheme) and no punctuation.
  bool takesSemicolon() const;
  // The next words offered after a commit (next_words.bin; empty without the file).
  const NextWordTable& nextWords() const { return nextWords_; }
  void setNextWords(NextWordTable table) { nextWords_ = std::move(table); }

  // Composition and candidates.
  bool init(const std::string& dataDirUtf8, const std::string& userDirUtf8);
  void input(const std::string& text);
  void backspace();
  void reset();
  void refresh();
  const Candidate& candidate(size_t i) const;
  std::string takePendingCommit();

  // Commit and learning.
  std::string commit(size_t index);
  // The learned-words window's removals: the words leave the dictionary and its indexes, and
  // a composition under way gets fresh candidates. They return how many entries went; the
  // caller saves.
  size_t forgetLearned(const std::vector<std::string>& words);
  size_t forgetAllLearned();

  // Edit mode.
  bool beginEdit(size_t index, size_t pos);
  bool moveWord(int delta);
  bool editAccept(size_t index);
  void endEdit();
  void endEditKeepRaw();
  size_t splitAroundCursor(const std::string& text);
  std::string editCurrentText() const;
  void commitEdited(const std::string& text);

  // Stroke mode, radical filter, delete mode.
  void strokeBegin();
  bool strokeAdd(char c);
  bool strokeBack();
  void strokeEnd();
  bool beginRadicalFilter();
  bool setRadicalKey(char c);
  void endRadicalFilter();
  // Forgets the learned word of candidate index; true when one was removed, which the
  // caller then saves.
  bool removeLearnedCandidate(size_t index);

  // Settings, persistence and sync merge. persistUserData writes at once and is false when
  // a file could not be written (or user_dict.txt not even read): the user's latest words
  // are then not on disk. prepareSave and noteSaved are its two halves for a writer on
  // another thread.
  bool persistUserData();
  // Where the engine reports what went wrong with the user's files; set before init.
  void setDiagSink(DiagSink sink) { io_.diag = std::move(sink); }
  // The clock of recency and today's date, for the engine and its dictionary.
  void setClock(const Clock& clock) {
    clock_ = clock;
    awaitLateTables();
    dict_.clock = clock;
  }
  const FileIo& fileIo() const { return io_; }
  std::optional<UserDataSave> prepareSave();
  // Takes in what the saves since found in the file (words another program wrote there).
  void noteSaved(bool userFileWritten);
  uint64_t userDictFileSize() const;
  int userDictPinyinRev() const;
  void mergeSyncConflicts();

  // Names import and maintenance.
  ImportResult importNames(const std::vector<std::string>& lines, int cat);
  ImportResult importNamesFromText(const std::string& text, int cat);
  ImportResult reannotateNames(bool asPerson, bool keepOtherReading);
  bool setNamePinyin(const std::string& name, const std::string& pinyinText, std::string* err);
  bool renameName(const std::string& oldName, const std::string& newName, bool asPerson,
                  std::string* err);
  // The names window's removals: of these words, of one category (every name when cat is
  // negative). They return how many entries went; the caller saves.
  size_t removeNames(const std::vector<std::string>& words);
  int removeNamesByCat(int cat);
  // Puts a saved copy of the user list back in place (Dictionary::replaceUserItems): the
  // batch mode's fresh start on every line, a benchmark's list of a chosen size.
  void replaceUserItems(std::vector<Dictionary::Item> items);

 private:
  friend struct EngineTestAccess;  // tests set up states no key sequence reaches

  // A thread that builds what the first keystroke does not read, started by init and
  // outliving it. Its work writes into the engine that started it, so moving either end
  // waits for it first.
  class LateBuild {
   public:
    LateBuild() = default;
    ~LateBuild() { wait(); }
    LateBuild(const LateBuild&) = delete;
    LateBuild& operator=(const LateBuild&) = delete;
    LateBuild(LateBuild&& other) noexcept { other.wait(); }
    LateBuild& operator=(LateBuild&& other) noexcept {
      wait();
      other.wait();
      return *this;
    }
    // Runs work at once where no thread can be started.
    void start(const std::function<void()>& work) {
      wait();
      task_.emplace(work);
    }
    void wait() noexcept { task_.reset(); }  // the task joins as it goes

   private:
    std::optional<SideTask> task_;
  };

  // Every reader of those tables (the adjacent-character pairs, the stroke and radical
  // indexes, the name reading tables) waits here first, const ones too: an engine is driven
  // from one thread, so only the side thread itself runs beside it.
  void awaitLateTables() const { lateBuild_.wait(); }
  void resetEditFields();
  // After a change of the user list outside typing: a composition under way gets fresh
  // candidates.
  void userListChanged(bool changed);
  // Double pinyin (engine_scheme.cpp): the keys, and the composition made of them. input and
  // backspace leave a key to these, which answer false in full pinyin.
  bool keysHold() const { return !keys_.empty() && raw_ == keysRaw_; }
  bool inputKeys(const std::string& text);
  bool backspaceKey();
  void setKeys(std::string keys);
  void dropKeys();
  // After a partial commit cut the composition to its rest: the keys of that rest.
  void keysFollowRaw();
  // The graph of the composition's letters: the one of the last key while they are the same.
  const convert::SyllableGraph& graph();
  // The letters to decode a position from: the sentence's syllables split by apostrophes.
  std::string editInput() const;

  // First of the members, so that a move waits for the side thread before it moves what
  // the thread writes; the destructor waits before any member goes.
  mutable LateBuild lateBuild_;
  std::string dataDir_;
  std::string userDir_;
  bool loaded_ = false;
  FileIo io_;
  Clock clock_ = wallClockSeconds;
  std::shared_ptr<UserFileSync> userSync_;
  uint64_t saveCount_ = 0;
  // Entries found on disk that are too many to take in on this thread: merged into a copy of
  // the list on a side thread, and swapped in while the list is as it was copied.
  struct Adoption;
  std::vector<Dictionary::Item> adoptPending_;
  std::shared_ptr<Adoption> adoption_;
  std::unique_ptr<SideTask> adoptTask_;
  void adoptFound(std::vector<Dictionary::Item> found);
  Settings settings_;
  bool settingsUnread_ = false;  // settings.ini exists but could not be read
  Dictionary dict_;
  SentenceDecoder decoder_;       // the sentence lattices kept from key to key
  LookupMemo lookupMemo_;         // the word lists of short inputs kept from key to key
  convert::SyllableGraph graph_;  // of the composition, built once per key (graph())
  std::string raw_;
  std::vector<Candidate> candidates_;
  bool strokeMode_ = false;
  std::string strokeKeys_;
  bool radicalFilter_ = false;
  char radicalKey_ = 0;
  std::vector<Candidate> radicalPool_;
  bool editMode_ = false;
  uint64_t editPos_ = 0;
  uint64_t editLen_ = 0;
  uint64_t editPrefixBytes_ = 0;
  std::string editPrefix_;
  std::string editSuffix_;
  std::string editText_;
  std::string editBase_;
  // The sentence's syllables, one per character, space-separated; empty when unknown.
  std::string editPinyin_;
  bool editChanged_ = false;
  bool editSame_ = false;
  std::string pendingCommit_;
  std::string partialText_;
  std::string partialPinyin_;
  std::string keys_;       // the double-pinyin keys typed
  std::string keysRaw_;    // the composition they made: raw_ while it still is theirs
  std::string keysShown_;  // their syllables for the pinyin row
  NextWordTable nextWords_;
};

// The name on one line of a pasted names list, without numbering, bullets, further columns
// quotes and a note in brackets after it; empty for blank, comment and header lines and
// lines without a CJK ideograph.
std::string cleanNameLine(const std::string& line);
// The lines of a text, each of "\r\n", "\r" and "\n" ending one; empty lines kept, so that
// a line's index is its number in the text less one.
std::vector<std::string> splitTextLines(std::string_view text);

}  // namespace kavri
