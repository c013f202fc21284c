// Safe replacement of user files: new contents go to a ".tmp" file beside the real one,
// which takes the real file's place only once every byte reached the disk. The steps are
// replaceable so tests can break a save at each of them.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace kavri {

// Puts tmp in place of target, replacing target when it exists (a plain rename does not
// on Windows). false leaves target as it was.
bool replaceFile(const std::string& tmp, const std::string& target);

// The three steps of a safe write.
struct FileWriteOps {
  // Opens the temporary file for writing (truncated, binary); null when that fails.
  std::function<std::unique_ptr<std::ostream>(const std::string& tmpPath)> open;
  // Flushes and closes the stream; false when anything written may have been lost.
  std::function<bool(std::ostream& out)> close;
  // Moves the finished temporary file over the real one.
  std::function<bool(const std::string& tmp, const std::string& target)> replace;
};

// The real file system.
FileWriteOps defaultFileWriteOps();

// The steps every user file is written with (the real ones unless a test swapped them).
FileWriteOps& fileWriteOps();

// Writes content to path through path + ".tmp". true only when the new file is in place;
// otherwise the previous file is untouched and an incomplete temporary file is removed.
bool writeFileSafely(const std::string& path, const std::string& content);

// Reads a whole file. false when it cannot be opened or was not read to its end.
bool readWholeFile(const std::string& path, std::string& out);

// The reader every user file is read with: readWholeFile unless a test swapped it.
using FileReader = std::function<bool(const std::string& path, std::string& out)>;
FileReader& fileReader();

}  // namespace kavri
