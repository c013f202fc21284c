// The system tables' image: what is mapped answers as the text does, and an image that is
// stale or damaged is refused in favour of the text.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "core/dict.h"
#include "core/fs_map.h"
#include "core/table_image.h"
#include "core_test_util.h"

namespace kavri {
namespace {

// Words in no particular order, keys shared and not, a row with a date and a type (its rest
// kept aside), a character and a word that folds (lv -> lü).
constexpr const char* kWords =
    "中国\tzhong guo\t900\n"
    "你\tni\t800\n"
    "泥\tni\t300\n"
    "# a comment\n"
    "绿\tlv\t200\n"
    "你好\tni hao\t700\t1700000000\t3\n"
    "中\tzhong\t950\n"
    "拟好\tni hao\t50\n"
    "只有两列\tzhi\n"
    "长城\tchang cheng\t600\n";

// Everything the lookups read from the system list, as one comparable text.
std::string dump(const Dictionary& d) {
  const SystemWords& w = d.systemItems;
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    WordView v = w.at(i);
    out += std::string(w.keyAt(i)) + "|" + std::string(v.word) + "|" + std::string(v.pinyin) + "|" +
           std::to_string(v.freq) + "|" + std::to_string(v.type) + "|" + std::to_string(v.cat) +
           "|" + std::to_string(w.lastUsedAt(i)) + "|" + std::to_string(v.lastUsed) + "\n";
  }
  out += "short:";
  for (uint32_t r : w.shortRows()) out += " " + std::to_string(r);
  out += "\nbounds:";
  for (const char* key : {"", "n", "ni", "nihao", "nj", "zhong", "zz", "lü", "chang"})
    out += " " + std::to_string(w.lowerBound(key));
  out += "\nsyllables:";
  for (const char* s : {"ni", "hao", "zhong", "guo", "lv", "lü", "chang", "xx"})
    out += " " + std::to_string(d.sylCost(s));
  out += "\ninitials:";
  for (char c : {'n', 'z', 'l'}) {
    auto it = d.initialChars.find(c);
    if (it != d.initialChars.end())
      for (const Entry& e : it->second) out += " " + e.word;
  }
  out += "\n";
  return out;
}

struct Loaded {
  Dictionary dict;
  bool ok = false;
};

void loadFrom(const test::TempDir& dir, Loaded& out) {
  out.ok = out.dict.loadSystemWords(dir.file("dict_sys.txt"));
}

std::string packedImage(const test::TempDir& dir) {
  std::string why;
  std::string image = Dictionary::packSystemImage(dir.str(), why);
  EXPECT_FALSE(image.empty()) << why;
  return image;
}

TEST(TableImage, MappedListAnswersLikeTheTextAndChangesLikeIt) {
  test::TempDir dir;
  dir.write("dict_sys.txt", kWords);
  Loaded text;
  loadFrom(dir, text);
  ASSERT_TRUE(text.ok);
  EXPECT_FALSE(text.dict.systemFromImage);
  EXPECT_EQ(text.dict.systemImageNote, "");  // no image is no fault

  dir.write(Dictionary::kSystemImage, packedImage(dir));
  Loaded mapped;
  loadFrom(dir, mapped);
  ASSERT_TRUE(mapped.ok);
  EXPECT_TRUE(mapped.dict.systemFromImage) << mapped.dict.systemImageNote;
  EXPECT_EQ(dump(mapped.dict), dump(text.dict));

  // Edit mode's pair table comes mapped with the list, and equals the one built from it.
  EXPECT_NE(mapped.dict.bigramListStamp, 0u);
  for (Dictionary* d : {&text.dict, &mapped.dict}) d->buildLateTables(dir.str());
  BigramTable::Map pairs = text.dict.bigram;
  EXPECT_EQ(BigramTable::Map(mapped.dict.bigram), pairs);
  EXPECT_EQ(pairs.count("中国"), 1u);

  // Packing what was mapped gives the same image again.
  TableImageWriter again;
  mapped.dict.systemItems.addTo(again);
  TableImageWriter fromText;
  text.dict.systemItems.addTo(fromText);
  EXPECT_EQ(again.finish(1), fromText.finish(1));

  // A list taken from an image is copied out of it before it changes.
  for (Dictionary* d : {&text.dict, &mapped.dict}) {
    d->systemItems.add("尼", "ni", 500);
    d->systemItems.add("很长的一个词语", "hen chang de yi ge ci yu", 5, kTypeWord, 1700000001, 4);
  }
  EXPECT_EQ(dump(mapped.dict), dump(text.dict));
  // A changed list has its pair table built again.
  for (Dictionary* d : {&text.dict, &mapped.dict}) d->buildLateTables(dir.str());
  EXPECT_EQ(BigramTable::Map(mapped.dict.bigram), BigramTable::Map(text.dict.bigram));
  EXPECT_EQ(mapped.dict.bigram.count("词语"), 1u);
}

TEST(TableImage, StaleImageIsRefusedAndTheTextRead) {
  test::TempDir dir;
  dir.write("dict_sys.txt", kWords);
  dir.write(Dictionary::kSystemImage, packedImage(dir));
  // One frequency changed: same size, same words.
  std::string changed = kWords;
  changed.replace(changed.find("800"), 3, "801");
  dir.write("dict_sys.txt", changed);

  Loaded fresh;
  loadFrom(dir, fresh);
  ASSERT_TRUE(fresh.ok);
  EXPECT_FALSE(fresh.dict.systemFromImage);
  EXPECT_NE(fresh.dict.systemImageNote.find("stale"), std::string::npos)
      << fresh.dict.systemImageNote;
  std::string text = dump(fresh.dict);
  EXPECT_NE(text.find("|你|ni|801|"), std::string::npos) << text;
}

// Every kind of damage is refused before anything is read in place: the text is read instead.
TEST(TableImage, DamagedImageIsRefused) {
  test::TempDir src;
  src.write("dict_sys.txt", kWords);
  const std::string good = packedImage(src);
  Loaded reference;
  loadFrom(src, reference);
  const std::string expected = dump(reference.dict);

  std::string sourceSumOfText;
  {
    FileText t;
    ASSERT_TRUE(t.open(src.file("dict_sys.txt")));
    sourceSumOfText = std::to_string(imageSum(t.view()));
  }
  auto setWord = [](std::string bytes, size_t index, uint64_t value) {
    std::memcpy(bytes.data() + 8 * index, &value, 8);
    return bytes;
  };
  auto flipByte = [](std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
    return bytes;
  };
  // Sound images (their checksums hold) that lack the word list or mis-size it.
  auto withSections = [&](const std::vector<std::pair<uint32_t, std::string>>& sections) {
    TableImageWriter w;
    for (const auto& [id, bytes] : sections) w.add(id, bytes);
    return w.finish(std::stoull(sourceSumOfText));
  };
  // The good image again with one section's bytes changed and its checksums made to fit.
  auto withChanged = [&](uint32_t changed, const std::function<void(std::string&)>& change) {
    TableImage image;
    std::string why;
    EXPECT_TRUE(
        image.openBytes(std::make_shared<FileText>(good), std::stoull(sourceSumOfText), why))
        << why;
    TableImageWriter w;
    for (uint32_t id : {kImageWordRows, kImageWordRare, kImageWordKeys, kImageWordShortRows,
                        kImageWordPairStarts, kImageWordSyllableSums}) {
      std::string bytes(image.section(id));
      if (id == changed) change(bytes);
      w.add(id, bytes);
    }
    return w.finish(std::stoull(sourceSumOfText));
  };
  auto setU32 = [](std::string& bytes, size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"a row's word beyond the text",
       withChanged(kImageWordRows, [&](std::string& b) { setU32(b, 0, 1u << 30); }), "outside"},
      {"a row's key beyond the keys",
       withChanged(kImageWordRows, [&](std::string& b) { setU32(b, 20 + 4, 1u << 30); }),
       "outside"},
      {"a rare part that is not there",
       withChanged(kImageWordRows, [&](std::string& b) { setU32(b, 40 + 12, 99); }), "outside"},
      {"a short row beyond the rows",
       withChanged(kImageWordShortRows, [&](std::string& b) { setU32(b, 0, 1000); }), "outside"},
      {"empty", "", "too short"},
      {"header cut", good.substr(0, 40), "too short"},
      {"body cut", good.substr(0, good.size() - 8), "size"},
      {"trailing byte", good + "x", "size"},
      {"wrong magic", setWord(good, 0, 0x1234), "not a table image"},
      {"wrong version", setWord(good, 1, 99), "format version"},
      {"size word", setWord(good, 2, good.size() + 8), "size"},
      {"section count", setWord(good, 5, 1000), "section count"},
      {"a byte of the rows", flipByte(good, good.size() / 2), "checksum"},
      {"a byte of the section table", flipByte(good, 8 * 7 + 1), "checksum"},
      {"no sections", withSections({}), "sections"},
      {"rows mis-sized", withSections({{kImageWordRows, "abc"}}), "sections"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.write("dict_sys.txt", kWords);
    dir.write(Dictionary::kSystemImage, c.bytes);
    Loaded d;
    loadFrom(dir, d);
    ASSERT_TRUE(d.ok) << c.name;
    EXPECT_FALSE(d.dict.systemFromImage) << c.name;
    EXPECT_NE(d.dict.systemImageNote.find(c.why), std::string::npos)
        << c.name << ": " << d.dict.systemImageNote;
    EXPECT_EQ(dump(d.dict), expected) << c.name;
  }
}

// A section pointing outside the file is refused even when the checksum was made to fit.
TEST(TableImage, SectionOutsideTheFileIsRefused) {
  TableImageWriter w;
  w.add(kImageWordKeys, "abcdefgh");
  std::string bytes = w.finish(7);
  // The one section's size word, then the checksum made again over the changed table.
  uint64_t huge = 1u << 20;
  std::memcpy(bytes.data() + 8 * 8, &huge, 8);
  uint64_t sum = imageSum(std::string_view(bytes).substr(8 * 6));
  std::memcpy(bytes.data() + 8 * 4, &sum, 8);
  auto file = std::make_shared<FileText>(bytes);
  TableImage image;
  std::string why;
  EXPECT_FALSE(image.openBytes(file, 7, why));
  EXPECT_NE(why.find("out of bounds"), std::string::npos) << why;
  EXPECT_EQ(image.section(kImageWordKeys), "");

  auto good = std::make_shared<FileText>(w.finish(7));
  ASSERT_TRUE(image.openBytes(good, 7, why)) << why;
  EXPECT_EQ(image.section(kImageWordKeys), "abcdefgh");
  EXPECT_EQ(image.section(kImageWordRows), "");
}

constexpr const char* kPairs =
    "行\tL\t银\thang\t900\n"
    "行\tR\t走\txing\t40\n"
    "行\tL\t银\thang\t901\n"  // a repeated key keeps its last count
    "长\tR\t大\tzhang\t70\n"
    "长\tL\t很\tchang\t30\n"
    "长\tL\t最\tchang\t20\n";

// Every count and group the decoder and the names ask of the fixture, as one text.
std::string pairDump(const PairCounts& p) {
  std::string out = std::to_string(p.size()) + ":";
  for (const char* ch : {"行", "长", "大"})
    for (char dir : {'L', 'R'})
      for (const char* nb : {"银", "走", "大", "很", "最", "无"})
        for (const char* syl : {"hang", "xing", "zhang", "chang", "yi"})
          out += " " + std::to_string(p.count(ch, dir, nb, syl));
  uint32_t code = 0;
  PairCounts::charCode("很", code);
  PairCounts::Group g = p.group("长", 'L', "chang");
  out += " group " + std::to_string(g.valid) + " " + std::to_string(g.end - g.begin) + " " +
         std::to_string(PairCounts::countIn(g, code));
  return out;
}

TEST(TableImage, PairCountsMappedAnswerLikeTheTextAndStaleOrDamagedOnesAreRefused) {
  test::TempDir dir;
  const std::string path = dir.write("char_pinyin_pair.txt", kPairs);
  Dictionary text;
  ASSERT_TRUE(text.loadCharPairPinyin(path));
  EXPECT_FALSE(text.pairsFromImage);
  EXPECT_EQ(text.pairImageNote, "");
  const std::string expected = pairDump(text.pairFreqs);

  std::string why;
  const std::string good = Dictionary::packPairImage(path, why);
  ASSERT_FALSE(good.empty()) << why;
  dir.write("char_pinyin_pair.img", good);
  Dictionary mapped;
  ASSERT_TRUE(mapped.loadCharPairPinyin(path));
  EXPECT_TRUE(mapped.pairsFromImage) << mapped.pairImageNote;
  EXPECT_EQ(pairDump(mapped.pairFreqs), expected);
  // Copies and moves read the same image, and outlive the table they came from.
  PairCounts copy = mapped.pairFreqs;
  mapped.pairFreqs.clear();
  PairCounts moved = std::move(copy);
  EXPECT_EQ(pairDump(moved), expected);
  PairCounts assigned;
  assigned = moved;
  moved.clear();
  EXPECT_EQ(pairDump(assigned), expected);

  // Keys that only the text can carry (a syllable too long to pack) make no image.
  EXPECT_TRUE(
      Dictionary::packPairImage(dir.write("odd.txt", "行\tL\t银\tzhuangzhuang\t9\n"), why).empty());

  struct Case {
    const char* name;
    std::string text;
    std::string image;
    const char* why;
  };
  TableImageWriter noCounts;
  noCounts.add(kImagePairRows, std::string(8, 'x'));
  const Case cases[] = {
      {"text changed", std::string(kPairs) + "大\tL\t长\tda\t3\n", good, "stale"},
      {"image cut", kPairs, good.substr(0, good.size() - 8), "size"},
      {"sections missing", kPairs, noCounts.finish(imageSum(kPairs)), "sections"},
  };
  for (const Case& c : cases) {
    dir.write("char_pinyin_pair.txt", c.text);
    dir.write("char_pinyin_pair.img", c.image);
    Dictionary d;
    ASSERT_TRUE(d.loadCharPairPinyin(path)) << c.name;
    EXPECT_FALSE(d.pairsFromImage) << c.name;
    EXPECT_NE(d.pairImageNote.find(c.why), std::string::npos) << c.name << ": " << d.pairImageNote;
    Dictionary fromText;
    ASSERT_TRUE(fromText.loadCharPairPinyinText(c.text));
    EXPECT_EQ(pairDump(d.pairFreqs), pairDump(fromText.pairFreqs)) << c.name;
  }
}

// The shipped image is what packing the shipped text gives: text regenerated without packing
// it again fails here.
// The stroke index and radical initials of a dictionary, by word, as one comparable text.
std::string strokeDump(const Dictionary& d) {
  std::string out;
  for (const auto& [strokes, row] : d.strokeIndex)
    out += std::string(strokes) + "=" + std::string(d.systemItems.at(row).word) + " ";
  out += "|";
  for (const char* ch : {"中", "你", "泥", "绿", "长"}) {
    char letter = d.radicalInitialOf(ch);
    out += letter != 0 ? letter : '-';
  }
  return out;
}

constexpr const char* kStrokes = "中\tszhs\n你\tpszpzhsp\n泥\tdddzpzhz\n绿\tzzhzzhsd\n";
constexpr const char* kRadicals = "中\t丨\ts\n你\t亻\tr\n泥\t氵\ts\n绿\t纟\tj\n";

// The stroke and radical tables come with the image while their texts and the list are as
// they were when it was made; any other state reads the texts, with the same answers.
TEST(TableImage, StrokeTablesAreMappedWhileTheirTextsStandAndReadFromThemOtherwise) {
  auto u64 = [](uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); };
  auto u32s = [](std::initializer_list<uint32_t> vs) {
    std::string out;
    for (uint32_t v : vs) out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
  };
  // An image holding the list and the given stroke sections, for the texts as written.
  auto imageWith = [&](std::string records) {
    Dictionary d;
    d.systemItems.load(FileText(kWords), kFoldAll);
    TableImageWriter w;
    d.systemItems.addTo(w);
    w.add(kImageStrokeSources, u64(imageSum(kStrokes)) + u64(imageSum(kRadicals)));
    w.add(kImageStrokeIndex, records);
    w.add(kImageStrokeLetters, "szhs");
    return w.finish(imageSum(kWords));
  };
  struct Case {
    const char* name;
    std::function<void(test::TempDir&)> change;  // after the image is made
    bool mapped;
  };
  const Case cases[] = {
      {"texts unchanged", [](test::TempDir&) {}, true},
      {"a stroke text changed", [](test::TempDir& d) { d.write("strokes.txt", "中\tsz\n"); },
       false},
      {"a radical text changed", [](test::TempDir& d) { d.write("radicals.txt", "中\t丨\tx\n"); },
       false},
      {"the stroke text gone",
       [](test::TempDir& d) { std::filesystem::remove(d.file("strokes.txt")); }, false},
      {"an image without them",
       [&](test::TempDir& d) {
         Dictionary words;
         words.systemItems.load(FileText(kWords), kFoldAll);
         TableImageWriter w;
         words.systemItems.addTo(w);
         d.write(Dictionary::kSystemImage, w.finish(imageSum(kWords)));
       },
       false},
      {"a row beyond the list",
       [&](test::TempDir& d) {
         d.write(Dictionary::kSystemImage, imageWith(u32s({99, 0, 4})));
       },
       false},
      {"letters beyond their section",
       [&](test::TempDir& d) {
         d.write(Dictionary::kSystemImage, imageWith(u32s({0, 2, 4})));
       },
       false},
      {"a ragged index",
       [&](test::TempDir& d) { d.write(Dictionary::kSystemImage, imageWith("abcde")); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.write("dict_sys.txt", kWords);
    dir.write("strokes.txt", kStrokes);
    dir.write("radicals.txt", kRadicals);
    dir.write(Dictionary::kSystemImage, packedImage(dir));
    c.change(dir);
    Loaded mapped;
    loadFrom(dir, mapped);
    ASSERT_TRUE(mapped.ok);
    mapped.dict.buildLateTables(dir.str());
    // The same texts without any image.
    std::filesystem::remove(dir.file(Dictionary::kSystemImage));
    Loaded text;
    loadFrom(dir, text);
    ASSERT_TRUE(text.ok);
    text.dict.buildLateTables(dir.str());
    EXPECT_EQ(strokeDump(mapped.dict), strokeDump(text.dict));
    // Only the texts' path keeps the stroke text open.
    const bool hasText = std::filesystem::exists(dir.file("strokes.txt"));
    EXPECT_EQ(mapped.dict.strokeText.view().empty(), c.mapped || !hasText);
  }

  // A mapped list changed before the late tables are built has its rows moved: the
  // stroke index is built from the text again.
  test::TempDir dir;
  dir.write("dict_sys.txt", kWords);
  dir.write("strokes.txt", kStrokes);
  dir.write("radicals.txt", kRadicals);
  dir.write(Dictionary::kSystemImage, packedImage(dir));
  Loaded changed;
  loadFrom(dir, changed);
  ASSERT_TRUE(changed.dict.systemFromImage);
  changed.dict.systemItems.add("丁", "ding", 5000);
  changed.dict.buildLateTables(dir.str());
  EXPECT_FALSE(changed.dict.strokeText.view().empty());
  EXPECT_EQ(strokeDump(changed.dict), "dddzpzhz=泥 pszpzhsp=你 szhs=中 zzhzzhsd=绿 |srsj-");
}

// The best characters per initial come with the image, unless its section of them is unsound.
TEST(TableImage, InitialCharsAreMappedAndAnUnsoundSectionRanksThemAgain) {
  test::TempDir dir;
  dir.write("dict_sys.txt", kWords);
  Loaded text;
  loadFrom(dir, text);
  ASSERT_FALSE(text.dict.initialChars.empty());
  const std::string good = packedImage(dir);
  TableImage image;
  std::string why;
  ASSERT_TRUE(image.openBytes(std::make_shared<FileText>(good), imageSum(kWords), why)) << why;
  ASSERT_FALSE(image.section(kImageInitialChars).empty());
  // The image with its initials' section replaced (dropped when empty).
  auto withInitials = [&](const std::string& initials) {
    TableImageWriter w;
    for (uint32_t id = 1; id < 64; ++id)
      if (id != kImageInitialChars && !image.section(id).empty()) w.add(id, image.section(id));
    if (!initials.empty()) w.add(kImageInitialChars, initials);
    return w.finish(imageSum(kWords));
  };
  std::string section(image.section(kImageInitialChars));
  const size_t letterN = 4 * 17 * static_cast<size_t>('n' - 'a');
  std::string beyond = section;
  const uint32_t row = 1000;
  std::memcpy(&beyond[letterN + 4], &row, 4);
  std::string tooMany = section;
  const uint32_t count = 17;
  std::memcpy(&tooMany[letterN], &count, 4);
  // Another ranking, sound: taken as it is, so that the mapped case shows it is read.
  std::string swapped = section;
  std::memcpy(&swapped[letterN + 4], &section[letterN + 8], 4);
  std::memcpy(&swapped[letterN + 8], &section[letterN + 4], 4);
  struct Case {
    const char* name;
    std::string bytes;
    bool taken;
  };
  const Case cases[] = {
      {"sound, ranked otherwise", withInitials(swapped), true},
      {"a row beyond the list", withInitials(beyond), false},
      {"more rows than are kept", withInitials(tooMany), false},
      {"cut short", withInitials(section.substr(0, section.size() - 4)), false},
      {"missing", withInitials(""), false},
  };
  auto initialsOf = [](const Dictionary& d) {
    std::string out;
    for (const Entry& e : d.initialChars.at('n')) out += e.word + " ";
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(Dictionary::kSystemImage, c.bytes);
    Loaded mapped;
    loadFrom(dir, mapped);
    ASSERT_TRUE(mapped.dict.systemFromImage) << mapped.dict.systemImageNote;
    EXPECT_EQ(initialsOf(mapped.dict) == initialsOf(text.dict), !c.taken);
    EXPECT_EQ(mapped.dict.initialChars.size(), text.dict.initialChars.size());
  }
}

TEST(Data, ShippedSystemImageIsNotStale) {
  std::string why;
  std::string made = Dictionary::packSystemImage(KAVRI_DATA_DIR, why);
  ASSERT_FALSE(made.empty()) << why;
  FileText shipped;
  ASSERT_TRUE(shipped.open(std::string(KAVRI_DATA_DIR) + "/" + Dictionary::kSystemImage));
  ASSERT_TRUE(made == shipped.view()) << "run tools/datagen/generate.sh or kavri-pack --images";
  Dictionary d;
  ASSERT_TRUE(d.loadSystemWords(std::string(KAVRI_DATA_DIR) + "/dict_sys.txt"));
  EXPECT_TRUE(d.systemFromImage) << d.systemImageNote;
}

TEST(Data, ShippedPairImageIsNotStale) {
  const std::string text = std::string(KAVRI_DATA_DIR) + "/char_pinyin_pair.txt";
  std::string why;
  std::string made = Dictionary::packPairImage(text, why);
  ASSERT_FALSE(made.empty()) << why;
  FileText shipped;
  ASSERT_TRUE(shipped.open(Dictionary::pairImagePath(text)));
  ASSERT_TRUE(made == shipped.view()) << "run tools/datagen/generate.sh or kavri-pack --images";
  Dictionary mapped;
  ASSERT_TRUE(mapped.loadCharPairPinyin(text));
  EXPECT_TRUE(mapped.pairsFromImage) << mapped.pairImageNote;
  Dictionary parsed;
  FileText t;
  ASSERT_TRUE(t.open(text));
  ASSERT_TRUE(parsed.loadCharPairPinyinText(t.view()));
  EXPECT_EQ(mapped.pairFreqs.size(), parsed.pairFreqs.size());
  for (const char* ch : {"行", "长", "重", "乐"})
    for (const char* nb : {"银", "大", "要", "音"})
      for (const char* syl : {"hang", "xing", "zhang", "chang", "zhong", "chong", "le", "yue"})
        for (char dir : {'L', 'R'})
          EXPECT_EQ(mapped.pairFreqs.count(ch, dir, nb, syl),
                    parsed.pairFreqs.count(ch, dir, nb, syl))
              << ch << dir << nb << syl;
}

}  // namespace
}  // namespace kavri
