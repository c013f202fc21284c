// Reading and writing settings.ini: one "key=value" a line.
#include "core/settings.h"

#include <array>
#include <string_view>
#include <utility>

namespace kavri {

namespace {

// Any other text, the empty one included, counts as false. This differs from readFlag, which
// leaves its target alone on a value it does not know.
bool settingTrue(std::string_view value) {
  return value == "1" || value == "true";
}

// N must equal the number of entries written: a larger N compiles, but the spare entries get an
// empty name, which an empty value in the file would then match.
template <typename E, size_t N>
using Names = std::array<std::pair<std::string_view, E>, N>;

constexpr Names<CandLayoutKind, 2> kLayouts{{
    {"horizontal", CandLayoutKind::horizontal},
    {"vertical", CandLayoutKind::vertical},
}};
constexpr Names<CandFontSize, 3> kFontSizes{{
    {"small", CandFontSize::small},
    {"normal", CandFontSize::normal},
    {"large", CandFontSize::large},
}};
constexpr Names<ColorTheme, 3> kThemes{{
    {"system", ColorTheme::system},
    {"light", ColorTheme::light},
    {"dark", ColorTheme::dark},
}};
constexpr Names<ShiftKeyChoice, 4> kShiftKeys{{
    {"both", ShiftKeyChoice::both},
    {"left", ShiftKeyChoice::left},
    {"right", ShiftKeyChoice::right},
    {"off", ShiftKeyChoice::off},
}};

constexpr Names<PinyinScheme, 7> kSchemes{{
    {"quanpin", PinyinScheme::quanpin},
    {"ms", PinyinScheme::ms},
    {"xiaohe", PinyinScheme::xiaohe},
    {"ziranma", PinyinScheme::ziranma},
    {"sogou", PinyinScheme::sogou},
    {"abc", PinyinScheme::abc},
    {"pyjj", PinyinScheme::pyjj},
}};
constexpr Names<OutputScript, 4> kScripts{{
    {"simplified", OutputScript::simplified},
    {"traditional", OutputScript::traditional},
    {"tw", OutputScript::tw},
    {"hk", OutputScript::hk},
}};

// The match is exact, so case and blanks count. With no match, out keeps what it held, which is
// why parse puts the default there first.
template <typename E, size_t N>
void readName(const Names<E, N>& names, std::string_view value, E& out) {
  for (const auto& [name, e] : names)
    if (name == value) out = e;
}

// A value that has no entry is written under the table's first name, so the line always holds a
// name readName accepts.
template <typename E, size_t N>
std::string_view nameOf(const Names<E, N>& names, E e) {
  for (const auto& [name, each] : names)
    if (each == e) return name;
  return names[0].first;
}

// Takes exactly one digit within the limits; "10" fails on its length and out stays as it was. The
// test works only while kMaxPageSize is at most 9.
void readPageSize(std::string_view value, int& out) {
  if (value.size() == 1 && value[0] >= '0' + kMinPageSize && value[0] <= '0' + kMaxPageSize)
    out = value[0] - '0';
}

void readFlag(std::string_view value, bool& out) {
  if (value == "0") out = false;
  if (value == "1") out = true;
}

// One bit per key, gathered in namedKeys by parse and tested by text(). A file naming layout and
// theme gives 2 | 8 = 10. A new key needs the next free power of two.
enum SettingKey : unsigned {
  kKeyPageSize = 1,
  kKeyLayout = 2,
  kKeyFontSize = 4,
  kKeyTheme = 8,
  kKeyShiftKey = 16,
  kKeyChinesePunct = 32,
  kKeyScheme = 64,
  kKeyScript = 128,
  kKeyTypo = 256,
  kKeyPredict = 512,
};

// A default value is left out unless the file read had named the key, so a line that spelled out
// the default survives a save.
void writeFlag(std::string& out, std::string_view key, bool value, bool def, bool named) {
  if (value == def && !named) return;
  out.append(key).append(value ? "=1\n" : "=0\n");
}

template <typename E, size_t N>
void writeName(std::string& out, std::string_view key, const Names<E, N>& names, E e, E def,
               bool named) {
  if (e == def && !named) return;
  out.append(key).append("=").append(nameOf(names, e)).append("\n");
}

}  // namespace

// Each line is cut at its first '='; the key loses its trailing blanks and CRs, the value
// one trailing CR. The fuzzy switches keep their old reading (only "1" and "true" are on).
void Settings::parse(std::string_view text) {
  // Each key below goes back to its default before its value is read, so the last line for a key
  // decides even when unreadable: layout=vertical followed by layout=foo ends at the default
  // layout.
  const Settings defaults;
  // These two describe only the text now being read. The settings themselves are not reset here:
  // one whose key is absent keeps the value it had.
  keptLines.clear();
  namedKeys = 0;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Dropping the newline along with the line makes the loop advance on blank lines too; a last
    // line without a newline takes all that is left.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t eq = line.find('=');
    // A line without '=' is not kept, so the next save drops it. "# a=b" does have one and is kept
    // as the unknown key "# a".
    if (eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t' || key.back() == '\r'))
      key.remove_suffix(1);
    const std::string_view value = line.substr(eq + 1);
    if (key == "flat_rising") {
      flatRising = settingTrue(value);
    } else if (key == "nasal") {
      nasal = settingTrue(value);
    } else if (key == "page_size") {
      // The bit is set even when the value turns out unreadable; text() then writes the default in
      // its place.
      namedKeys |= kKeyPageSize;
      pageSize = defaults.pageSize;
      readPageSize(value, pageSize);
    } else if (key == "layout") {
      namedKeys |= kKeyLayout;
      layout = defaults.layout;
      readName(kLayouts, value, layout);
    } else if (key == "font_size") {
      namedKeys |= kKeyFontSize;
      fontSize = defaults.fontSize;
      readName(kFontSizes, value, fontSize);
    } else if (key == "theme") {
      namedKeys |= kKeyTheme;
      theme = defaults.theme;
      readName(kThemes, value, theme);
    } else if (key == "shift_key") {
      namedKeys |= kKeyShiftKey;
      shiftKey = defaults.shiftKey;
      readName(kShiftKeys, value, shiftKey);
    } else if (key == "chinese_punct") {
      namedKeys |= kKeyChinesePunct;
      chinesePunct = defaults.chinesePunct;
      readFlag(value, chinesePunct);
    } else if (key == "scheme") {
      namedKeys |= kKeyScheme;
      scheme = defaults.scheme;
      readName(kSchemes, value, scheme);
    } else if (key == "script") {
      namedKeys |= kKeyScript;
      script = defaults.script;
      readName(kScripts, value, script);
    } else if (key == "typo") {
      namedKeys |= kKeyTypo;
      typo = defaults.typo;
      readFlag(value, typo);
    } else if (key == "predict") {
      namedKeys |= kKeyPredict;
      predict = defaults.predict;
      readFlag(value, predict);
    } else if (!key.empty()) {
      // Without its CRs, or a file with CR CR LF endings would lose one at each save.
      while (line.back() == '\r') line.remove_suffix(1);
      // The line still holds its '=', so the loop above stops before emptying it. It is stored
      // without a line end, which text() adds back.
      keptLines.emplace_back(line);
    }
  }
}

// A failed read returns before parse, leaving the settings, the kept lines and namedKeys
// untouched.
bool Settings::load(const std::string& path, const FileReader& read) {
  std::string text;
  if (!readTextFile(path, text, read)) return false;
  parse(text);
  return true;
}

bool Settings::save(const std::string& path, const FileWriteOps& ops) const {
  return writeFileSafely(path, text(), ops);
}

// The counterpart of parse. The two fuzzy switches are written every time and so need no bit; with
// all else at its default, unnamed and no kept lines, they are the whole output.
std::string Settings::text() const {
  const Settings d;
  std::string out = "flat_rising=";
  out += flatRising ? '1' : '0';
  out += "\nnasal=";
  out += nasal ? '1' : '0';
  out += '\n';
  // A page size outside the limits is left out even if its key was named, since a single character
  // could not stand for it in a form readPageSize accepts.
  const bool pageValid = pageSize >= kMinPageSize && pageSize <= kMaxPageSize;
  if (pageValid && (pageSize != d.pageSize || (namedKeys & kKeyPageSize)))
    out.append("page_size=").append(1, static_cast<char>('0' + pageSize)).append("\n");
  writeName(out, "layout", kLayouts, layout, d.layout, namedKeys & kKeyLayout);
  writeName(out, "font_size", kFontSizes, fontSize, d.fontSize, namedKeys & kKeyFontSize);
  writeName(out, "theme", kThemes, theme, d.theme, namedKeys & kKeyTheme);
  writeName(out, "shift_key", kShiftKeys, shiftKey, d.shiftKey, namedKeys & kKeyShiftKey);
  writeFlag(out, "chinese_punct", chinesePunct, d.chinesePunct, namedKeys & kKeyChinesePunct);
  writeName(out, "scheme", kSchemes, scheme, d.scheme, namedKeys & kKeyScheme);
  writeName(out, "script", kScripts, script, d.script, namedKeys & kKeyScript);
  writeFlag(out, "typo", typo, d.typo, namedKeys & kKeyTypo);
  writeFlag(out, "predict", predict, d.predict, namedKeys & kKeyPredict);
  // Kept lines move to the end in the order they were read. None has a key parse knows, so they
  // cannot override the settings above.
  for (const std::string& line : keptLines) out.append(line).append("\n");
  return out;
}

}  // namespace kavri
