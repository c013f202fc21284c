#include "core/table_image.h"

#include <bit>
#include <cstring>

namespace kavri {

namespace {

// The header: magic, format version, file size, source checksum, checksum of everything after
// the header, section count; then per section its id, offset and size (three words).
constexpr uint64_t kMagic = 0x474D49454C424154ull;  // "TABLEIMG"
constexpr uint64_t kVersion = 1;
constexpr size_t kHeaderWords = 6;
constexpr size_t kSectionWords = 3;
constexpr uint64_t kMaxSections = 64;

void appendWord(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint64_t readWord(const char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

size_t padded(size_t n) {
  return (n + 7) & ~size_t{7};
}

}  // namespace

// Words are read as the machine holds them: the images are made and read on little-endian
// machines only.
static_assert(std::endian::native == std::endian::little);

uint64_t imageSum(std::string_view bytes, uint64_t seed) {
  // Fletcher's sums over 64-bit words, in four lanes of plain scalars that the compiler keeps
  // in vector registers: every changed, added or dropped byte and every moved word changes the
  // result, at about two instructions per word.
  uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  uint64_t q0 = 0, q1 = 0, q2 = 0, q3 = 0;
  const char* p = bytes.data();
  const size_t words = bytes.size() / 8;
  size_t i = 0;
  for (; i + 4 <= words; i += 4) {
    uint64_t w0, w1, w2, w3;
    std::memcpy(&w0, p + 8 * i, 8);
    std::memcpy(&w1, p + 8 * i + 8, 8);
    std::memcpy(&w2, p + 8 * i + 16, 8);
    std::memcpy(&w3, p + 8 * i + 24, 8);
    s0 += w0;
    s1 += w1;
    s2 += w2;
    s3 += w3;
    q0 += s0;
    q1 += s1;
    q2 += s2;
    q3 += s3;
  }
  for (; i < words; ++i) {
    uint64_t w;
    std::memcpy(&w, p + 8 * i, 8);
    s0 += w;
    q0 += s0;
  }
  uint64_t tail = 0;
  for (size_t b = 8 * i; b < bytes.size(); ++b)
    tail = (tail << 8) | static_cast<unsigned char>(p[b]);
  uint64_t h = seed ^ (bytes.size() * 0x9E3779B97F4A7C15ull) ^ tail;
  for (uint64_t v : {s0, q0, s1, q1, s2, q2, s3, q3})
    h = std::rotl((h ^ v) * 0xFF51AFD7ED558CCDull, 31);
  h ^= h >> 33;
  return h;
}

void TableImageWriter::add(uint32_t id, std::string_view bytes) {
  sections_.push_back(Section{id, std::string(bytes)});
}

std::string TableImageWriter::finish(uint64_t sourceSum) const {
  std::string body;
  std::string table;
  size_t offset = 8 * (kHeaderWords + kSectionWords * sections_.size());
  for (const Section& s : sections_) {
    appendWord(table, s.id);
    appendWord(table, offset);
    appendWord(table, s.bytes.size());
    body += s.bytes;
    body.resize(padded(body.size()), '\0');
    offset += padded(s.bytes.size());
  }
  std::string rest = table + body;
  std::string out;
  appendWord(out, kMagic);
  appendWord(out, kVersion);
  appendWord(out, 8 * kHeaderWords + rest.size());
  appendWord(out, sourceSum);
  appendWord(out, imageSum(rest));
  appendWord(out, sections_.size());
  return out + rest;
}

bool TableImage::open(const std::string& pathUtf8, uint64_t sourceSum, std::string& why) {
  why.clear();
  auto file = std::make_shared<FileText>();
  if (!file->open(pathUtf8)) {
    *this = TableImage();
    return false;  // no image is no fault: the text is read
  }
  return openBytes(std::move(file), sourceSum, why);
}

bool TableImage::openBytes(std::shared_ptr<const FileText> file, uint64_t sourceSum,
                           std::string& why) {
  *this = TableImage();
  why.clear();
  std::string_view bytes = file->view();
  if (bytes.size() < 8 * kHeaderWords) {
    why = "too short";
    return false;
  }
  auto word = [&](size_t i) { return readWord(bytes.data() + 8 * i); };
  if (word(0) != kMagic) {
    why = "not a table image";
    return false;
  }
  if (word(1) != kVersion) {
    why = "format version " + std::to_string(word(1)) + ", not " + std::to_string(kVersion);
    return false;
  }
  if (word(2) != bytes.size()) {
    why = "size " + std::to_string(bytes.size()) + " bytes, not " + std::to_string(word(2));
    return false;
  }
  if (word(3) != sourceSum) {
    why = "made from other text sources (stale)";
    return false;
  }
  uint64_t count = word(5);
  if (count > kMaxSections || 8 * (kHeaderWords + kSectionWords * count) > bytes.size()) {
    why = "bad section count";
    return false;
  }
  if (imageSum(bytes.substr(8 * kHeaderWords)) != word(4)) {
    why = "damaged (checksum)";
    return false;
  }
  // The tables are read in place as words: a mapping is page-aligned and a read copy is
  // allocated aligned, but a view that is not must not be read so.
  if (reinterpret_cast<uintptr_t>(bytes.data()) % 8 != 0) {
    why = "misaligned in memory";
    return false;
  }
  size_t start = 8 * (kHeaderWords + kSectionWords * count);
  for (size_t s = 0; s < count; ++s) {
    uint64_t id = word(kHeaderWords + kSectionWords * s);
    uint64_t offset = word(kHeaderWords + kSectionWords * s + 1);
    uint64_t size = word(kHeaderWords + kSectionWords * s + 2);
    if (id > UINT32_MAX || offset < start || offset % 8 != 0 || offset > bytes.size() ||
        size > bytes.size() - offset) {
      why = "section " + std::to_string(s) + " out of bounds";
      sections_.clear();
      return false;
    }
    sections_.push_back(Entry{static_cast<uint32_t>(id), bytes.substr(offset, size)});
  }
  // The checksum read every page; the tables are read a few pages at a time.
  file->releasePages();
  file_ = std::move(file);
  return true;
}

std::string_view TableImage::section(uint32_t id) const {
  for (const Entry& e : sections_)
    if (e.id == id) return e.bytes;
  return {};
}

}  // namespace kavri
