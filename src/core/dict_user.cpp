// User dictionary store: reading and writing user_dict.txt, learning a choice, adding
// and merging entries, repairing learned pinyin, and removing and listing learned words.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/diag.h"
#include "core/dict.h"
#include "core/fs_replace.h"
#include "core/utf.h"

namespace kavri {

namespace {

constexpr std::string_view kHeader =
    "# kavri user dict v1: word\\tpinyin\\tfreq\\tlastUsed\\ttype\n";
constexpr std::string_view kRevisionLine = "# pinyin-rev: 2\n";
enum class FileRead { Missing, Failed, Unparsable, Complete };

// Lines that are not entries at all: blank lines and comments.
bool isCommentOrBlank(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line.empty() || line[0] == '#';
}

// The comment lines every save writes anew; the others are the user's and are kept.
bool isOwnComment(std::string_view line) {
  return line.starts_with("# kavri user dict") || line.starts_with("# pinyin-rev");
}

// A number field as parseUnsigned reads it; a field of digits alone, too short to overflow
// (nearly every one), without the check per digit.
uint64_t unsignedField(std::string_view s) {
  if (s.empty() || s.size() > 19) return parseUnsigned(s);
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return parseUnsigned(s);
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

// The same for a signed field: blanks, then a sign that needs digits right after it.
int64_t signedField(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  if (i == s.size() || s[i] < '0' || s[i] > '9') return 0;
  const uint64_t magnitude = unsignedField(s.substr(i));
  if (negative)
    return magnitude >= static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN
                                                             : -static_cast<int64_t>(magnitude);
  return magnitude > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(magnitude);
}

}  // namespace

// One pass over the line finds its tabs and checks its UTF-8, passing over eight bytes of
// ASCII without a tab at a time: the fields of tens of thousands of lines cost little more
// than reading them.
bool parseUserFileLine(std::string_view line, WordView& w) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.empty() || line[0] == '#') return false;
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  std::string_view cols[6];
  size_t count = 0;
  size_t start = 0;
  char32_t cp = 0;
  for (size_t i = 0; i < line.size();) {
    uint64_t eight = 0;
    if (i + 8 <= line.size()) {
      std::memcpy(&eight, line.data() + i, 8);
      const uint64_t tabs = eight ^ (kOnes * '\t');
      if ((eight & kHighBits) == 0 && ((tabs - kOnes) & ~tabs & kHighBits) == 0) {
        i += 8;
        continue;
      }
    }
    // Those eight bytes one by one, before the next eight are tried.
    for (const size_t stop = std::min(line.size(), i + 8); i < stop;) {
      const auto c = static_cast<unsigned char>(line[i]);
      if (c == '\t') {
        if (count < std::size(cols)) cols[count] = line.substr(start, i - start);
        ++count;
        start = ++i;
      } else if (c < 0x80) {
        ++i;
      } else if (i + 2 < line.size() && ((c >= 0xE1 && c <= 0xEC) || c >= 0xEE) && c <= 0xEF &&
                 (static_cast<unsigned char>(line[i + 1]) & 0xC0) == 0x80 &&
                 (static_cast<unsigned char>(line[i + 2]) & 0xC0) == 0x80) {
        i += 3;  // most characters of a word: three bytes that can be neither overlong nor a
                 // surrogate
      } else {
        const size_t len = decodeUtf8(line, i, cp);
        if (len == 0) return false;
        i += len;
      }
    }
  }
  if (count < std::size(cols)) cols[count] = line.substr(start);
  ++count;
  if (count < 3 || cols[0].empty()) return false;
  w.word = cols[0];
  w.pinyin = cols[1];
  w.freq = static_cast<uint32_t>(std::min<uint64_t>(unsignedField(cols[2]), UINT32_MAX));
  w.lastUsed = 0;
  w.type = kTypeLearned;
  w.cat = 0;
  if (count >= 5) {
    w.lastUsed = signedField(cols[3]);
    w.type = static_cast<uint8_t>(unsignedField(cols[4]) % 256);
  }
  if (count >= 6)
    w.cat = static_cast<uint8_t>(unsignedField(cols[5]) % 256);
  else if (count == 5 && w.type == kTypeName)
    w.cat = 2;  // a name written before categories existed: unclassified
  return true;
}

namespace {

// The first eight letters of a key or of initials packed into an integer, a zero byte
// for each one missing: letters only, so integers order as the texts' beginnings do.
uint64_t packedPrefix(std::string_view letters) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i)
    v = (v << 8) | (i < letters.size() ? static_cast<uint8_t>(letters[i]) : 0u);
  return v;
}

