// The input session's window state and replies: which page is shown, what a reply carries
// and the snapshot the window paints.
#include "front/hook_session.h"

#include "core/engine.h"
#include "core/symbol.h"

namespace kavri {

bool InputSession::symbolMode() const {
  return sym_.symbolMode();
}

InputMode InputSession::mode() const {
  if (sym_.symbolMode()) return InputMode::symbol;
  if (eng_.strokeMode()) return InputMode::stroke;
  if (eng_.raw().empty() && chineseMode_ && !nextWords_.empty()) return InputMode::nextWords;
  if (eng_.raw().empty() || !chineseMode_) return InputMode::idle;
  if (eng_.radicalFilter()) return InputMode::radical;
  if (eng_.editMode()) return InputMode::edit;
  if (deleteMode_) return InputMode::deleting;
  return InputMode::composing;
}

CandView InputSession::view() const {
  CandView v;
  v.chineseMode = chineseMode_;
  v.deleteMode = deleteMode_;
  v.raw = eng_.shownComposition();
  v.candidates = shownCandidates();
  v.strokeMode = eng_.strokeMode();
  v.strokeKeys = eng_.strokeKeys();
  v.radicalFilter = eng_.radicalFilter();
  v.radicalKey = eng_.radicalKey();
  v.editMode = eng_.editMode();
  const bool converted = v.candidates != &eng_.candidates();
  v.editPrefix = converted ? std::string_view(shown_.prefix) : eng_.editPrefix();
  v.editSuffix = converted ? std::string_view(shown_.suffix) : eng_.editSuffix();
  v.editSame = eng_.editSame();
  v.fit = fit_;
  v.pageSize = eng_.settings().pageSize;
  v.vertical = eng_.settings().layout == CandLayoutKind::vertical;
  v.symbolMode = sym_.symbolMode();
  if (mode() == InputMode::nextWords) {
    v.candidates = shownNextWords();
    v.nextWords = true;
    v.nextAfter = nextAfter_;
  }
  if (v.symbolMode) {
    v.symbolInput = sym_.symbolInput();
    v.symbolCount = static_cast<int>(sym_.symbolCount());
    const Symbols* sym = &sym_;
    v.symbolItem = [sym](int i) { return sym->symbolItem(static_cast<size_t>(i)); };
  }
  return v;
}

CandSnapshot InputSession::snapshot() const {
  return snapshotOf(view(), layout_.page);
}

void InputSession::update() {
  if (!view().wantsWindow()) {
    hide();
    return;
  }
  // Back to the first page, since a page number kept from the previous candidates could lie beyond
  // the new ones.
  layout_.page = 0;
  rebuildLayout(layout_, view());
  reply_.window = WindowChange::show;
}

void InputSession::hide() {
  reply_.window = WindowChange::hide;
  deleteMode_ = false;
  nextWords_.clear();
  nextAfter_.clear();
  if (sym_.symbolMode()) sym_.symbolEnd();
  if (eng_.strokeMode()) eng_.strokeEnd();
  if (eng_.radicalFilter()) eng_.endRadicalFilter();
}

bool InputSession::turnLayout(int delta) {
  const int next = turnedPage(layout_, delta);
  // A negative result means there is no page to turn to; layout and reply then stay untouched.
  if (next < 0) return false;
  layout_.page = next;
  rebuildLayout(layout_, view());
  reply_.window = WindowChange::show;
  return true;
}

void InputSession::beginReply() {
  reply_ = Reply();
}

Reply InputSession::finishReply(KeyAction action) {
  reply_.action = action;
  if (reply_.window == WindowChange::show) {
    // The page was laid out for this state by the last update or turn of the reply.
    reply_.view = snapshotOfLayout(view(), layout_);
    layout_ = reply_.view.layout;
  }
  return std::move(reply_);
}

Reply InputSession::turnPage(int delta) {
  beginReply();
  turnLayout(delta);
  return finishReply(KeyAction::swallow);
}

bool InputSession::inputActive() const {
  return !eng_.raw().empty() || sym_.symbolMode() || eng_.strokeMode() || deleteMode_ ||
         !nextWords_.empty();
}

void InputSession::dropInput() {
  lastCommitWord_.clear();
  if (!inputActive()) return;
  // Leaving edit mode first: a reset alone would keep its flag for the next input.
  if (eng_.editMode()) eng_.endEditKeepRaw();
  eng_.reset();
  hide();
  reply_.log.push_back("INPUT cancelled");
}

Reply InputSession::focusMoved(TargetWindow window) {
  beginReply();
  if (window != target_) {
    // A state no window has typed into yet (a demonstration) goes with the first one.
    if (target_) dropInput();
    target_ = window;
  }
  return finishReply(KeyAction::pass);
}

Reply InputSession::cancelInput() {
  beginReply();
  dropInput();
  return finishReply(KeyAction::pass);
}

Reply InputSession::setChineseMode(bool on) {
  beginReply();
  if (chineseMode_ != on) {
    chineseMode_ = on;
    reply_.modeChanged = true;
    if (!on && !nextWords_.empty()) hide();
  }
  return finishReply(KeyAction::swallow);
}

void InputSession::afterCommit(std::string_view text, bool listNext) {
  const NextWordTable& table = eng_.nextWords();
  if (!lastCommitWord_.empty()) ownNext_.note(lastCommitWord_, firstKnownWord(text, table));
  lastCommitWord_ = lastKnownWord(text, table, ownNext_);
  if (!listNext || !eng_.settings().predict || !chineseMode_) return;
  // One page: the page keys close the list, as every key but a choice does.
  const size_t limit = static_cast<size_t>(view().pageLimit());
  NextWordList list = nextWordsAfter(text, table, ownNext_, limit);
  if (list.words.empty()) return;
  nextWords_.clear();
  for (NextWord& w : list.words) {
    Candidate c;
    c.word = std::move(w.word);
    c.learned = w.own;  // the user's own, shown as learned words are
    c.noLearn = true;
    nextWords_.push_back(std::move(c));
  }
  nextAfter_ = std::move(list.after);
  update();
}

}  // namespace kavri
