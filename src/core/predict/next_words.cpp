// The next-word table read in place, its writer (the data generator's), the user's history
// and the merge of the two.
#include "core/predict/next_words.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/binary_read.h"
#include "core/utf.h"

namespace kavri {

namespace {

using binary::fnv1a;
using binary::readU32;
using binary::readU64;

constexpr char kMagic[8] = {'K', 'V', 'R', 'N', 'W', 0, 0, 0};
constexpr uint32_t kVersion = 1;
// A multiple of 4, so the u32 arrays that follow the header start aligned; the checksum also
// begins at this offset.
constexpr size_t kHeaderSize = 48;
constexpr uint32_t kMaxCount = 1u << 26;
// Longest text taken for one word of the history when the table does not know it.
constexpr size_t kMaxOwnWordChars = 4;

void putU32(std::string& out, uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  out.append(b, 4);
}

// Overwrites bytes already in out, so out must hold at least at + 8 bytes.
void putU64At(std::string& out, size_t at, uint64_t v) {
  std::memcpy(out.data() + at, &v, 8);
}

// Byte offsets where each character of text starts, then its size: a malformed byte counts
// as a character of its own.
std::vector<size_t> charBounds(std::string_view text) {
  std::vector<size_t> bounds;
  for (size_t i = 0; i < text.size();) {
    bounds.push_back(i);
    char32_t cp;
    const size_t n = decodeUtf8(text, i, cp);
    // decodeUtf8 giving 0 still moves on one byte, otherwise a malformed byte would loop forever.
    i += n == 0 ? 1 : n;
  }
  bounds.push_back(text.size());
  return bounds;
}

}  // namespace

bool NextWordTable::load(const std::string& pathUtf8, std::string& why) {
  // Cleared before the file is opened, so any failure below leaves an empty table and not the
  // previous one.
  clear();
  FileText file;
  if (!file.open(pathUtf8)) {
    why = "cannot be read";
    return false;
  }
  return adopt(std::move(file), why);
}

bool NextWordTable::loadBytes(std::string bytes, std::string& why) {
  clear();
  return adopt(FileText(std::move(bytes)), why);
}

// Replacing the whole object resets the section pointers together with the file they point into,
// so none is left dangling.
void NextWordTable::clear() {
  *this = NextWordTable();
}

// Checks everything on the local file first and sets members only after the last check, so a
// rejected file changes nothing here.
bool NextWordTable::adopt(FileText file, std::string& why) {
  const std::string_view b = file.view();
  if (b.size() < kHeaderSize || std::memcmp(b.data(), kMagic, 8) != 0) {
    why = "not a next-word file";
    return false;
  }
  if (readU32(b.data() + 8) != kVersion) {
    why = "unknown version";
    return false;
  }
  const uint32_t words = readU32(b.data() + 12), entries = readU32(b.data() + 16);
  const uint32_t stringBytes = readU32(b.data() + 20);
  // Zero words is refused because empty() reads words_ == 0 as no table loaded.
  if (words == 0 || words >= kMaxCount || entries >= kMaxCount || stringBytes >= (1u << 30)) {
    why = "implausible counts";
    return false;
  }
  // Section starts follow from the counts, in 64 bits so that no sum wraps. With 2 words, 1 entry
  // and 6 string bytes: offsets at 48, starts at 60, ids at 72, strings at 76, and the end 82
  // padded to 88.
  const uint64_t offsets = kHeaderSize;
  const uint64_t starts = offsets + (uint64_t{words} + 1) * 4;
  const uint64_t ids = starts + (uint64_t{words} + 1) * 4;
  const uint64_t strings = ids + uint64_t{entries} * 4;
  const uint64_t end = (strings + stringBytes + 7) / 8 * 8;
  if (end != b.size() || readU64(b.data() + 32) != b.size()) {
    why = "size does not match its counts";
    return false;
  }
  const char* h = b.data();
  // Only the closing element of each index array is checked here; the inner ones are clamped on
  // each read by text() and followers().
  if (readU32(h + offsets + uint64_t{words} * 4) != stringBytes ||
      readU32(h + starts + uint64_t{words} * 4) != entries) {
    why = "section ends do not match the counts";
    return false;
  }
  file_ = std::move(file);
  // Taken again from file_, since the move may change where the bytes live.
  h = file_.view().data();
  words_ = words;
  entries_ = entries;
  stringBytes_ = stringBytes;
  offsets_ = reinterpret_cast<const uint32_t*>(h + offsets);
  starts_ = reinterpret_cast<const uint32_t*>(h + starts);
  entryIds_ = reinterpret_cast<const uint32_t*>(h + ids);
  strings_ = h + strings;
  file_.releasePages();  // the checksum read every page; a commit reads a few
  return true;
}

// Separate from loading because it walks the whole file; false for an empty table. Header fields
// are outside the sum.
bool NextWordTable::verifyChecksum() const {
  const std::string_view b = file_.view();
  if (b.size() < kHeaderSize) return false;
  return fnv1a(b.substr(kHeaderSize)) == readU64(b.data() + 40);
}

std::string_view NextWordTable::text(uint32_t index) const {
  if (index >= words_) return {};
  // Clamping keeps a bad offset in bounds: with 6 string bytes, a start of 10 becomes 6 and the
  // text is empty. Reading index + 1 is fine because the array has words_ + 1 elements.
  const uint32_t from = std::min(offsets_[index], stringBytes_);
  const uint32_t to = std::clamp(offsets_[index + 1], from, stringBytes_);
  return {strings_ + from, to - from};
}

// Lower-bound bisection, relying on the words being in byte order. An empty table gives 0, which
// equals words_ and so still means absent.
uint32_t NextWordTable::find(std::string_view word) const {
  uint32_t lo = 0, hi = words_;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (text(mid) < word)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < words_ && text(lo) == word ? lo : words_;
}

// The views point into file_, so they must not be used after the table is cleared or loaded again.
std::vector<std::string_view> NextWordTable::followers(std::string_view word) const {
  std::vector<std::string_view> out;
  const uint32_t w = find(word);
  if (w >= words_) return out;
  const uint32_t from = std::min(starts_[w], entries_);
  const uint32_t to = std::clamp(starts_[w + 1], from, entries_);
  for (uint32_t k = from; k < to; ++k)
    if (entryIds_[k] < words_) out.push_back(text(entryIds_[k]));
  return out;
}

// For the single list a -> b the words are a = 0 and b = 1, offsets 0 1 2, starts 0 1 1, ids 1;
// the 78 bytes are padded to 80.
std::string nextWordTableBytes(const NextWordLists& lists) {
  // Every word that is a key or a follower, in byte order; a follower is its index there.
  std::map<std::string, uint32_t> index;
  for (const auto& [word, next] : lists) {
    index.emplace(word, 0);
    for (const std::string& n : next) index.emplace(n, 0);
  }
  // Points into lists without copying; null marks a word that occurs only as a follower, whose
  // range of ids stays empty.
  std::vector<const std::vector<std::string>*> listOf(index.size(), nullptr);
  uint32_t i = 0;
  // Numbered only once the map is complete, since a later insertion would shift the indexes after
  // it.
  for (auto& [word, at] : index) at = i++;
  for (const auto& [word, next] : lists) {
    auto& slot = listOf[index[word]];
    if (!slot) slot = &next;
  }
  std::string strings;
  std::vector<uint32_t> offsets, starts, ids;
  for (const auto& [word, at] : index) {
    offsets.push_back(static_cast<uint32_t>(strings.size()));
    strings += word;
    starts.push_back(static_cast<uint32_t>(ids.size()));
    if (listOf[at])
      for (const std::string& n : *listOf[at]) ids.push_back(index[n]);
  }
  // The closing elements give the last word its end, and adopt() compares them with the counts.
  offsets.push_back(static_cast<uint32_t>(strings.size()));
  starts.push_back(static_cast<uint32_t>(ids.size()));

  std::string out(kHeaderSize, '\0');
  std::memcpy(out.data(), kMagic, 8);
  auto setU32 = [&out](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
  setU32(8, kVersion);
  setU32(12, static_cast<uint32_t>(index.size()));
  setU32(16, static_cast<uint32_t>(ids.size()));
  setU32(20, static_cast<uint32_t>(strings.size()));
  for (uint32_t v : offsets) putU32(out, v);
  for (uint32_t v : starts) putU32(out, v);
  for (uint32_t v : ids) putU32(out, v);
  out += strings;
  // Padding comes before the next two writes because both the stored size and the checksum include
  // it.
  out.resize((out.size() + 7) / 8 * 8, '\0');
  putU64At(out, 32, out.size());
  putU64At(out, 40, fnv1a(std::string_view(out).substr(kHeaderSize)));
  return out;
}

void NextWordHistory::note(std::string_view word, std::string_view next) {
  if (word.empty() || next.empty()) return;
  std::vector<Follow>& follows = byWord_[std::string(word)];
  // Advanced once per note, so no two followers of a word share a seq and ordering by it has no
  // ties.
  ++seq_;
  for (Follow& f : follows) {
    if (f.word == next) {
      ++f.count;
      f.seq = seq_;
      return;
    }
  }
  // Only seq decides here: a follower counted ten times is dropped if the others were all typed
  // later.
  if (follows.size() >= kMaxOwnFollowers) {
    // The one typed longest ago makes room: what the user types now matters more.
    follows.erase(std::min_element(follows.begin(), follows.end(),
                                   [](const Follow& a, const Follow& b) { return a.seq < b.seq; }));
  }
  follows.push_back({std::string(next), 1, seq_});
}

std::vector<std::string> NextWordHistory::followers(std::string_view word) const {
  std::vector<std::string> out;
  const auto it = byWord_.find(std::string(word));
  if (it == byWord_.end()) return out;
  // Sorts a copy, leaving the stored list in its insertion order.
  std::vector<Follow> sorted = it->second;
  std::sort(sorted.begin(), sorted.end(), [](const Follow& a, const Follow& b) {
    return a.count != b.count ? a.count > b.count : a.seq > b.seq;
  });
  for (const Follow& f : sorted) out.push_back(f.word);
  return out;
}

std::string lastKnownWord(std::string_view text, const NextWordTable& table,
                          const NextWordHistory& own) {
  const std::vector<size_t> bounds = charBounds(text);
  const size_t chars = bounds.size() - 1;
  // Tries the longest suffix first: of 10 characters, the last 8, then 7, down to 1. Empty text
  // skips the loop, as n starts at 0.
  for (size_t n = std::min(chars, kMaxNextWordKeyChars); n >= 1; --n) {
    const std::string_view suffix = text.substr(bounds[chars - n]);
    if (table.knows(suffix) || own.knows(suffix)) return std::string(suffix);
  }
  return {};
}

// Unlike lastKnownWord, this asks only the table, not the history.
std::string firstKnownWord(std::string_view text, const NextWordTable& table) {
  const std::vector<size_t> bounds = charBounds(text);
  const size_t chars = bounds.size() - 1;
  for (size_t n = std::min(chars, kMaxNextWordKeyChars); n >= 1; --n) {
    const std::string_view prefix = text.substr(0, bounds[n]);
    if (table.knows(prefix)) return std::string(prefix);
  }
  // An unknown text of 4 characters is returned whole, one of 5 gives an empty string, which
  // note() ignores.
  if (chars >= 1 && chars <= kMaxOwnWordChars) return std::string(text);
  return {};
}

NextWordList nextWordsAfter(std::string_view text, const NextWordTable& table,
                            const NextWordHistory& own, size_t limit) {
  NextWordList list;
  list.after = lastKnownWord(text, table, own);
  if (list.after.empty()) return list;
  // The first add of a word wins, so the order of the two loops below decides whether a word in
  // both sources is marked as own.
  auto add = [&list, limit](std::string_view word, bool isOwn) {
    if (list.words.size() >= limit) return;
    for (const NextWord& w : list.words)
      if (w.word == word) return;
    list.words.push_back({std::string(word), isOwn});
  };
  for (const std::string& w : own.followers(list.after)) add(w, true);
  for (std::string_view w : table.followers(list.after)) add(w, false);
  return list;
}

}  // namespace kavri
