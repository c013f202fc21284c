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

std::string fileNameOf(const std::string& path) {
  std::u8string s = pathFromUtf8(path).filename().u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace

uint64_t readingHash(const Entry& e) {
  uint64_t h = contentHash(e.word);
  h ^= 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h ^ (contentHash(e.pinyin) * 1099511628211ull);
}

UserFileSync::UserFileSync(std::string path, FileStamp read,
                           const std::vector<Dictionary::Item>& loaded, bool unread)
    : unreadSeen_(unread), path_(std::move(path)), disk_(read), unread_(unread) {
  lastSaved_.reserve(loaded.size());
  for (const Dictionary::Item& item : loaded) lastSaved_.push_back(readingHash(item.entry));
  std::sort(lastSaved_.begin(), lastSaved_.end());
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

bool UserFileSync::mergeDisk(const FileStamp& now, const UserSnapshot& snap,
                             std::vector<Entry>& entries, std::vector<Entry>& more,
                             std::vector<std::string>& kept, std::vector<Dictionary::Item>& found,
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
  entries = snap.entries;
  MergeIndex index;
  index.reserve(entries.size() + items.size());
  for (size_t i = 0; i < entries.size(); ++i) index.add(entries[i], i);
  size_t taken = 0, stronger = 0;
  for (Dictionary::Item& r : items) {
    const size_t at = index.find(r.entry);
    if (at == SIZE_MAX) {
      // Gone from this run's list since the start: the user removed it here.
      if (removed_.count(readingHash(r.entry)) > 0) continue;
      index.add(r.entry, entries.size() + more.size());
      more.push_back(r.entry);
      found.push_back(std::move(r));
      ++taken;
      continue;
    }
    Entry& q = at < entries.size() ? entries[at] : more[at - entries.size()];
    if (!combineCopies(q, r.entry)) continue;
    ++stronger;
    if (at < entries.size()) {
      found.push_back(Dictionary::Item{Dictionary::keyOf(q.pinyin, kFoldAll), q});
    } else {
      for (Dictionary::Item& f : found)
        if (f.entry.word == q.word && f.entry.pinyin == q.pinyin) f.entry = q;
    }
  }
  addKeptLines(kept, diskKept);
  diagReport(io.diag, "user_dict.txt was changed by another program: took in " +
                          std::to_string(taken) + " entries and " + std::to_string(stronger) +
                          " stronger counts before saving");
  return true;
}

bool UserFileSync::save(const UserSnapshot& snap, const FileIo& io) {
  std::lock_guard lock(mutex_);
  trackRemovals(snap);
  if (pending_) {
    if (pending_->id == snap.id && statFile(path_).sameMetadata(pending_->over)) return finish(io);
    discardFile(pending_->file);
    pending_.reset();
  }
  for (int i = 0; i < kMergeTries; ++i) {
    const FileStamp now = statFile(path_);
    std::vector<Entry> merged, more;
    std::vector<std::string> kept = kept_;
    addKeptLines(kept, snap.kept);
    std::vector<Dictionary::Item> found;
    const bool changed = unread_ || !now.sameMetadata(disk_);
    if (changed && !mergeDisk(now, snap, merged, more, kept, found, io)) return false;
    const std::vector<Entry>& entries = merged.empty() ? snap.entries : merged;
    Pending p{snap.id, {}, now, kept, std::move(found)};
    if (!prepareFile(path_, userFileTextOf(entries, more, kept), p.file, io.write)) {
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
  std::lock_guard lock(resultMutex_);
  unreadSeen_ = false;
  found_.insert(found_.end(), std::make_move_iterator(pending_->found.begin()),
                std::make_move_iterator(pending_->found.end()));
  pending_.reset();
  return true;
}

}  // namespace kavri
