// The user's settings as read from and written to settings.ini: the two fuzzy switches the
// engine's lookups use, and what the front makes of the keys and the candidate window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/fs_replace.h"
#include "core/pinyin.h"

namespace kavri {

enum class CandLayoutKind { horizontal, vertical };
enum class CandFontSize { small, normal, large };
enum class ColorTheme { system, light, dark };
// Which Shift tap switches between Chinese and English; off: none does.
enum class ShiftKeyChoice { both, left, right, off };
// How letters spell syllables: full pinyin, or one of the double-pinyin schemes (two keys a
// syllable: the initial's key, then the final's).
enum class PinyinScheme { quanpin, ms, xiaohe, ziranma, sogou, abc, pyjj };
// The characters candidates are shown and typed in; the conversion itself stays Simplified.
enum class OutputScript { simplified, traditional, tw, hk };

inline constexpr int kMinPageSize = 5;
inline constexpr int kMaxPageSize = 9;

// Usable wherever FuzzyOptions is. A value the file spells in no known way leaves the
// default: a typo never turns a feature into something the user did not pick.
struct Settings : FuzzyOptions {
  int pageSize = kMaxPageSize;
  CandLayoutKind layout = CandLayoutKind::horizontal;
  CandFontSize fontSize = CandFontSize::normal;
  ColorTheme theme = ColorTheme::system;
  ShiftKeyChoice shiftKey = ShiftKeyChoice::both;
  bool chinesePunct = true;
  PinyinScheme scheme = PinyinScheme::quanpin;
  OutputScript script = OutputScript::simplified;
  bool typo = true;      // the commonest slips read as what was meant, behind the spelled reading
  bool predict = false;  // after a commit, the likeliest next words
  // Lines with keys this version does not know (a newer one wrote them), written back as
  // they were read so that going back and forth between versions loses nothing.
  std::vector<std::string> keptLines;
  // The keys the file named (bits of SettingKey): they are written back even at their
  // default, so that a line the user wrote stays. Not part of what the settings mean.
  unsigned namedKeys = 0;

  bool load(const std::string& path, const FileReader& read = readWholeFile);
  bool save(const std::string& path, const FileWriteOps& ops = defaultFileWriteOps()) const;
  // The contents of settings.ini: the two fuzzy lines always, each other key when it differs
  // from its default or the file named it (a file of defaults stays as it always was), then
  // the kept lines.
  std::string text() const;
  // Reads the text of a settings file over the defaults already held.
  void parse(std::string_view text);

  bool operator==(const Settings& o) const {
    return flatRising == o.flatRising && nasal == o.nasal && pageSize == o.pageSize &&
           layout == o.layout && fontSize == o.fontSize && theme == o.theme &&
           shiftKey == o.shiftKey && chinesePunct == o.chinesePunct && scheme == o.scheme &&
           script == o.script && typo == o.typo && predict == o.predict && keptLines == o.keptLines;
  }
};

}  // namespace kavri