// The value of a "# pinyin-rev: N" line (0 when it has none).
int revisionOf(std::string_view line) {
  size_t colon = line.find(':');
  return colon == std::string_view::npos ? 0
                                         : std::atoi(std::string(line.substr(colon + 1)).c_str());
}

// The rows already read, found by their reading's hash in one open-addressed block: a file
// of tens of thousands of lines costs no node per line.
class RowsByReading {
 public:
  explicit RowsByReading(size_t most) {
    size_t size = 16;
    while (size < 2 * most) size *= 2;
    slots_.assign(size, Slot{0, kFree});
  }
  // The row of items holding e's word and pinyin, or, when there is none, kFree after
  // noting row as the one that will.
  template <class At>
  uint32_t findOrAdd(const At& at, const Entry& e, uint64_t hash, uint32_t row) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.row == kFree) {
        s = Slot{hash, row};
        return kFree;
      }
      const Entry& q = at(s.row);
      if (s.hash == hash && q.word == e.word && q.pinyin == e.pinyin) return s.row;
    }
  }
  static constexpr uint32_t kFree = UINT32_MAX;

 private:
  struct Slot {
    uint64_t hash;
    uint32_t row;
  };
  std::vector<Slot> slots_;
};

// Reads a user file whole. Failed means it exists but was not read to its end (locked by
// another program, an I/O error, no regular file): its words are unknown, not absent.
FileRead readUserFile(const std::string& path, std::vector<Dictionary::Item>& items,
                      std::vector<std::string>& kept, const FileReader& read,
                      FileStamp* stamp = nullptr, int* revision = nullptr) {
  std::error_code ec;
  auto type = std::filesystem::symlink_status(pathFromUtf8(path), ec).type();
  if (type == std::filesystem::file_type::not_found) return FileRead::Missing;
  FileStamp before = statFile(path);
  std::string bytes;
  if (!read(path, bytes)) return FileRead::Failed;
  if (stamp) {
    *stamp = before;
    stamp->hash = contentHash(bytes);
  }
  // Only a byte-order mark calls for decoding: any other file is parsed as it lies, each
  // line checked once, and lines that are no UTF-8 kept as they are.
  std::string text;
  if (!bytes.starts_with("\xEF\xBB\xBF") && !bytes.starts_with("\xFF\xFE") &&
      !bytes.starts_with("\xFE\xFF"))
    text = std::move(bytes);
  else if (!decodeTextFile(bytes, text))
    text = std::move(bytes);
  if (!parseUserText(text, items, kept, revision)) {
    items.clear();
    kept.clear();
    return FileRead::Unparsable;
  }
  return FileRead::Complete;
}

std::string fileNameOf(const std::string& path) {
  std::u8string s = pathFromUtf8(path).filename().u8string();
  return std::string(s.begin(), s.end());
}

void appendDecimal(std::string& out, long long v) {
  out += std::to_string(v);
}

void appendEntryLine(std::string& out, const Entry& e) {
  out += e.word;
  out += '\t';
  out += e.pinyin;
  out += '\t';
  appendDecimal(out, e.freq);
  out += '\t';
  appendDecimal(out, e.lastUsed);
  out += '\t';
  appendDecimal(out, e.type);
  out += '\t';
  appendDecimal(out, e.cat);
  out += '\n';
}

}  // namespace

std::string keepUserFileAside(const std::string& path) {
  constexpr int kTries = 100;
  std::error_code ec;
  for (int i = 1; i <= kTries; ++i) {
    std::string aside = path + ".unreadable";
    if (i > 1) aside.append("-").append(std::to_string(i));
    if (std::filesystem::symlink_status(pathFromUtf8(aside), ec).type() !=
        std::filesystem::file_type::not_found)
      continue;
    std::filesystem::rename(pathFromUtf8(path), pathFromUtf8(aside), ec);
    return ec ? std::string() : aside;
  }
  return {};
}

// Records one change of the list in userJournal, when there is one, and marks the changes
// of the list it makes on its way as recorded.
class JournaledChange {
 public:
  JournaledChange(Dictionary& d, std::function<void(Dictionary&)> redo) : d_(d) {
    if (d_.userJournal) d_.userJournal->changes.push_back(std::move(redo));
    ++d_.journaledDepth_;
  }
  ~JournaledChange() { --d_.journaledDepth_; }
  JournaledChange(const JournaledChange&) = delete;
  JournaledChange& operator=(const JournaledChange&) = delete;

 private:
  Dictionary& d_;
};

void Dictionary::noteUserChange(UserLetters touched) {
  userStamps_.renew(touched);
  if (userJournal && journaledDepth_ == 0) userJournal->broken = true;
}

