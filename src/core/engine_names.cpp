// Names import and maintenance: cleaning pasted lines down to a name, annotating names and
// storing them as user entries, and the edits the names window offers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/engine.h"
#include "core/text.h"

namespace kavri {

namespace {

// These are compared with the whole cleaned text, so a name that merely contains one, such as
// 某某公司, is kept.
constexpr std::string_view kHeaders[] = {"姓名",   "名字", "名称", "人名",     "公司",
                                         "公司名", "单位", "机构", "序号",     "number",
                                         "name",   "Name", "NAME", "fullname", "full_name"};
constexpr std::string_view kSeps[] = {",", "，", "\t", "；", ";", "、"};

constexpr std::string_view kFullWidthSpace = "\u3000";
constexpr std::string_view kBullet = "\u2022";
constexpr std::string_view kMiddleDot = "\u00B7";
constexpr std::string_view kIdeographicComma = "\u3001";
constexpr int kMaxDecorations = 8;
constexpr size_t kMaxChangeLines = 200;

// The pattern must not be empty: an empty one would match at every position without moving i
// forward.
std::string replaceAll(const std::string& s, std::string_view from, char to) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

// Removes one leading decoration (bullet, dash, numbering, full-width spaces); false when
// there was none.
bool stripDecoration(std::string& t) {
  // Full-width spaces are replaced throughout the text, not just at the front. None is left
  // afterwards, so the next pass goes on to the other decorations.
  if (t.find(kFullWidthSpace) != std::string::npos) {
    t = trimWs(replaceAll(t, kFullWidthSpace, ' '));
    return true;
  }
  size_t drop = 0;
  if (t[0] == '-' || t[0] == '*') {
    drop = 1;
  } else if (t.starts_with(kBullet)) {
    drop = kBullet.size();
  } else if (t.starts_with(kMiddleDot)) {
    drop = kMiddleDot.size();
  } else {
    // Digits count as numbering only with a mark behind them: "3. 张三" has one digit, drop becomes
    // 2 and the trim leaves 张三. Text made of digits alone, or digits directly followed by a name,
    // stays as it is.
    size_t digits = 0;
    while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
    if (digits == 0 || digits == t.size()) return false;
    char after = t[digits];
    if (after == ' ' || after == ')' || after == ',' || after == '.' || after == ':')
      drop = digits + 1;
    else if (t.compare(digits, kIdeographicComma.size(), kIdeographicComma) == 0)
      drop = digits + kIdeographicComma.size();
    else
      return false;
  }
  t = trimWs(t.substr(drop));
  return true;
}

// Decodes three-byte UTF-8 sequences and looks for a code point from U+4E00 to U+9FFF. For 张, the
// bytes E5 BC A0 give 0x5000 + 0xF00 + 0x20 = U+5F20, which is inside. Stepping by single bytes is
// harmless, because a continuation byte fails the lead-byte test.
bool hasCjkIdeograph(const std::string& t) {
  for (size_t i = 0; i + 2 < t.size(); ++i) {
    auto b0 = static_cast<unsigned char>(t[i]);
    auto b1 = static_cast<unsigned char>(t[i + 1]);
    auto b2 = static_cast<unsigned char>(t[i + 2]);
    if ((b0 & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) continue;
    unsigned cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    if (cp >= 0x4E00 && cp <= 0x9FFF) return true;
  }
  return false;
}

// Characters by lead byte alone, the count the imported frequency and the syllable check use.
int leadByteChars(const std::string& s) {
  int n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    auto b = static_cast<unsigned char>(s[i]);
    i += b < 0x80 ? 1 : (b >= 0xC0 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : 4;
  }
  return n;
}

// Shorter names start with a higher frequency: two characters or fewer give 8000, three give 8000
// / 1.45 = 5517, four give 4210. From fifteen characters on, the floor of 1200 applies.
uint32_t importedFreq(const std::string& name) {
  int n = std::max(leadByteChars(name), 2);
  double f = 8000.0 / ((n - 2) * 0.45 + 1.0);
  return static_cast<uint32_t>(std::max(f, 1200.0));
}

// Takes the zero-based index and shows it counted from one. Only the number goes through the fixed
// buffer; the name and the reason are appended as strings, so their length doesn't matter.
std::string failureLine(size_t index, const std::string& name, const std::string& reason) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "第 %d 行「", static_cast<int>(index + 1));
  return buf + name + "」：" + (reason.empty() ? std::string("无法注音") : reason);
}

// Adds a name to the user items, or turns the entry with the same word and pinyin (a learned
// word) into it, as Dictionary::upsert does; the caller sorts and re-indexes afterwards.
void storeName(Dictionary& dict_, std::unordered_map<std::string, size_t>& existing,
               const std::string& name, const std::string& pinyin, uint32_t freq, uint8_t cat) {
  // The size before the push is the index the new item will get, so the map stays right as long as
  // userItems is only appended to.
  auto [it, isNew] = existing.emplace(name + '\t' + pinyin, dict_.userItems.size());
  if (!isNew) {
    Entry& e = dict_.userItems[it->second].entry;
    // The sum stops at UINT32_MAX instead of wrapping round to a small frequency.
    e.freq = e.freq > UINT32_MAX - freq ? UINT32_MAX : e.freq + freq;
    e.type = kTypeName;
    e.cat = cat;
    return;
  }
  Entry e;
  e.word = name;
  e.pinyin = pinyin;
  e.freq = freq;
  e.type = kTypeName;
  e.cat = cat;
  dict_.userItems.push_back(Dictionary::Item{Dictionary::keyOf(pinyin, kFoldAll), std::move(e)});
}

}  // namespace

