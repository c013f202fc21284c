// Checks the shipped language data in data/: that every file parses in its format,
// that dict_sys.txt is already in the loader's order, and that readings people rely
// on (银行 yin hang, 的 de before di, surname 单 shan, 十 hs...) are present.
// The files are parsed here directly so the test does not depend on the core.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"

namespace {

const std::string kDataDir = KAVRI_DATA_DIR;

using Row = std::vector<std::string>;

std::vector<std::string> splitOn(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Every non-empty, non-comment line of a data file, split at tabs.
std::vector<Row> readRows(const std::string& name) {
  std::ifstream in(kDataDir + "/" + name, std::ios::binary);
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    rows.push_back(splitOn(line, '\t'));
  }
  return rows;
}

bool isLetters(const std::string& s, const std::string& alphabet) {
  return !s.empty() && s.find_first_not_of(alphabet) == std::string::npos;
}

bool isDigits(const std::string& s) {
  return isLetters(s, "0123456789");
}

// The key the dictionary stores: zh/ch/sh folded to z/c/s, then ang/eng/ing to an/en/in.
std::string foldSyllable(std::string s) {
  if (s.size() < 2) return s;
  for (const auto& [full, flat] : {std::pair{"zh", "z"}, {"ch", "c"}, {"sh", "s"}}) {
    if (s.rfind(full, 0) == 0) {
      s = flat + s.substr(2);
      break;
    }
  }
  if (s.size() > 2) {
    for (const auto& [full, flat] : {std::pair{"ang", "an"}, {"eng", "en"}, {"ing", "in"}}) {
      if (s.compare(s.size() - 3, 3, full) == 0) {
        s = s.substr(0, s.size() - 3) + flat;
        break;
      }
    }
  }
  return s;
}

std::string keyOf(const std::string& pinyin) {
  std::string key;
  for (const auto& syl : splitOn(pinyin, ' ')) key += foldSyllable(syl);
  return key;
}

struct DictData {
  std::vector<Row> rows;
  std::map<std::pair<std::string, std::string>, uint64_t> freq;  // (word, pinyin) -> freq
  std::map<std::string, std::string> topReading;                 // word -> most frequent pinyin
};

const DictData& dict() {
  static const DictData data = [] {
    DictData d;
    d.rows = readRows("dict_sys.txt");
    std::map<std::string, uint64_t> best;
    for (const auto& r : d.rows) {
      if (r.size() < 3 || !isDigits(r[2])) continue;
      const uint64_t f = std::stoull(r[2]);
      d.freq[{r[0], r[1]}] = f;
      if (!best.count(r[0]) || f > best[r[0]]) {
        best[r[0]] = f;
        d.topReading[r[0]] = r[1];
      }
    }
    return d;
  }();
  return data;
}

std::map<std::string, Row> byFirstField(const std::string& file) {
  std::map<std::string, Row> out;
  for (auto& r : readRows(file)) out[r[0]] = r;
  return out;
}

TEST(Data, SyllablesAreLowerCaseLettersAndCoverTheDictionary) {
  std::set<std::string> syllables;
  for (const auto& r : readRows("syllables.txt")) {
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(isLetters(r[0], "abcdefghijklmnopqrstuvwxyz")) << r[0];
    syllables.insert(r[0]);
  }
  for (const char* s : {"a", "zhuang", "lv", "nve", "er", "ng", "xiong"}) {
    EXPECT_TRUE(syllables.count(s)) << s;
  }
  for (const auto& r : dict().rows) {
    ASSERT_GE(r.size(), 2u);
    for (const auto& syl : splitOn(r[1], ' ')) {
      ASSERT_TRUE(syllables.count(syl)) << r[0] << " " << r[1];
    }
  }
}

TEST(Data, DictionaryLinesParseAndAreInLoaderOrder) {
  const auto& rows = dict().rows;
  ASSERT_FALSE(rows.empty());
  std::string prevKey;
  uint64_t prevFreq = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    ASSERT_EQ(r.size(), 3u) << "line " << i + 1;
    ASSERT_FALSE(r[0].empty()) << "line " << i + 1;
    ASSERT_TRUE(isDigits(r[2])) << "line " << i + 1;
    ASSERT_LT(std::stoull(r[2]), 4294967296ull) << "line " << i + 1;
    const std::string key = keyOf(r[1]);
    const uint64_t f = std::stoull(r[2]);
    ASSERT_FALSE(key.empty()) << "line " << i + 1;
    if (i > 0) {
      ASSERT_LE(prevKey, key) << "line " << i + 1 << " " << r[0];
      if (prevKey == key) {
        ASSERT_GE(prevFreq, f) << "line " << i + 1 << " " << r[0];
      }
    }
    prevKey = key;
    prevFreq = f;
  }
}