namespace {

bool sameRow(const Dictionary::Item& a, const Dictionary::Item& b) {
  const Entry& x = a.entry;
  const Entry& y = b.entry;
  return a.key == b.key && x.word == y.word && x.pinyin == y.pinyin && x.freq == y.freq &&
         x.lastUsed == y.lastUsed && x.type == y.type && x.cat == y.cat;
}

bool sameRows(const std::vector<Dictionary::Item>& a, size_t aFrom, size_t aTo,
              const std::vector<Dictionary::Item>& b, size_t bFrom, size_t bTo) {
  return aTo - aFrom == bTo - bFrom &&
         std::equal(a.begin() + static_cast<ptrdiff_t>(aFrom),
                    a.begin() + static_cast<ptrdiff_t>(aTo),
                    b.begin() + static_cast<ptrdiff_t>(bFrom), sameRow);
}

// The initials under which two sorted lists differ. Sorted by key, the rows of one initial
// letter lie together, and those of any other initial before 'a' and after 'z'.
UserLetters differingInitials(const std::vector<Dictionary::Item>& a,
                              const std::vector<Dictionary::Item>& b) {
  if (!std::is_sorted(a.begin(), a.end(), itemLess) ||
      !std::is_sorted(b.begin(), b.end(), itemLess))
    return kEveryInitial;
  UserLetters out = 0;
  auto at = [](const std::vector<Dictionary::Item>& items, char c) {
    return firstWithKey(items, std::string_view(&c, 1));
  };
  for (char c = 'a'; c <= 'z'; ++c)
    if (!sameRows(a, at(a, c), at(a, static_cast<char>(c + 1)), b, at(b, c),
                  at(b, static_cast<char>(c + 1))))
      out |= initialOfKey(std::string_view(&c, 1));
  if (!sameRows(a, 0, at(a, 'a'), b, 0, at(b, 'a')) ||
      !sameRows(a, at(a, '{'), a.size(), b, at(b, '{'), b.size()))
    out |= kOtherInitial;
  return out;
}

}  // namespace

bool fitsUserList(const Entry& e) {
  return e.pinyin.size() <= kMaxUserPinyinBytes && utf8Chars(e.word) <= kMaxUserWordChars;
}

// Lines with the same word and pinyin are merged into the first of them. A file most of
// whose entry lines do not parse (and that kavri did not write) is in another shape (tabs turned
// into blanks, another encoding) and would lose its words if taken as it reads.
bool parseUserText(std::string_view text, std::vector<Dictionary::Item>& items,
                   std::vector<std::string>& kept, int* revision) {
  // A file that kavri wrote is a word list whatever its other lines: they are kept lines
  // of an earlier save, and a save must read back as it was written.
  const bool ours = text.starts_with(kHeader.substr(0, kHeader.size() - 1));
  if (revision) *revision = 0;
  const size_t base = items.size();
  size_t most = 1;
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
    ++most;
  // Room beyond the file's lines: the first words learned after a start must not move every
  // row to a larger block, on the typing thread.
  items.reserve(base + most + most / 8 + 16);
  RowsByReading firstOf(most);
  auto rowRead = [&items, base](size_t i) -> const Entry& { return items[base + i].entry; };
  bool entrySeen = false;  // the revision line counts only among the comments before any entry
  size_t lines = 0, parsed = 0;
  WordView w;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (isCommentOrBlank(line)) {
      if (line.empty() || line[0] != '#') continue;
      if (!isOwnComment(line)) {
        kept.emplace_back(line);
      } else if (revision && !entrySeen && line.starts_with("# pinyin-rev")) {
        *revision = revisionOf(line);
        revision = nullptr;
      }
      continue;
    }
    entrySeen = true;
    ++lines;
    std::string key;
    if (parseUserFileLine(line, w)) key = Dictionary::keyOf(w.pinyin, kFoldAll);
    if (key.empty()) {
      kept.emplace_back(line);
      continue;
    }
    ++parsed;
    Entry e = w.toEntry();
    if (!fitsUserList(e)) {  // an entry, but none that typing should ever have to pass over
      kept.emplace_back(line);
      continue;
    }
    const uint32_t row = static_cast<uint32_t>(items.size() - base);
    const uint32_t first = firstOf.findOrAdd(rowRead, e, readingHash(e), row);
    if (first != RowsByReading::kFree) {
      Entry& q = items[base + first].entry;
      q.freq = saturatingAdd(q.freq, e.freq);
      q.lastUsed = std::max(q.lastUsed, e.lastUsed);
      continue;
    }
    items.push_back(Dictionary::Item{std::move(key), std::move(e)});
  }
  return ours || parsed * 2 >= lines;
}