// Returns the name, or an empty string for a line to ignore: a blank, a comment, a column title or
// text without a Chinese character. Decorations come off before the cut at a separator, because 、
// and the comma serve as both: "1、张三" cut first would leave just "1".
std::string cleanNameLine(const std::string& line) {
  std::string t = trimWs(line);
  for (int pass = 0; pass < kMaxDecorations; ++pass) {
    if (t.empty()) return {};
    if (t[0] == '#' || t.starts_with("//")) return {};
    if (!stripDecoration(t)) break;
  }
  if (t.empty()) return {};

  size_t cut = std::string::npos;
  // npos is the largest size_t, so the minimum is the earliest separator found, and npos remains
  // when there is none.
  for (std::string_view sep : kSeps) cut = std::min(cut, t.find(sep));
  if (cut != std::string::npos) t = trimWs(t.substr(0, cut));

  // The size check keeps a lone quote from being taken as both the opening and the closing one.
  while (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
    t = trimWs(t.substr(1, t.size() - 2));
  if (t.empty()) return {};

  for (std::string_view header : kHeaders)
    if (t == header) return {};
  return hasCjkIdeograph(t) ? t : std::string();
}

// Counts each usable line in total and then as done, as skipped when the word is already a name,
// or as a failure with a message. Ignored lines are not counted at all.
Engine::ImportResult Engine::importNames(const std::vector<std::string>& lines, int cat) {
  awaitLateTables();
  ImportResult result;
  std::vector<Entry> names;
  dict_.listNames(names, -1);
  std::unordered_set<std::string> known;
  for (const Entry& e : names) known.insert(e.word);
  // Same effect as one upsert per name, but the user items are sorted and the index rebuilt
  // once at the end: per name, that work made a list of a few thousand names take seconds.
  std::unordered_map<std::string, size_t> existing;
  for (size_t k = 0; k < dict_.userItems.size(); ++k) {
    const Entry& e = dict_.userItems[k].entry;
    existing.emplace(e.word + '\t' + e.pinyin, k);
  }
  bool added = false;

  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name = cleanNameLine(lines[i]);
    if (name.empty()) continue;
    ++result.total;
    if (known.count(name)) {
      ++result.skipped;
      continue;
    }
    std::string reason;
    std::string pinyin = dict_.nameToPinyin(name, cat == 0, &reason);
    if (pinyin.empty()) {
      result.messages.push_back(failureLine(i, name, reason));
      continue;
    }
    storeName(dict_, existing, name, pinyin, importedFreq(name), static_cast<uint8_t>(cat));
    // Added only on success: a repeat later in the same list is skipped, while a name that can't
    // be annotated is reported for each of its lines.
    known.insert(name);
    added = true;
    ++result.done;
  }
  // Sorting moves the items and makes the indices in existing stale, so it has to wait until the
  // last name is stored.
  if (added) {
    dict_.sortUser();
    dict_.rebuildInitialIndex();
  }
  return result;
}

