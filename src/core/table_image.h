// The system tables as one file mapped at start-up and read in place: a header, a list of
// sections and their bytes, little-endian, each section aligned to eight bytes. The header
// names the text sources the tables were made from by a checksum of their bytes, so that an
// image left behind by a change to the text is refused and the text read instead.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs_map.h"

namespace kavri {

// A fast checksum of bytes, eight at a time: it is taken of the word list's text at every
// start, so it must cost far less than reading the text would.
uint64_t imageSum(std::string_view bytes, uint64_t seed = 0);

class TableImageWriter {
 public:
  void add(uint32_t id, std::string_view bytes);
  // The whole file, naming its sources by sourceSum.
  std::string finish(uint64_t sourceSum) const;

 private:
  struct Section {
    uint32_t id;
    std::string bytes;
  };
  std::vector<Section> sections_;
};

class TableImage {
 public:
  // Maps the image at pathUtf8 and checks it; false when there is none (why empty) or it is
  // unsound or stale (why says how). sourceSum is the checksum of the sources as they are now.
  bool open(const std::string& pathUtf8, uint64_t sourceSum, std::string& why);
  // The same for bytes held in memory, which must stay alive and unchanged meanwhile.
  bool openBytes(std::shared_ptr<const FileText> file, uint64_t sourceSum, std::string& why);
  // The bytes of a section, empty when the image has none of that id.
  std::string_view section(uint32_t id) const;
  // Keeps the mapping alive for as long as any holder of it needs its bytes.
  const std::shared_ptr<const FileText>& file() const { return file_; }

 private:
  struct Entry {
    uint32_t id;
    std::string_view bytes;
  };
  std::shared_ptr<const FileText> file_;
  std::vector<Entry> sections_;
};

// Section ids: one number per table, never reused for another layout.
enum : uint32_t {
  kImageWordRows = 1,
  kImageWordRare = 2,
  kImageWordKeys = 3,
  kImageWordShortRows = 4,
  kImageWordPairStarts = 5,
  kImageWordSyllableSums = 6,
  kImageBigramKeys = 7,
  kImageBigramValues = 8,
  kImageBigramUsed = 9,
  kImagePairRows = 16,
  kImagePairGroups = 17,
  kImagePairSyllables = 18,
  kImagePairUsed = 19,
  kImageStrokeSources = 20,
  kImageStrokeIndex = 21,
  kImageStrokeLetters = 22,
  kImageRadicalInitials = 23,
  kImageInitialChars = 24,
};

}  // namespace kavri
