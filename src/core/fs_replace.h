// Safe replacement of user files: new contents go to a temporary file of their own beside
// the real one, which takes the real file's place only once every byte reached the disk.
// The steps are handed in so that tests can break a save at each of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "core/diag.h"
#include "core/fs_lock.h"

namespace kavri {

// No user file comes near this; anything larger (or endless, as a device) is not read.
inline constexpr uint64_t kMaxUserFileBytes = uint64_t{256} << 20;

// Leftover temporary files of a save that never finished are removed once this old; a save
// in progress (another process's too) takes far less.
inline constexpr std::chrono::minutes kStaleTempAge{60};

// Puts tmp in place of target, replacing target when it exists (a plain rename does not
// on Windows). false leaves target as it was.
bool replaceFile(const std::string& tmp, const std::string& target);

// The three steps of a safe write.
struct FileWriteOps {
  // Creates tmpPath as a new file and opens it for writing; null when that fails, and
  // always when something (a file, a link) already has that name.
  std::function<std::unique_ptr<std::ostream>(const std::string& tmpPath)> open;
  // Flushes the stream, brings its bytes to the disk and closes it; false when anything
  // written may have been lost.
  std::function<bool(std::ostream& out)> close;
  // Moves the finished temporary file over the real one.
  std::function<bool(const std::string& tmp, const std::string& target)> replace;
};

// The real file system.
FileWriteOps defaultFileWriteOps();

// A fresh temporary name beside path: path + "." + 16 hex digits + ".tmp". Each call gives
// another, so two saves at once never share a file.
std::string tempPathFor(const std::string& path);

// Whether fileName is a temporary name tempPathFor gives for a file named baseName.
bool isTempNameOf(std::string_view fileName, std::string_view baseName);

// What a file was when it was last read or written, to tell whether another program
// changed it since. Size and modification time are asked of the file system; the hash is of
// the bytes, so that a file rewritten with the same content counts as unchanged.
struct FileStamp {
  bool exists = false;
  uint64_t size = 0;
  int64_t mtime = 0;  // in the file system's clock ticks
  uint64_t hash = 0;
  // The same file as far as the file system tells, without reading it.
  bool sameMetadata(const FileStamp& o) const {
    return exists == o.exists && size == o.size && mtime == o.mtime;
  }
};

// Size and modification time of path (through a link), hash left 0; exists false when there
// is nothing there.
FileStamp statFile(const std::string& path);

// A 64-bit FNV-1a hash of bytes, for FileStamp::hash.
uint64_t contentHash(std::string_view bytes);

// Where a save of path really writes: the target of a symbolic link (so that the link stays
// a link), else path itself.
std::string saveTargetOf(const std::string& path);

// A new file's contents written to a temporary file beside its target, flushed to the disk,
// waiting to take the target's place. written is the temporary file's stamp, which the
// target has once the rename is done.
struct PreparedFile {
  std::string tmp;
  std::string target;
  FileStamp written;
};

// The first half of writeFileSafely: the temporary file, with the mode of the file it will
// replace. false (and nothing left behind) when it could not be written completely.
bool prepareFile(const std::string& path, const std::string& content, PreparedFile& out,
                 const FileWriteOps& ops = defaultFileWriteOps());
// The second half: the rename. false leaves the temporary file for another try.
bool commitFile(const PreparedFile& file, const FileWriteOps& ops = defaultFileWriteOps());
// Removes a temporary file that will not be committed.
void discardFile(const PreparedFile& file);

// Writes content to path through a temporary file of its own. true only when the new file
// is in place; otherwise the previous file is untouched and the temporary file is removed.
// Two saves at once each replace the file whole: the last one to finish wins. A symbolic
// link is written through, and the new file keeps the old one's mode.
bool writeFileSafely(const std::string& path, const std::string& content,
                     const FileWriteOps& ops = defaultFileWriteOps());

// Removes the temporary files of path's saves that are older than maxAge (regular files
// under tempPathFor's names only); returns how many.
int removeStaleTempFiles(const std::string& path, std::chrono::seconds maxAge);

// Reads a whole regular file of at most kMaxUserFileBytes. false when it cannot be opened,
// is no regular file (a directory, a pipe, a device), is too large or was not read to its end.
bool readWholeFile(const std::string& path, std::string& out);

// Reads one whole file as readWholeFile does (tests hand in one that fails).
using FileReader = std::function<bool(const std::string& path, std::string& out)>;

// Reads a user text file through read: UTF-16 with a byte-order mark comes out as UTF-8, a
// UTF-8 mark is dropped; other bytes stay as they are (lines that are no UTF-8 are the
// caller's to refuse). false as read.
bool readTextFile(const std::string& path, std::string& text,
                  const FileReader& read = readWholeFile);

// How the core reaches the user's files: the real file system unless a test breaks a step,
// and where it reports what went wrong with them.
struct FileIo {
  FileWriteOps write = defaultFileWriteOps();
  FileReader read = readWholeFile;
  // Keeps two saves of one user file, in this process or another, from overlapping.
  FileLocker lock = lockForSave;
  DiagSink diag;
};

}  // namespace kavri
