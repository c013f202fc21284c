// The conversion walks a text once per table of the chain; every step at a position is a
// few binary searches, one per key length the table has and the text still holds.
#include "core/script/script_convert.h"

#include <algorithm>
#include <cstring>

#include "core/binary_read.h"
#include "core/utf.h"

namespace kavri {

namespace {

using binary::align8;
using binary::fnv1a;
using binary::readU32;
using binary::readU64;

constexpr char kMagic[8] = {'K', 'V', 'R', 'S', 'C', 0, 0, 0};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 48;
constexpr size_t kRangeSize = 16;
constexpr size_t kRecordSize = 12;
// The longest key the lookups try, in characters: OpenCC's phrases are at most 16 long.
constexpr size_t kMaxKeyChars = 32;

// The length of the character at s[i]; a malformed byte counts as one.
size_t charBytes(std::string_view s, size_t i) {
  char32_t cp;
  const size_t n = decodeUtf8(s, i, cp);
  return n == 0 ? 1 : n;
}

}  // namespace

bool ScriptConverter::load(const std::string& pathUtf8, std::string& why) {
  *this = ScriptConverter();
  FileText file;
  if (!file.open(pathUtf8)) {
    why = "cannot be read";
    return false;
  }
  return adopt(std::move(file), why);
}

bool ScriptConverter::loadBytes(std::string bytes, std::string& why) {
  *this = ScriptConverter();
  return adopt(FileText(std::move(bytes)), why);
}

bool ScriptConverter::adopt(FileText file, std::string& why) {
  static_assert(sizeof(Record) == kRecordSize);
  const std::string_view b = file.view();
  if (b.size() < kHeaderSize || std::memcmp(b.data(), kMagic, 8) != 0) {
    why = "not a script table file";
    return false;
  }
  const char* h = b.data();
  if (readU32(h + 8) != kVersion) {
    why = "unknown version";
    return false;
  }
  const uint32_t tables = readU32(h + 12), records = readU32(h + 16), strings = readU32(h + 20);
  if (tables != kScriptTableCount) {
    why = "unexpected number of tables";
    return false;
  }
  const uint64_t recordsAt = kHeaderSize + align8(uint64_t{tables} * kRangeSize);
  const uint64_t stringsAt = recordsAt + align8(uint64_t{records} * kRecordSize);
  const uint64_t end = stringsAt + align8(strings);
  if (end != b.size() || readU64(h + 24) != b.size()) {
    why = "size does not match its counts";
    return false;
  }
  Range ranges[kScriptTableCount];
  for (uint32_t t = 0; t < tables; ++t) {
    const char* e = h + kHeaderSize + t * kRangeSize;
    ranges[t] = {readU32(e), readU32(e + 4), readU32(e + 8)};
    if (uint64_t{ranges[t].first} + ranges[t].count > records) {
      why = "a table runs past the records";
      return false;
    }
  }
  file_ = std::move(file);
  h = file_.view().data();
  std::copy(std::begin(ranges), std::end(ranges), std::begin(ranges_));
  records_ = reinterpret_cast<const Record*>(h + recordsAt);
  strings_ = h + stringsAt;
  stringBytes_ = strings;
  file_.releasePages();  // the checksum read every page; a conversion reads a few
  return true;
}

bool ScriptConverter::verifyChecksum() const {
  const std::string_view b = file_.view();
  if (b.size() < kHeaderSize) return false;
  return fnv1a(b.substr(kHeaderSize)) == readU64(b.data() + 32);
}

std::string_view ScriptConverter::text(uint32_t offset, uint16_t bytes) const {
  if (uint64_t{offset} + bytes > stringBytes_) return {};
  return {strings_ + offset, bytes};
}

ScriptConverter::Match ScriptConverter::longestPrefix(ScriptTable table, std::string_view s) const {
  if (empty() || s.empty()) return {};
  const Range& r = ranges_[static_cast<uint32_t>(table)];
  // The byte ends of the first characters of s, as many as the longest key has.
  size_t ends[kMaxKeyChars];
  size_t n = 0;
  for (size_t at = 0; at < s.size() && n < std::min<size_t>(r.longest, kMaxKeyChars); ++n) {
    at += charBytes(s, at);
    ends[n] = at;
  }
  const Record* first = records_ + r.first;
  const Record* last = first + r.count;
  auto keyOf = [this](const Record& rec) { return text(rec.keyOffset, rec.keyBytes); };
  for (size_t k = n; k > 0; --k) {
    const std::string_view key = s.substr(0, ends[k - 1]);
    const Record* it = std::lower_bound(
        first, last, key, [&](const Record& rec, std::string_view x) { return keyOf(rec) < x; });
    if (it == last) continue;
    if (keyOf(*it) == key) return {text(it->valueOffset, it->valueBytes), key.size()};
    // Every key of this length or shorter lies before the place of the longer one.
    last = it;
  }
  return {};
}

std::string ScriptConverter::applyTables(std::string_view s,
                                         std::initializer_list<ScriptTable> tables) const {
  std::string out;
  out.reserve(s.size());
  for (size_t at = 0; at < s.size();) {
    Match m;
    for (ScriptTable t : tables) {
      m = longestPrefix(t, s.substr(at));
      if (m.keyBytes > 0) break;
    }
    if (m.keyBytes > 0) {
      out += m.value;
      at += m.keyBytes;
    } else {
      const size_t n = charBytes(s, at);
      out += s.substr(at, n);
      at += n;
    }
  }
  return out;
}

void ScriptConverter::convertPiece(std::string_view piece, OutputScript script,
                                   std::string& out) const {
  std::string t = applyTables(piece, {ScriptTable::stPhrases, ScriptTable::stCharacters});
  if (script == OutputScript::tw) {
    t = applyTables(t, {ScriptTable::twPhrases});
    t = applyTables(t, {ScriptTable::twVariants});
  } else if (script == OutputScript::hk) {
    t = applyTables(t, {ScriptTable::hkVariants});
  }
  out += t;
}

std::string ScriptConverter::convert(std::string_view s, OutputScript script) const {
  if (script == OutputScript::simplified || empty()) return std::string(s);
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  // The text between two phrases is one piece, as OpenCC's segmentation leaves it.
  size_t runStart = 0;
  for (size_t at = 0; at < s.size();) {
    const Match m = longestPrefix(ScriptTable::stPhrases, s.substr(at));
    if (m.keyBytes == 0) {
      at += charBytes(s, at);
      continue;
    }
    if (runStart < at) convertPiece(s.substr(runStart, at - runStart), script, out);
    convertPiece(s.substr(at, m.keyBytes), script, out);
    at += m.keyBytes;
    runStart = at;
  }
  if (runStart < s.size()) convertPiece(s.substr(runStart), script, out);
  return out;
}

}  // namespace kavri
