// Names import and maintenance: cleaning pasted lines down to a name, annotating names and
// storing them as user entries, and the edits the names window offers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/dict_reading.h"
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

std::string replaceAll(std::string_view s, std::string_view from, char to) {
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

bool isWs(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimView(std::string_view s) {
  while (!s.empty() && isWs(s.front())) s.remove_prefix(1);
  while (!s.empty() && isWs(s.back())) s.remove_suffix(1);
  return s;
}

// Removes one leading decoration (bullet, dash, numbering, full-width spaces); false when
// there was none.
bool stripDecoration(std::string& t) {
  if (t.find(kFullWidthSpace) != std::string::npos) {
    t = trimView(replaceAll(t, kFullWidthSpace, ' '));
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
  t = trimView(std::string_view(t).substr(drop));
  return true;
}

// The code point of the character at i, and its length in len; 0 for a byte that does not
// start a complete sequence.
char32_t codePointAt(std::string_view t, size_t i, size_t& len) {
  auto b0 = static_cast<unsigned char>(t[i]);
  len = static_cast<size_t>(utf8Len(b0));
  if (i + len > t.size()) {
    len = 1;
    return 0;
  }
  if (len == 1) return b0;
  char32_t cp = b0 & (0x7Fu >> len);
  for (size_t k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(t[i + k]);
    if ((b & 0xC0) != 0x80) {
      len = 1;
      return 0;
    }
    cp = (cp << 6) | (b & 0x3Fu);
  }
  return cp;
}

// Han ideographs: the unified block, extension A, the compatibility block and the planes of
// the later extensions (a name of rare characters is a name that may fail, not a non-name).
bool isIdeograph(char32_t cp) {
  return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

bool hasCjkIdeograph(std::string_view t) {
  for (size_t i = 0, len = 1; i < t.size(); i += len)
    if (isIdeograph(codePointAt(t, i, len))) return true;
  return false;
}

// Further columns separated by blanks (a telephone number, a mail address, an English
// name): the name ends before the first blank-separated piece without an ideograph, so that
// a name written with a blank between its characters keeps them all.
std::string_view cutBlankColumns(std::string_view t) {
  for (size_t at = t.find(' '); at != std::string_view::npos; at = t.find(' ', at + 1)) {
    std::string_view next = t.substr(at + 1);
    next = next.substr(0, next.find(' '));
    if (!next.empty() && !hasCjkIdeograph(next)) return trimView(t.substr(0, at));
  }
  return t;
}

struct BracketPair {
  std::string_view open;
  std::string_view close;
};
constexpr BracketPair kBrackets[] = {{"（", "）"}, {"(", ")"},   {"【", "】"},
                                     {"[", "]"},   {"〔", "〕"}, {"［", "］"}};

// A note in brackets at the end of the name ("张三（经理）"), dropped like numbering in front:
// the text before the bracket that opens it, or the text inside when the note is all there
// is. False when t does not end in a closing bracket that something opens.
bool stripBracketNote(std::string_view& t) {
  for (const BracketPair& b : kBrackets) {
    if (!t.ends_with(b.close)) continue;
    int depth = 0;
    for (size_t i = t.size(); i-- > 0;) {
      if (t.substr(i).starts_with(b.close)) {
        ++depth;
      } else if (t.substr(i).starts_with(b.open) && --depth == 0) {
        t = i == 0 ? trimView(t.substr(b.open.size(), t.size() - b.open.size() - b.close.size()))
                   : trimView(t.substr(0, i));
        return true;
      }
    }
    return false;
  }
  return false;
}

bool stripQuotes(std::string_view& t) {
  if (t.size() < 2 || (t.front() != '"' && t.front() != '\'') || t.back() != t.front())
    return false;
  t = trimView(t.substr(1, t.size() - 2));
  return true;
}

// A name cut short for a message: a line far too long to be a name is not repeated whole.
std::string shownName(const std::string& name) {
  constexpr size_t kShownChars = 16;
  if (utf8Chars(name) <= kMaxNameChars) return name;
  return firstChars(name, kShownChars) + "…";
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

std::string failureLine(size_t index, const std::string& name, const std::string& reason) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "第 %d 行「", static_cast<int>(index + 1));
  return buf + shownName(name) + "」：" + (reason.empty() ? std::string("无法注音") : reason);
}

}  // namespace

std::string cleanNameLine(const std::string& line) {
  // A line break inside the line ends it: what follows is another line, not this name.
  std::string t(trimView(std::string_view(line).substr(0, line.find_first_of("\r\n"))));
  for (int pass = 0; pass < kMaxDecorations; ++pass) {
    if (t.empty()) return {};
    if (t[0] == '#' || t.starts_with("//")) return {};
    if (!stripDecoration(t)) break;
  }
  if (t.empty()) return {};

  std::string_view v = t;
  size_t cut = std::string_view::npos;
  for (std::string_view sep : kSeps) cut = std::min(cut, v.find(sep));
  if (cut != std::string_view::npos) v = trimView(v.substr(0, cut));
  while (stripQuotes(v) || stripBracketNote(v)) {
  }
  v = cutBlankColumns(v);
  while (stripQuotes(v) || stripBracketNote(v)) {
  }
  if (v.empty()) return {};

  for (std::string_view header : kHeaders)
    if (v == header) return {};
  return hasCjkIdeograph(v) ? std::string(v) : std::string();
}

Engine::ImportResult Engine::importNames(const std::vector<std::string>& lines, int cat) {
  awaitLateTables();
  ImportResult result;
  std::vector<Entry> names;
  dict_.listNames(names, -1);
  std::unordered_set<std::string> known;
  for (const Entry& e : names) known.insert(e.word);
  // Stored all at once at the end: one sort and one index rebuild for the whole list, where
  // one per name made a list of a few thousand names take seconds.
  std::vector<Entry> fresh;

  for (size_t i = 0; i < lines.size(); ++i) {
    if (trimView(lines[i]).empty()) continue;
    ++result.total;
    std::string name = cleanNameLine(lines[i]);
    if (name.empty()) {
      ++result.notNames;
      continue;
    }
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
    known.insert(name);
    fresh.push_back(Entry{name, std::move(pinyin), importedFreq(name), kTypeName, 0,
                          static_cast<uint8_t>(cat)});
    ++result.done;
  }
  dict_.upsertBatch(fresh);
  userListChanged(!fresh.empty());
  return result;
}

std::vector<std::string> splitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

Engine::ImportResult Engine::importNamesFromText(const std::string& text, int cat) {
  return importNames(splitTextLines(text), cat);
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
    bool isPerson = e.cat == 2 ? asPerson : e.cat == 0;
    std::string p = dict_.nameToPinyin(e.word, isPerson, nullptr);
    if (p.empty()) {
      ++result.skipped;
      continue;
    }
    if (p == e.pinyin) continue;
    if (keepOtherReading) {
      std::string q = dict_.nameToPinyin(e.word, !isPerson, nullptr);
      if (!q.empty() && q == e.pinyin) continue;
    }
    ++result.done;
    if (result.messages.size() < kMaxChangeLines)
      result.messages.push_back(e.word + "  " + e.pinyin + " -> " + p);
    readings[e.word] = std::move(p);
  }
  userListChanged(dict_.setNamePinyins(readings) > 0);
  return result;
}

bool Engine::setNamePinyin(const std::string& name, const std::string& pinyinText,
                           std::string* err) {
  if (err) err->clear();
  std::string normal;
  std::string piece;
  auto flush = [&] {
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
  userListChanged(true);
  return true;
}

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
  bool isPerson = !old || old->cat == 2 ? asPerson : old->cat == 0;
  awaitLateTables();
  std::string p = dict_.nameToPinyin(newName, isPerson, err);
  if (p.empty()) return false;
  if (!dict_.renameName(oldName, newName, p)) {
    if (err) *err = "名单里找不到「" + oldName + "」";
    return false;
  }
  userListChanged(true);
  return true;
}

size_t Engine::removeNames(const std::vector<std::string>& words) {
  const size_t removed = dict_.removeNames(words);
  userListChanged(removed > 0);
  return removed;
}

int Engine::removeNamesByCat(int cat) {
  const int removed = dict_.removeNamesByCat(cat);
  userListChanged(removed > 0);
  return removed;
}

void Engine::replaceUserItems(std::vector<Dictionary::Item> items) {
  dict_.replaceUserItems(std::move(items));
  userListChanged(true);
}

void Engine::userListChanged(bool changed) {
  if (changed && !raw_.empty()) refresh();
}

}  // namespace kavri