TEST(Data, WordsHaveTheirContextReading) {
  const std::pair<const char*, const char*> kCases[] = {
      {"银行", "yin hang"},    {"行走", "xing zou"},  {"长大", "zhang da"},
      {"重庆", "chong qing"},  {"音乐", "yin yue"},   {"的确", "di que"},
      {"暖和", "nuan huo"},    {"中国", "zhong guo"}, {"一丘之貉", "yi qiu zhi he"},
      {"长城", "chang cheng"},
  };
  for (const auto& [word, pinyin] : kCases) {
    auto it = dict().topReading.find(word);
    ASSERT_NE(it, dict().topReading.end()) << word;
    EXPECT_EQ(it->second, pinyin) << word;
  }
}

TEST(Data, CharacterReadingsAreRankedByUse) {
  // (character, frequent reading, rarer reading)
  const char* kCases[][3] = {
      {"的", "de", "di"},
      {"了", "le", "liao"},
      {"和", "he", "huo"},
      {"行", "xing", "heng"},
  };
  for (const auto& c : kCases) {
    const auto& freq = dict().freq;
    auto hi = freq.find({c[0], c[1]});
    auto lo = freq.find({c[0], c[2]});
    ASSERT_NE(hi, freq.end()) << c[0] << c[1];
    ASSERT_NE(lo, freq.end()) << c[0] << c[2];
    EXPECT_GT(hi->second, lo->second) << c[0];
  }
  // A character outside the common sets never outranks a common one.
  EXPECT_GT(dict().freq.at({"是", "shi"}), 1000u);
}

TEST(Data, CharacterFileHasReadingsAndSurnameReadings) {
  const auto chars = byFirstField("char_pinyin.txt");
  const std::pair<const char*, const char*> kSurnames[] = {
      {"单", "shan"}, {"曾", "zeng"}, {"解", "xie"},  {"仇", "qiu"},
      {"区", "ou"},   {"查", "zha"},  {"朴", "piao"},
  };
  for (const auto& [ch, surname] : kSurnames) {
    auto it = chars.find(ch);
    ASSERT_NE(it, chars.end()) << ch;
    ASSERT_EQ(it->second.size(), 3u) << ch;
    EXPECT_EQ(splitOn(it->second[2], ',')[0], surname) << ch;
    EXPECT_NE(it->second[1].find(surname), std::string::npos) << ch;
  }
  for (const auto& [ch, row] : chars) {
    ASSERT_GE(row.size(), 2u) << ch;
    EXPECT_TRUE(isLetters(row[1], "abcdefghijklmnopqrstuvwxyz,")) << ch;
  }
  EXPECT_EQ(splitOn(chars.at("行")[1], ',')[0], "xing");
}

TEST(Data, PositionAndPairFilesParse) {
  const auto pos = readRows("char_pinyin_pos.txt");
  ASSERT_FALSE(pos.empty());
  for (const auto& r : pos) {
    ASSERT_EQ(r.size(), 4u);
    EXPECT_TRUE(r[1] == "0" || r[1] == "1" || r[1] == "2") << r[0];
    EXPECT_TRUE(isDigits(r[3])) << r[0];
  }
  const auto pairs = readRows("char_pinyin_pair.txt");
  ASSERT_FALSE(pairs.empty());
  std::map<std::string, uint64_t> pairCount;
  for (const auto& r : pairs) {
    ASSERT_EQ(r.size(), 5u);
    EXPECT_TRUE(r[1] == "L" || r[1] == "R") << r[0];
    EXPECT_TRUE(isDigits(r[4])) << r[0];
    pairCount[r[0] + r[1] + r[2] + r[3]] = std::stoull(r[4]);
  }
  // 行 after 银 is read hang; 长 before 大 is read zhang.
  EXPECT_GT(pairCount["行L银hang"], pairCount["行L银xing"]);
  EXPECT_GT(pairCount["长R大zhang"], pairCount["长R大chang"]);
  // Pairs across a word boundary (的|文件) come from running text; the seam bonus needs them.
  EXPECT_GT(pairCount["文L的wen"], 0u);
}