Engine::ImportResult Engine::importNamesFromText(const std::string& text, int cat) {
  return importNames(split(text, '\n'), cat);
}

Engine::ImportResult Engine::reannotateNames(bool asPerson, bool keepOtherReading) {
  awaitLateTables();
  ImportResult result;
  std::vector<Entry> names;
  dict_.listNames(names, -1);
  result.total = static_cast<int>(names.size());
  // Set all at once at the end: one sort for the whole list instead of one per name. A
  // later entry of the same word overrides an earlier one, as setting them in turn would.
  std::unordered_map<std::string, std::string> readings;
  for (const Entry& e : names) {
    // Category 0 is read as a person and category 2 as the caller asks; other categories are not
    // read as persons.
    bool isPerson = e.cat == 2 ? asPerson : e.cat == 0;
    std::string p = dict_.nameToPinyin(e.word, isPerson, nullptr);
    if (p.empty()) {
      ++result.skipped;
      continue;
    }
    if (p == e.pinyin) continue;
    // An entry whose stored pinyin is what the opposite reading gives is left alone, and counts
    // neither as done nor as skipped.
    if (keepOtherReading) {
      std::string q = dict_.nameToPinyin(e.word, !isPerson, nullptr);
      if (!q.empty() && q == e.pinyin) continue;
    }
    ++result.done;
    if (result.messages.size() < kMaxChangeLines)
      result.messages.push_back(e.word + "  " + e.pinyin + " -> " + p);
    // The move comes last because the message above still needs p.
    readings[e.word] = std::move(p);
  }
  dict_.setNamePinyins(readings);
  return result;
}

// Normalises the typed pinyin to lower-case syllables with single spaces, then requires one
// syllable per character. For 西安, "Xi'an" becomes "xi an", two syllables for two characters, and
// passes; "xian" counts as one and is refused.
bool Engine::setNamePinyin(const std::string& name, const std::string& pinyinText,
                           std::string* err) {
  if (err) err->clear();
  std::string normal;
  std::string piece;
  auto flush = [&] {
    // Skipping empty pieces makes a run of separators count as one.
    if (piece.empty()) return;
    if (!normal.empty()) normal += ' ';
    normal += lowerAscii(piece);
    piece.clear();
  };
  for (char c : pinyinText) {
    if (c == ' ' || c == '\t' || c == ',' || c == '\'')
      flush();
    else
      piece += c;
  }
  flush();
  if (normal.empty()) {
    if (err) *err = "拼音为空";
    return false;
  }
  int syllables = static_cast<int>(std::count(normal.begin(), normal.end(), ' ')) + 1;
  int chars = leadByteChars(name);
  if (syllables != chars) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "音节数 %d 与字数 %d 不一致", syllables, chars);
    if (err) *err = buf;
    return false;
  }
  if (!dict_.setNamePinyin(name, normal)) {
    if (err) *err = "名单里找不到该条目";
    return false;
  }
  return true;
}

// Giving the same name as old and new passes the duplicate check, so the entry just gets its
// pinyin worked out again.
bool Engine::renameName(const std::string& oldName, const std::string& newName, bool asPerson,
                        std::string* err) {
  if (err) err->clear();
  if (newName.empty()) {
    if (err) *err = "名称不能为空";
    return false;
  }
  std::vector<Entry> names;
  dict_.listNames(names, -1);
  const Entry* old = nullptr;
  for (const Entry& e : names) {
    if (newName != oldName && e.word == newName) {
      if (err) *err = "已存在同名条目「" + newName + "」";
      return false;
    }
    if (e.word == oldName) old = &e;
  }
  // An entry that wasn't found also takes asPerson; the missing name is reported further down,
  // when the dictionary refuses the rename.
  bool isPerson = !old || old->cat == 2 ? asPerson : old->cat == 0;
  awaitLateTables();
  std::string p = dict_.nameToPinyin(newName, isPerson, err);
  if (p.empty()) return false;
  if (!dict_.renameName(oldName, newName, p)) {
    if (err) *err = "名单里找不到「" + oldName + "」";
    return false;
  }
  return true;
}

}  // namespace kavri
