// Engine state, composition and candidate refresh.
#include "core/engine.h"

#include "core/convert/typo_reading.h"

#include "core/bulk_alloc.h"
#include "core/convert/candidate_list.h"
#include "core/convert/typo_reading.h"
#include "core/side_task.h"
#include "core/text.h"

namespace kavri {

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
  // The revision as the file was read: its header came with its entries, no second read.
  if (hasUser && dict_.userFileRevision <= 1) {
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

const convert::SyllableGraph& Engine::graph() {
  if (!graph_.isFor(dict_, raw_)) graph_ = convert::SyllableGraph(dict_, raw_);
  return graph_;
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

  // One graph of the letters serves the decoder (its three best readings), the word list and
  // the initials (the best alone), and a commit of this composition.
  const convert::SyllableGraph& letters = graph();
  const convert::SyllableGraph::TypingReadings readings = letters.typingReadings();
  const Segmentations& segs = readings.first;
  CandidateSources sources;
  sources.syllables = segs.empty() ? 0 : segs.front().size();
  if (sources.syllables >= 3)
    dict_.decodeSentence(raw_, readings.three, settings_, decoder_, sources.sentences, 8);
  sources.now = clock_();
  lookupMemo_.lookup(dict_, letters, segs, settings_, sources.words, 120, sources.now);
  dict_.lookupInitial(raw_, segs, sources.initials, 5);
  sources.raw = raw_;
  const int64_t now = sources.now;
  candidates_ = rankCandidates(std::move(sources));
  // A slip's reading goes behind every reading of what was typed.
  if (settings_.typo) {
    std::string meant = convert::correctedLetters(dict_.syllables, raw_);
    if (!meant.empty()) {
      convert::CorrectedReading fixed = convert::readCorrected(dict_, meant, settings_, now);
      convert::placeCorrected(candidates_, std::move(fixed.candidates),
                              convert::wholeReadingKey(dict_.syllables, segs), fixed.key);
    }
  }

  if (!dict_.learnedWords.empty())
    for (Candidate& c : candidates_) c.learned = dict_.learnedWords.count(c.word) != 0;
}

}  // namespace kavri
