#include "core/user_file_sync.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/utf.h"

namespace kavri {

namespace {

// Between the merge and the rename another program may write the file once more; a save
// that keeps losing that race gives up for now and is tried again later.
constexpr int kMergeTries = 3;

// Beside user_dict.txt; no conflict copy's name (those end in ".txt").
constexpr char kLockSuffix[] = ".lock";

std::string fileNameOf(const std::string& path) {
  std::u8string s = pathFromUtf8(path).filename().u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace

UserFileSync::UserFileSync(std::string path, FileStamp read,
                           const std::vector<Dictionary::Item>& loaded, bool unread)
    : unreadSeen_(unread), path_(std::move(path)), disk_(read), unread_(unread) {
  lastSaved_.reserve(loaded.size());
  for (const Dictionary::Item& item : loaded) lastSaved_.push_back(readingHash(item.entry));
  std::sort(lastSaved_.begin(), lastSaved_.end());
}

UserFileSync::~UserFileSync() {
  if (pending_) discardFile(pending_->file);
}

bool UserFileSync::unread() const {
  std::lock_guard lock(resultMutex_);
  return unreadSeen_;
}

std::vector<Dictionary::Item> UserFileSync::takeFound() {
  std::lock_guard lock(resultMutex_);
  return std::exchange(found_, {});
}

void UserFileSync::trackRemovals(const UserSnapshot& snap) {
  std::vector<uint64_t> now;
  now.reserve(snap.entries.size());
  for (const Entry& e : snap.entries) now.push_back(readingHash(e));
  std::sort(now.begin(), now.end());
  std::vector<uint64_t> gone;
  std::set_difference(lastSaved_.begin(), lastSaved_.end(), now.begin(), now.end(),
                      std::back_inserter(gone));
  // A word learned again after its removal is the user's once more.
  if (!removed_.empty())
    for (uint64_t h : now) removed_.erase(h);
  removed_.insert(gone.begin(), gone.end());
  lastSaved_ = std::move(now);
}

void UserFileSync::take(Merge& m, const UserSnapshot& snap, const Entry& r, bool fromDisk) {
  if (!m.copied) {
    m.entries = snap.entries;
    m.index.reserve(m.entries.size() + 64);
    for (size_t i = 0; i < m.entries.size(); ++i) m.index.add(m.entries[i], i);
    m.copied = true;
  }
  const size_t at = m.index.find(r, m.at());
  if (at == SIZE_MAX) {
    // Gone from this run's list since the start: the user removed it here.
    if (removed_.count(readingHash(r)) > 0) return;
    m.index.add(r, m.entries.size() + m.more.size());
    m.more.push_back(r);
    if (fromDisk) m.found.push_back(Dictionary::Item{Dictionary::keyOf(r.pinyin, kFoldAll), r});
    return;
  }
  Entry& q = at < m.entries.size() ? m.entries[at] : m.more[at - m.entries.size()];
  if (!combineCopies(q, r) || !fromDisk) return;
  for (Dictionary::Item& f : m.found)
    if (f.entry.word == q.word && f.entry.pinyin == q.pinyin) return void(f.entry = q);
  m.found.push_back(Dictionary::Item{Dictionary::keyOf(q.pinyin, kFoldAll), q});
}

void UserFileSync::carryUnadopted(Merge& m, const UserSnapshot& snap) {
  if (unadopted_.empty()) return;
  std::vector<Entry> still;
  for (const Entry& u : unadopted_) {
    take(m, snap, u, false);
    // Held as strong by the list now, or removed: the engine has it, or wants it gone.
    const size_t at = m.index.find(u, m.at());
    if (at == SIZE_MAX) continue;
    const Entry& have = at < m.entries.size() ? snap.entries[at] : m.more[at - m.entries.size()];
    Entry probe = have;
    if (at >= m.entries.size() || combineCopies(probe, u)) still.push_back(u);
  }
  unadopted_ = std::move(still);
}

bool UserFileSync::mergeDisk(Merge& m, const FileStamp& now, const UserSnapshot& snap,
                             const FileIo& io) {
  if (!now.exists) return true;  // removed by another program: nothing of it to take in
  std::string bytes;
  if (!io.read(path_, bytes)) {
    diagReport(io.diag, unread_ ? "user_dict.txt cannot be read: the learned words were not saved"
                                : "user_dict.txt was changed by another program and cannot be "
                                  "read now: not saved over, tried again later");
    return false;
  }
  const uint64_t hash = contentHash(bytes);
  if (!unread_ && disk_.exists && hash == disk_.hash) return true;  // touched, not changed
  std::string text;
  if (!decodeTextFile(bytes, text)) text = std::move(bytes);
  std::vector<Dictionary::Item> items;
  std::vector<std::string> diskKept;
  if (!parseUserText(text, items, diskKept)) {
    std::string aside = keepUserFileAside(saveTargetOf(path_));
    if (aside.empty()) {
      diagReport(io.diag,
                 "user_dict.txt was changed into something that is no word list and "
                 "cannot be moved aside: not saved over");
      return false;
    }
    diagReport(io.diag, "user_dict.txt was changed into something that is no word list: kept as " +
                            fileNameOf(aside));
    return true;
  }
  const size_t before = m.found.size();
  for (const Dictionary::Item& r : items) take(m, snap, r.entry, true);
  addKeptLines(m.kept, diskKept);
  diagReport(io.diag, "user_dict.txt was changed by another program: " +
                          std::to_string(m.found.size() - before) +
                          " entries of it were new or stronger, merged before saving");
  return true;
}

bool UserFileSync::lockSaves(const FileIo& io, FileLock& held) {
  if (!io.lock) return true;
  switch (io.lock(path_ + kLockSuffix, held)) {
    case LockResult::taken:
      lockWarned_ = false;
      return true;
    case LockResult::busy:
      diagReport(io.diag,
                 "user_dict.txt is being saved by another kavri (user_dict.txt.lock held): "
                 "not saved now, tried again later");
      return false;
    case LockResult::unavailable:
      // The check before the rename still guards the file, as it does against a
      // synchronisation client, which never takes this lock; only two saves at the very same
      // moment are no longer kept apart.
      if (!lockWarned_)
        diagReport(io.diag,
                   "user_dict.txt.lock cannot be created or locked: saved without the lock "
                   "that keeps two kavri from saving at the same moment");
      lockWarned_ = true;
      return true;
  }
  return true;
}

bool UserFileSync::save(const UserSnapshot& snap, const FileIo& io) {
  std::lock_guard lock(mutex_);
  trackRemovals(snap);
  // Held from the last look at the file to the rename and what it recorded: another kavri's
  // save between the two would be replaced unread.
  FileLock held;
  if (!lockSaves(io, held)) return false;
  if (pending_) {
    if (pending_->id == snap.id && statFile(path_).sameMetadata(pending_->over)) return finish(io);
    discardFile(pending_->file);
    pending_.reset();
  }
  for (int i = 0; i < kMergeTries; ++i) {
    const FileStamp now = statFile(path_);
    Merge m;
    m.kept = kept_;
    addKeptLines(m.kept, snap.kept);
    carryUnadopted(m, snap);
    const bool changed = unread_ || !now.sameMetadata(disk_);
    if (changed && !mergeDisk(m, now, snap, io)) return false;
    const std::vector<Entry>& entries = m.copied ? m.entries : snap.entries;
    Pending p{snap.id, {}, now, std::move(m.kept), std::move(m.found)};
    if (!prepareFile(path_, userFileTextOf(entries, m.more, p.kept), p.file, io.write)) {
      diagReport(io.diag, "user_dict.txt could not be saved");
      return false;
    }
    if (!statFile(path_).sameMetadata(now) && i + 1 < kMergeTries) {
      discardFile(p.file);
      continue;
    }
    pending_ = std::move(p);
    return finish(io);
  }
  return false;
}

bool UserFileSync::finish(const FileIo& io) {
  if (!commitFile(pending_->file, io.write)) {
    diagReport(io.diag,
               "user_dict.txt could not be replaced (held by another program?): the "
               "written copy waits for another try");
    return false;
  }
  disk_ = pending_->file.written;
  unread_ = false;
  kept_ = std::move(pending_->kept);
  for (const Dictionary::Item& f : pending_->found) unadopted_.push_back(f.entry);
  std::lock_guard lock(resultMutex_);
  unreadSeen_ = false;
  found_.insert(found_.end(), std::make_move_iterator(pending_->found.begin()),
                std::make_move_iterator(pending_->found.end()));
  pending_.reset();
  return true;
}

}  // namespace kavri