// word_pairs.txt holds no word pairs or triples any more (the word model, lm.bin, scores every
// seam): rows whose second field is pinyin give a reading's own probability in twentieths of
// log10, split between the readings of a word by their use (的 de far likelier than 的 di). Rows
// of <s> and a character, or a character and </s>, give its signed lift at a clause's start or
// end (时 ends clauses, 是 rarely does); rows of <s> before a character and a character before
// </s> give a clause's last character's lift after its first (当 ... 时).
TEST(Data, WordPairsHoldReadingsAndClauseLifts) {
  auto rows = readRows("word_pairs.txt");
  std::map<std::pair<std::string, std::string>, int> weight;
  std::map<std::pair<std::string, std::string>, int> negLogProb;
  std::map<std::pair<std::string, std::string>, int> bound;
  std::map<std::pair<std::string, std::string>, int> frame;
  size_t triples = 0;
  std::erase_if(rows, [&](const std::vector<std::string>& r) {
    if (r.size() == 3 && r[0].starts_with("<s>") && r[0] != "<s>" && r[1].ends_with("</s>") &&
        r[1] != "</s>") {
      std::string first = r[0].substr(3);
      std::string last = r[1].substr(0, r[1].size() - 4);
      int t = std::stoi(r[2]);
      EXPECT_TRUE(t != 0 && t >= -127 && t <= 127) << r[0] << " " << r[1];
      EXPECT_EQ(kavri::utf8Chars(first), 1u) << r[0];
      EXPECT_EQ(kavri::utf8Chars(last), 1u) << r[1];
      frame[{first, last}] = t;
      return true;
    }
    if (r.size() == 4) {  // a triple: the word model (lm.bin) gives these now
      ++triples;
      return true;
    }
    if (r.size() != 3 || (r[0] != "<s>" && r[1] != "</s>")) return false;
    int t = std::stoi(r[2]);
    EXPECT_TRUE(t != 0 && t >= -127 && t <= 127) << r[0] << " " << r[1];
    EXPECT_EQ(kavri::utf8Chars(r[0] == "<s>" ? r[1] : r[0]), 1u) << r[0] << " " << r[1];
    bound[{r[0], r[1]}] = t;
    return true;
  });
  ASSERT_GT(bound.size(), 1000u);
  EXPECT_EQ(triples, 0u);
  using Pair = std::pair<std::string, std::string>;
  EXPECT_GT(bound[Pair("时", "</s>")], bound[Pair("是", "</s>")]);
  EXPECT_GT(bound[Pair("吗", "</s>")], 0);
  EXPECT_GT(bound[Pair("<s>", "并")], bound[Pair("<s>", "病")]);
  ASSERT_GT(frame.size(), 100u);
  EXPECT_GT(frame[Pair("当", "时")], 5);
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 3u);
    ASSERT_TRUE(isDigits(r[2])) << r[0] << " " << r[1];
    int t = std::stoi(r[2]);
    EXPECT_TRUE(t >= 1 && t <= 255) << r[0] << " " << r[1];
    bool reading = r[1][0] >= 'a' && r[1][0] <= 'z';
    (reading ? negLogProb : weight)[{r[0], r[1]}] = t;
  }
  EXPECT_EQ(weight.size(), 0u);  // word pairs: the word model (lm.bin) gives these now
  ASSERT_GT(negLogProb.size(), 50000u);
  for (size_t i = 0; i < rows.size(); i += 997) {
    EXPECT_TRUE(dict().topReading.count(rows[i][0])) << rows[i][0];
    if (!negLogProb.count({rows[i][0], rows[i][1]})) {
      EXPECT_TRUE(dict().topReading.count(rows[i][1])) << rows[i][1];
    }
  }
  EXPECT_LT(negLogProb[Pair("的", "de")] + 40, negLogProb[Pair("的", "di")]);
  EXPECT_LT(negLogProb[Pair("的", "de")], negLogProb[Pair("它", "ta")]);
  EXPECT_LT(negLogProb[Pair("终端", "zhong duan")], negLogProb[Pair("终端机", "zhong duan ji")]);
}

// The segmentation costs each syllable by its share of all frequencies, and a half-typed
// last piece costs a fixed amount: a few huge word frequencies or a frequent interjection
// reading would make whole syllables lose to such pieces or to splits like xia ng.
TEST(Data, FrequenciesKeepSyllableCostsSound) {
  uint64_t maxWord = 0;
  for (const auto& r : dict().rows) {
    if (r.size() < 3 || r[1].find(' ') == std::string::npos) continue;
    maxWord = std::max<uint64_t>(maxWord, std::stoull(r[2]));
  }
  EXPECT_LE(maxWord, 100000000u);
  EXPECT_GT(dict().freq.at({"的", "de"}), maxWord);
  for (const char* interjection : {"n", "ng"}) {
    EXPECT_LT(dict().freq.at({"嗯", interjection}) * 1000, dict().freq.at({"嗯", "en"}))
        << interjection;
  }
}

// A long name must not outweigh the common word it starts with, or typing the word
// lists its long completions first (and a word read as two syllables that also spell
// one, xi an ~ xian, must stay in the dictionary).
TEST(Data, CommonWordsOutweighTheirLongCompletions) {
  const std::pair<const char*, const char*> kCases[] = {
      {"西安", "西安电子科技大学"},
      {"上海", "上海浦东发展银行"},
      {"中国", "中国人民解放军"},
  };
  for (const auto& [word, longer] : kCases) {
    ASSERT_TRUE(dict().topReading.count(word)) << word;
    ASSERT_TRUE(dict().topReading.count(longer)) << longer;
    EXPECT_GT(dict().freq.at({word, dict().topReading.at(word)}),
              dict().freq.at({longer, dict().topReading.at(longer)}))
        << word;
  }
}