std::string userFileTextOf(const std::vector<Entry>& entries, const std::vector<Entry>& more,
                           const std::vector<std::string>& kept) {
  std::string out;
  out.reserve(64 + (entries.size() + more.size()) * 48);
  out += kHeader;
  out += kRevisionLine;
  for (const Entry& e : entries) appendEntryLine(out, e);
  for (const Entry& e : more) appendEntryLine(out, e);
  for (const std::string& line : kept) {
    out += line;
    out += '\n';
  }
  return out;
}

bool combineCopies(Entry& q, const Entry& r) {
  const Entry before = q;
  q.freq = std::max(q.freq, r.freq);
  q.lastUsed = std::max(q.lastUsed, r.lastUsed);
  if (r.type == kTypeName) {
    q.type = kTypeName;
    q.cat = r.cat;
  }
  return q.freq != before.freq || q.lastUsed != before.lastUsed || q.type != before.type ||
         q.cat != before.cat;
}

void addKeptLines(std::vector<std::string>& into, const std::vector<std::string>& from) {
  if (from.empty()) return;
  std::unordered_set<std::string_view> have(into.begin(), into.end());
  std::vector<std::string> fresh;
  for (const std::string& line : from)
    if (have.insert(line).second) fresh.push_back(line);
  into.insert(into.end(), fresh.begin(), fresh.end());
}

uint64_t wordHash(std::string_view word) {
  return contentHash(word);
}

uint64_t readingHash(const Entry& e) {
  uint64_t h = contentHash(e.word);
  h ^= 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h ^ (contentHash(e.pinyin) * 1099511628211ull);
}

bool Dictionary::loadUser(const std::string& path, const FileIo& io) {
  const std::vector<Item> before = std::exchange(userItems, {});
  userKeptLines.clear();
  userFileStamp = FileStamp{};
  userFileRevision = 0;
  FileRead result =
      readUserFile(path, userItems, userKeptLines, io.read, &userFileStamp, &userFileRevision);
  if (result == FileRead::Unparsable) {
    // Its words are not lost by starting empty, as long as nothing is saved over it.
    std::string aside = keepUserFileAside(path);
    if (aside.empty()) {
      diagReport(io.diag, fileNameOf(path) +
                              ": most lines are not entries; left as it is and not saved over");
      result = FileRead::Failed;
    } else {
      diagReport(io.diag, fileNameOf(path) + ": most lines are not entries; kept as " +
                              fileNameOf(aside) + ", starting with an empty list");
      result = FileRead::Missing;
    }
  }
  if (result == FileRead::Failed) userItems.clear();
  if (result != FileRead::Complete) userFileRevision = 0;
  userFileUnread = result == FileRead::Failed;
  userFileKnown = result == FileRead::Complete && !userItems.empty();
  sortUserRows();
  reindexUser();
  noteUserChange(differingInitials(before, userItems));
  return !userFileUnread;
}

bool Dictionary::saveUser(const std::string& path, const FileWriteOps& ops) const {
  return writeFileSafely(path, userFileText(), ops);
}

std::string Dictionary::userFileText() const {
  std::vector<Entry> entries;
  entries.reserve(userItems.size());
  for (const Item& item : userItems) entries.push_back(item.entry);
  return userFileTextOf(entries, {}, userKeptLines);
}

void Dictionary::sortUser() {
  sortUserRows();
  noteUserChange(kEveryInitial);
}

