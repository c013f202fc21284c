// The input engine: the composition state machine. It holds the typed letters, builds the
// candidate list from the dictionary on every change, commits and learns choices, and runs
// the special modes (edit, stroke, radical filter), the settings and the names list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/dict.h"
#include "core/entry.h"
#include "core/pinyin.h"

namespace kavri {

// The user's fuzzy switches as read from settings.ini; usable wherever FuzzyOptions is.
struct Settings : FuzzyOptions {
  bool load(const std::string& path);
  bool save(const std::string& path) const;
};

// Longest composition, in typed letters and apostrophes: far beyond any word or sentence
// anyone types in one go, and it keeps each key's time and memory bounded. Letters beyond
// it are refused and the candidates stay as they are.
inline constexpr size_t kMaxCompositionLetters = 200;

class Engine {
 public:
  // Outcome of a names import or regeneration.
  struct ImportResult {
    int total = 0;
    int done = 0;
    int skipped = 0;
    std::vector<std::string> messages;
  };

  std::string dataDir;
  std::string userDir;
  bool loaded = false;
  Settings settings;
  Dictionary dict;
  std::string raw;
  std::vector<Candidate> candidates;
  bool strokeMode = false;
  std::string strokeKeys;
  bool radicalFilter = false;
  char radicalKey = 0;
  std::vector<Candidate> radicalPool;
  bool editMode = false;
  uint64_t editPos = 0;
  uint64_t editLen = 0;
  uint64_t editPrefixBytes = 0;
  std::string editPrefix;
  std::string editSuffix;
  std::string editText;
  std::string editBase;
  bool editChanged = false;
  bool editSame = false;
  std::string pendingCommit;
  std::string partialText;
  std::string partialPinyin;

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
  bool removeLearnedCandidate(size_t index);

  // Settings, persistence and sync merge.
  // false when a file could not be written (or user_dict.txt not even read): the user's
  // latest words are then not on disk.
  bool persistUserData();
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
};

extern Engine g_eng;

// The name on one line of a pasted names list, without numbering, bullets, further columns
// and quotes; empty for blank, comment and header lines and lines without a CJK ideograph.
std::string cleanNameLine(const std::string& line);

}  // namespace kavri