// Typed without an apostrophe, yuan means 远/元, not the rare 预案 (yu an): the decoder
// would prefer the two-syllable word, so such rare words are left out; 西安 is common
// enough to stay.
TEST(Data, RareWordsWhoseLettersSpellFewerSyllablesAreLeftOut) {
  for (const char* word : {"预案", "提案", "起岸", "奇案"}) {
    EXPECT_FALSE(dict().topReading.count(word)) << word;
  }
  EXPECT_EQ(dict().topReading.count("西安"), 1u);
  EXPECT_EQ(dict().topReading.count("方案"), 1u);  // fang an ~ fan gan: no fewer syllables
}

TEST(Data, ProperNamesHaveFixedReadings) {
  const auto proper = byFirstField("proper_pinyin.txt");
  const std::pair<const char*, const char*> kCases[] = {
      {"六安", "lu an"},
      {"番禺", "pan yu"},
      {"洪洞", "hong tong"},
      {"厦门", "xia men"},
  };
  for (const auto& [name, pinyin] : kCases) {
    auto it = proper.find(name);
    ASSERT_NE(it, proper.end()) << name;
    EXPECT_EQ(it->second.at(1), pinyin) << name;
  }
}

TEST(Data, StrokesAreFiveClassMainlandOrders) {
  const auto strokes = byFirstField("strokes.txt");
  const std::pair<const char*, const char*> kCases[] = {
      {"十", "hs"},  {"王", "hhsh"}, {"我", "phshzpn"}, {"字", "nnzzsh"},
      {"小", "spn"}, {"心", "nznn"}, {"女", "zph"},
  };
  for (const auto& [ch, order] : kCases) {
    auto it = strokes.find(ch);
    ASSERT_NE(it, strokes.end()) << ch;
    EXPECT_EQ(it->second.at(1), order) << ch;
  }
  for (const auto& [ch, row] : strokes) {
    ASSERT_EQ(row.size(), 2u) << ch;
    EXPECT_TRUE(isLetters(row[1], "hspnz")) << ch;
  }
}

TEST(Data, RadicalInitialsFollowTheEverydayNames) {
  const auto radicals = byFirstField("radicals.txt");
  const std::pair<const char*, char> kCases[] = {
      {"理", 'w'}, {"玩", 'w'}, {"肝", 'y'}, {"期", 'y'}, {"草", 'c'}, {"江", 's'},
      {"打", 's'}, {"你", 'r'}, {"说", 'y'}, {"钱", 'j'}, {"红", 's'}, {"情", 'x'},
      {"这", 'z'}, {"家", 'b'}, {"病", 'b'}, {"都", 'e'},
  };
  for (const auto& [ch, letter] : kCases) {
    auto it = radicals.find(ch);
    ASSERT_NE(it, radicals.end()) << ch;
    ASSERT_EQ(it->second.size(), 3u) << ch;
    EXPECT_EQ(it->second[2].substr(0, 1), std::string(1, letter)) << ch;
  }
}

TEST(Data, SymbolsParseAndCarryNaturalNames) {
  std::map<std::string, std::set<std::string>> names;  // symbol -> names
  for (const auto& r : readRows("symbols.txt")) {
    ASSERT_EQ(r.size(), 5u) << r[0];
    ASSERT_TRUE(isLetters(r[0], "abcdefghijklmnopqrstuvwxyz")) << r[0];
    ASSERT_TRUE(isLetters(r[1], "abcdefghijklmnopqrstuvwxyz")) << r[1];
    ASSERT_FALSE(r[2].empty());
    ASSERT_FALSE(r[3].empty());
    ASSERT_TRUE(isDigits(r[4])) << r[2];
    // Weights stay below the 450-point gaps between the match classes.
    ASSERT_LT(std::stoi(r[4]), 450) << r[2];
    names[r[2]].insert(r[3]);
  }
  const std::pair<const char*, const char*> kCases[] = {
      {"✓", "对勾"},   {"✗", "叉号"},   {"℃", "摄氏度"},    {"㎡", "平方米"},
      {"①", "圈一"},   {"⑳", "圈二十"}, {"α", "阿尔法"},    {"→", "右箭头"},
      {"≠", "不等于"}, {"¥", "人民币"}, {"《》", "书名号"},
  };
  for (const auto& [symbol, name] : kCases) {
    EXPECT_TRUE(names[symbol].count(name)) << symbol << " " << name;
  }
}

}  // namespace