// A list saved by kavri comes back in order and costs one pass. Otherwise the rows are
// ordered by their keys' first eight letters packed into an integer, which settles nearly
// every comparison, and moved once into place; rows of equal key and freq keep their order.
void Dictionary::sortUserRows() {
  if (std::is_sorted(userItems.begin(), userItems.end(), itemLess)) return;
  struct Keyed {
    uint64_t prefix;
    uint32_t row;
  };
  std::vector<Keyed> order(userItems.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = Keyed{packedPrefix(userItems[i].key), static_cast<uint32_t>(i)};
  // A zero byte sorts as the end of a key (keys hold letters only), so equal prefixes leave
  // the decision to the whole keys.
  std::sort(order.begin(), order.end(), [this](const Keyed& a, const Keyed& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const Item& x = userItems[a.row];
    const Item& y = userItems[b.row];
    if (itemLess(x, y)) return true;
    if (itemLess(y, x)) return false;
    return a.row < b.row;
  });
  std::vector<Item> sorted;
  sorted.reserve(userItems.capacity());  // the room the list had for words to come
  for (const Keyed& k : order) sorted.push_back(std::move(userItems[k.row]));
  userItems = std::move(sorted);
}

void Dictionary::learn(const Entry& entry, int64_t now) {
  if (!fitsUserList(entry)) return;
  JournaledChange change(*this, [entry, now](Dictionary& d) { d.learn(entry, now); });
  if (Item* item = findUser(entry.word, entry.pinyin)) {
    Entry before = item->entry;
    item->entry.freq = saturatingAdd(item->entry.freq, 1);
    item->entry.lastUsed = now;
    if (item->entry.type == kTypeLearned && entry.type == kTypeName) item->entry.type = kTypeName;
    userItemChanged(*item, before);
    return;
  }
  Entry e;
  e.word = entry.word;
  e.pinyin = entry.pinyin;
  e.freq = 1;
  e.type = entry.type == kTypeName ? kTypeName : kTypeLearned;
  e.lastUsed = now;
  e.cat = entry.cat;
  addUserItem(Item{keyOf(entry.pinyin, kFoldAll), std::move(e)});
}

void Dictionary::upsert(const std::string& word, const std::string& pinyin, uint32_t freqDelta,
                        uint8_t type, uint8_t cat) {
  Entry probe;
  probe.word = word;
  probe.pinyin = pinyin;
  if (!fitsUserList(probe)) return;
  JournaledChange change(*this,
                         [=](Dictionary& d) { d.upsert(word, pinyin, freqDelta, type, cat); });
  if (Item* item = findUser(word, pinyin)) {
    Entry before = item->entry;
    item->entry.freq = saturatingAdd(item->entry.freq, freqDelta);
    if (type == kTypeName) {
      item->entry.type = kTypeName;
      item->entry.cat = cat;
    }
    userItemChanged(*item, before);
    return;
  }
  Entry e;
  e.word = word;
  e.pinyin = pinyin;
  e.freq = freqDelta;
  e.type = type;
  e.lastUsed = 0;
  e.cat = cat;
  addUserItem(Item{keyOf(pinyin, kFoldAll), std::move(e)});
}

void Dictionary::upsertBatch(const std::vector<Entry>& entries) {
  std::unordered_map<std::string, size_t> existing;  // word TAB pinyin -> index in userItems
  existing.reserve(userItems.size() + entries.size());
  for (size_t k = 0; k < userItems.size(); ++k) {
    const Entry& e = userItems[k].entry;
    existing.emplace(e.word + '\t' + e.pinyin, k);
  }
  UserLetters touched = 0;
  const Item* data = userItems.data();
  for (const Entry& r : entries) {
    if (!fitsUserList(r)) continue;
    auto [it, isNew] = existing.emplace(r.word + '\t' + r.pinyin, userItems.size());
    if (isNew) {
      Entry e = r;
      e.lastUsed = 0;
      userItems.push_back(Item{keyOf(r.pinyin, kFoldAll), std::move(e)});
    } else {
      Entry& e = userItems[it->second].entry;
      e.freq = saturatingAdd(e.freq, r.freq);
      if (r.type == kTypeName) {
        e.type = kTypeName;
        e.cat = r.cat;
      }
    }
    touched |= initialOfKey(userItems[it->second].key);
  }
  if (touched == 0 && userItems.data() == data) return;
  sortUserRows();
  reindexUser();
  noteUserChange(touched);
}

void Dictionary::replaceUserItems(std::vector<Item> items) {
  if (!std::is_sorted(items.begin(), items.end(), itemLess))
    std::sort(items.begin(), items.end(), itemLess);
  const UserLetters touched = differingInitials(userItems, items);
  userItems = std::move(items);
  reindexUser();
  noteUserChange(touched);
}

void Dictionary::takeMergedUserList(Dictionary& merged, UserLetters touched) {
  std::swap(userItems, merged.userItems);
  std::swap(initialIndex, merged.initialIndex);
  std::swap(learnedWords, merged.learnedWords);
  noteUserChange(touched);
  merged.noteUserChange(kEveryInitial);
}

// Every item with this word and pinyin has the key of that pinyin: the search stays within
// the items of that key.
Dictionary::Item* Dictionary::findUser(const std::string& word, const std::string& pinyin) {
  std::string key = keyOf(pinyin, kFoldAll);
  for (size_t i = firstWithKey(userItems, key); i < userItems.size() && userItems[i].key == key;
       ++i) {
    const Entry& e = userItems[i].entry;
    if (e.word == word && e.pinyin == pinyin) return &userItems[i];
  }
  return nullptr;
}

// A new item goes after every item that sorts before it or equal to it, in the list and in
// its initial-letter bucket alike, so both keep the order a rebuild would give them.
void Dictionary::addUserItem(Item item) {
  auto pos = std::upper_bound(userItems.begin(), userItems.end(), item, itemLess);
  pos = userItems.insert(pos, std::move(item));
  moveIndexedRow(SIZE_MAX, static_cast<size_t>(pos - userItems.begin()), nullptr);
  noteUserChange(initialOfKey(pos->key));
}

// The item's freq (and so its place) or its type changed from before: it moves to where it
// now sorts, and its row in the initial-letter index follows.
void Dictionary::userItemChanged(Item& item, const Entry& before) {
  const size_t from = static_cast<size_t>(&item - userItems.data());
  auto it = userItems.begin() + static_cast<ptrdiff_t>(from);
  auto pos = std::upper_bound(userItems.begin(), it, *it, itemLess);
  if (pos == it) {
    pos = std::upper_bound(it + 1, userItems.end(), *it, itemLess);
    std::rotate(it, it + 1, pos);
    --pos;
  } else {
    std::rotate(pos, it, it + 1);
  }
  moveIndexedRow(from, static_cast<size_t>(pos - userItems.begin()), &before);
  noteUserChange(initialOfKey(pos->key));
  // A learned word that became a name may still be learned under another reading.
  if (before.type == kTypeLearned && pos->entry.type != kTypeLearned &&
      std::none_of(userItems.begin(), userItems.end(), [&](const Item& x) {
        return x.entry.type == kTypeLearned && x.entry.word == before.word;
      }))
    learnedWords.erase(before.word);
}

int Dictionary::mergeUserFile(const std::string& path, bool* readComplete, const FileReader& read,
                              int* raised) {
  std::vector<Item> copy;
  std::vector<std::string> kept;
  FileRead result = readUserFile(path, copy, kept, read);
  if (readComplete) *readComplete = result == FileRead::Complete;
  if (raised) *raised = 0;
  if (result != FileRead::Complete) return 0;
  int stronger = 0;
  const int added = mergeUserItems(std::move(copy), &stronger);
  if (raised) *raised = stronger;
  addKeptLines(userKeptLines, kept);
  return added;
}

int Dictionary::mergeUserItems(std::vector<Item> found, int* raised, UserLetters* touched) {
  MergeIndex index;
  index.reserve(userItems.size() + found.size());
  for (size_t i = 0; i < userItems.size(); ++i) index.add(userItems[i].entry, i);
  int added = 0, stronger = 0;
  UserLetters letters = 0;
  // No reserve up front: a merge that adds nothing leaves the rows where they are.
  const Item* data = userItems.data();
  auto entryAt = [this](size_t i) -> const Entry& { return userItems[i].entry; };
  for (Item& r : found) {
    if (!fitsUserList(r.entry)) continue;
    size_t at = index.find(r.entry, entryAt);
    if (at == SIZE_MAX) {
      index.add(r.entry, userItems.size());
      letters |= initialOfKey(r.key);
      userItems.push_back(std::move(r));
      ++added;
    } else if (combineCopies(userItems[at].entry, r.entry)) {
      letters |= initialOfKey(userItems[at].key);
      ++stronger;
    }
  }
  if (raised) *raised = stronger;
  if (touched) *touched = letters;
  if (added + stronger > 0) {
    sortUserRows();
    reindexUser();
  }
  if (letters != 0 || userItems.data() != data) noteUserChange(letters);
  return added;
}

void Dictionary::adoptUserItems(std::vector<Item> found) {
  std::vector<Item> fresh;
  UserLetters letters = 0;
  for (Item& r : found) {
    if (!fitsUserList(r.entry)) continue;
    Item* q = findUser(r.entry.word, r.entry.pinyin);
    if (!q) {
      fresh.push_back(std::move(r));
      continue;
    }
    Entry before = q->entry;
    if (combineCopies(q->entry, r.entry)) userItemChanged(*q, before);
  }
  if (fresh.empty()) return;
  // One pass over the list whatever the number of new entries: the old ones sort before
  // equal new ones, as addUserItem would place them.
  std::stable_sort(fresh.begin(), fresh.end(), itemLess);
  for (const Item& r : fresh) letters |= initialOfKey(r.key);
  size_t old = userItems.size();
  userItems.insert(userItems.end(), std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
  std::inplace_merge(userItems.begin(), userItems.begin() + static_cast<ptrdiff_t>(old),
                     userItems.end(), itemLess);
  reindexUser();  // the merge moved rows throughout
  noteUserChange(letters);
}

int Dictionary::normalizeLearnedOrig() {
  int changed = 0;
  UserLetters touched = 0;
  for (Item& item : userItems) {
    Entry& e = item.entry;
    if (e.type != kTypeLearned || e.pinyin.empty() || e.pinyin.find(' ') != std::string::npos)
      continue;
    Segmentations segs = segmentForInput(e.pinyin, 1);
    if (segs.empty() || segs.front().size() != utf8Chars(e.word)) continue;
    std::string joined;
    for (const std::string& syl : segs.front()) {
      if (!joined.empty()) joined += ' ';
      joined += syl;
    }
    if (joined == e.pinyin) continue;
    touched |= initialOfKey(item.key);
    e.pinyin = std::move(joined);
    item.key = keyOf(e.pinyin, kFoldAll);
    touched |= initialOfKey(item.key);
    ++changed;
  }
  if (changed > 0) {
    sortUserRows();
    reindexUser();
    noteUserChange(touched);
  }
  return changed;
}

bool Dictionary::removeLearned(const std::string& word) {
  if (word.empty()) return false;
  JournaledChange change(*this, [word](Dictionary& d) { d.removeLearned(word); });
  return removeUserRows([&](const Entry& e) { return e.type == kTypeLearned && e.word == word; }) >
         0;
}

size_t Dictionary::removeLearnedBatch(const std::vector<std::string>& words) {
  if (words.empty()) return 0;
  JournaledChange change(*this, [words](Dictionary& d) { d.removeLearnedBatch(words); });
  std::unordered_set<std::string> set(words.begin(), words.end());
  return removeUserRows(
      [&](const Entry& e) { return e.type == kTypeLearned && set.count(e.word) > 0; });
}

size_t Dictionary::clearLearned() {
  JournaledChange change(*this, [](Dictionary& d) { d.clearLearned(); });
  return removeUserRows([](const Entry& e) { return e.type == kTypeLearned; });
}

void Dictionary::listLearned(std::vector<Entry>& out) const {
  out.clear();
  for (const Item& item : userItems)
    if (item.entry.type == kTypeLearned) out.push_back(item.entry);
}

size_t Dictionary::removeUserRows(const std::function<bool(const Entry&)>& doomed) {
  UserLetters touched = 0;
  const size_t erased = std::erase_if(userItems, [&](const Item& item) {
    if (!doomed(item.entry)) return false;
    touched |= initialOfKey(item.key);
    return true;
  });
  if (erased == 0) return 0;
  reindexUser();
  noteUserChange(touched);
  return erased;
}

void Dictionary::rebuildInitialIndex() {
  reindexUser();
  noteUserChange(kEveryInitial);
}

namespace {

// Initials of up to eight letters, five bits a letter (a zero for each one missing, so that
// a shorter text orders first), above the row's place in the list: one integer orders a row
// by its initials, then by the list's order.
constexpr size_t kPackedInitials = 8;
constexpr int kRowBits = 24;

// How many initials indexInitials keeps of e (0: none), and, up to kPackedInitials of them,
// those initials packed above where the row goes, without making their text.
size_t packedInitialsOf(const Entry& e, uint64_t& packed) {
  if (e.type != kTypeName && e.type != kTypeLearned) return 0;
  const std::string& p = e.pinyin;
  uint64_t v = 0;
  size_t count = 0;
  for (size_t start = 0, i = 0; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != ' ') continue;
    if (i == start || p[start] < 'a' || p[start] > 'z') return 0;
    if (count < kPackedInitials) v = (v << 5) | static_cast<uint64_t>(p[start] - 'a' + 1);
    ++count;
    start = i + 1;
  }
  if (count < 2) return 0;
  for (size_t k = count; k < kPackedInitials; ++k) v <<= 5;
  packed = v << kRowBits;
  return count;
}

// The rows come in the list's order, so a stable sort by the initials alone (the bits above
// the row) orders them fully: a radix sort, a byte of the initials a pass, which costs a
// fraction of comparisons for tens of thousands of rows.
void sortByInitials(std::vector<uint64_t>& packed) {
  std::vector<uint64_t> moved(packed.size());
  for (int shift = kRowBits; shift < 64; shift += 8) {
    std::array<size_t, 257> start{};
    for (uint64_t v : packed) ++start[((v >> shift) & 0xff) + 1];
    if (std::find(start.begin(), start.end(), packed.size()) != start.end()) continue;
    for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    for (uint64_t v : packed) moved[start[(v >> shift) & 0xff]++] = v;
    packed.swap(moved);
  }
}

std::string unpackInitials(uint64_t packed) {
  std::string initials;
  for (size_t i = kPackedInitials; i-- > 0;)
    if (uint64_t letter = (packed >> (kRowBits + 5 * i)) & 31; letter != 0)
      initials += static_cast<char>('a' + letter - 1);
  return initials;
}

}  // namespace

// The rows are ordered by their initials first, so that each bucket is made once at its size
// and the map is filled in order, without a search per row. Initials beyond eight letters
// (learned sentences, few) go to their buckets one by one, which keeps the list's order too.
void Dictionary::reindexUser() {
  initialIndex.clear();
  learnedWords.clear();
  const bool rowsFit = userItems.size() < (size_t{1} << kRowBits);
  std::vector<uint64_t> packed;
  packed.reserve(userItems.size());
  std::vector<std::pair<std::string, uint32_t>> longer;
  for (size_t i = 0; i < userItems.size(); ++i) {
    const Entry& e = userItems[i].entry;
    if (e.type == kTypeLearned) learnedWords.insert(e.word);
    uint64_t initials = 0;
    const size_t count = packedInitialsOf(e, initials);
    if (count == 0) continue;
    if (rowsFit && count <= kPackedInitials)
      packed.push_back(initials | i);
    else
      longer.emplace_back(indexInitials(e), static_cast<uint32_t>(i));
  }
  sortByInitials(packed);
  constexpr uint64_t kRowMask = (uint64_t{1} << kRowBits) - 1;
  for (size_t i = 0; i < packed.size();) {
    size_t end = i + 1;
    while (end < packed.size() && (packed[end] >> kRowBits) == (packed[i] >> kRowBits)) ++end;
    auto bucket = initialIndex.emplace_hint(initialIndex.end(), unpackInitials(packed[i]),
                                            std::vector<uint32_t>{});
    bucket->second.reserve(end - i);
    for (; i < end; ++i) bucket->second.push_back(static_cast<uint32_t>(packed[i] & kRowMask));
  }
  for (const auto& [initials, row] : longer) initialIndex[initials].push_back(row);
}

std::string Dictionary::indexInitials(const Entry& e) {
  if (e.type != kTypeName && e.type != kTypeLearned) return {};
  std::string initials;
  size_t start = 0;
  for (size_t i = 0; i <= e.pinyin.size(); ++i) {
    if (i < e.pinyin.size() && e.pinyin[i] != ' ') continue;
    if (i == start || e.pinyin[start] < 'a' || e.pinyin[start] > 'z') return {};
    initials += e.pinyin[start];
    start = i + 1;
  }
  return initials.size() >= 2 ? initials : std::string();
}

void Dictionary::moveIndexedRow(size_t from, size_t to, const Entry* before) {
  if (before) {
    if (std::string initials = indexInitials(*before); !initials.empty()) {
      if (auto bucket = initialIndex.find(initials); bucket != initialIndex.end()) {
        std::vector<uint32_t>& rows = bucket->second;
        auto at = std::lower_bound(rows.begin(), rows.end(), static_cast<uint32_t>(from));
        if (at != rows.end() && *at == from) rows.erase(at);
        if (rows.empty()) initialIndex.erase(bucket);
      }
    }
  }
  // The rows in [lo, hi) moved by one; each bucket holds its rows in order, so only the run
  // of them inside that span is touched.
  size_t lo = to, hi = SIZE_MAX;
  uint32_t step = 1;
  if (from != SIZE_MAX && from < to) {
    lo = from + 1;
    hi = to + 1;
    step = UINT32_MAX;  // minus one, wrapping
  } else if (from != SIZE_MAX) {
    hi = from;
  }
  if (lo < hi) {
    for (auto& [initials, rows] : initialIndex) {
      if (rows.empty() || rows.back() < lo || rows.front() >= hi) continue;
      auto r = rows.front() >= lo
                   ? rows.begin()
                   : std::lower_bound(rows.begin(), rows.end(), static_cast<uint32_t>(lo));
      auto stop = rows.back() < hi ? rows.end()
                                   : std::lower_bound(r, rows.end(), static_cast<uint32_t>(hi));
      for (; r != stop; ++r) *r += step;
    }
  }
  const Entry& e = userItems[to].entry;
  if (e.type == kTypeLearned) learnedWords.insert(e.word);
  std::string initials = indexInitials(e);
  if (initials.empty()) return;
  std::vector<uint32_t>& rows = initialIndex[initials];
  const auto row = static_cast<uint32_t>(to);
  rows.insert(std::lower_bound(rows.begin(), rows.end(), row), row);
}

}  // namespace kavri
