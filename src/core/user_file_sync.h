// The saves of one engine's user_dict.txt, wherever they are written: each save compares
// the file with what this run last read or wrote, and takes in what another program (a
// synchronisation client, a second kavri, an editor) wrote there since, so that no save
// replaces words it has not read. What it found goes back to the engine's list.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/dict.h"
#include "core/fs_replace.h"

namespace kavri {

// The user list as one save writes it, taken on the engine's thread: plain copies, so that
// the text is made on the writer's.
struct UserSnapshot {
  uint64_t id = 0;  // the same id is the same list: a retry of an unfinished save
  std::vector<Entry> entries;
  std::vector<std::string> kept;
};

class UserFileSync {
 public:
  // What loadUser found: the file's stamp and entries, and whether it exists but could not
  // be read (then nothing is written before it was).
  UserFileSync(std::string path, FileStamp read, const std::vector<Dictionary::Item>& loaded,
               bool unread);
  // A copy still waiting for its rename is not left behind.
  ~UserFileSync();
  UserFileSync(const UserFileSync&) = delete;
  UserFileSync& operator=(const UserFileSync&) = delete;

  // Writes the snapshot, merged with what another program wrote since; true once the new
  // file is in place. One save at a time: a second caller waits. A save that failed only
  // at the rename (the file held by another program) tries just the rename again when the
  // same snapshot comes back and the file has not changed meanwhile.
  bool save(const UserSnapshot& snap, const FileIo& io);
  // The entries the saves found on disk that the engine's list lacks or holds weaker, for
  // Dictionary::adoptUserItems on the engine's thread.
  std::vector<Dictionary::Item> takeFound();
  // Whether the file could not be read since the start, so that nothing was written yet.
  bool unread() const;

 private:
  // The snapshot with what the writes so far found and the engine's list does not show yet
  // (unadopted_), and then with what the file holds now when it changed.
  struct Merge {
    std::vector<Entry> entries;  // a copy of the snapshot's, once anything is merged into it
    std::vector<Entry> more;     // found beyond them
    MergeIndex index;
    bool copied = false;
    std::vector<std::string> kept;
    std::vector<Dictionary::Item> found;
    auto at() const {
      return [this](size_t i) -> const Entry& {
        return i < entries.size() ? entries[i] : more[i - entries.size()];
      };
    }
  };
  // Takes r into the merge; false when it is dropped (removed in this run).
  void take(Merge& m, const UserSnapshot& snap, const Entry& r, bool fromDisk);
  void carryUnadopted(Merge& m, const UserSnapshot& snap);
  // false when the file cannot be read now (it stays as it is).
  bool mergeDisk(Merge& m, const FileStamp& now, const UserSnapshot& snap, const FileIo& io);
  void trackRemovals(const UserSnapshot& snap);
  bool finish(const FileIo& io);
  // Takes the lock between the saves of one file; false when another save held it too long.
  bool lockSaves(const FileIo& io, FileLock& held);

  // mutex_ is held for a whole save; the engine's thread only ever takes resultMutex_, which
  // guards found_ and unreadSeen_, so that it never waits for a disk.
  std::mutex mutex_;
  mutable std::mutex resultMutex_;
  bool unreadSeen_;
  const std::string path_;
  FileStamp disk_;  // the file as this run last read or wrote it
  bool unread_;
  bool lockWarned_ = false;  // that the lock file cannot be used, said once until it can
  // Hashes of the word and pinyin of the entries of the last snapshot saved (sorted), and
  // of those that left the list since the start: another copy's word is only taken in when
  // it is not one the user removed here.
  std::vector<uint64_t> lastSaved_;
  std::unordered_set<uint64_t> removed_;
  std::vector<std::string> kept_;        // lines kept verbatim from the files merged
  std::vector<Dictionary::Item> found_;  // under resultMutex_
  // Entries found in the file that no snapshot since showed as strong: every save carries
  // them until the engine's list holds them, so that none is lost while it takes them in.
  std::vector<Entry> unadopted_;
  // A save written but not yet renamed into place, the file it was merged with, and what
  // that save found.
  struct Pending {
    uint64_t id = 0;
    PreparedFile file;
    FileStamp over;
    std::vector<std::string> kept;
    std::vector<Dictionary::Item> found;
  };
  std::optional<Pending> pending_;
};

}  // namespace kavri
