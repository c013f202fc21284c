// The tables Engine::init leaves to its side thread (the adjacent-character pairs, the
// stroke and radical indexes, the name reading tables), on the shipped data, where that
// thread is still at work when init returns: whatever is asked first gets the answer of an
// engine that waited for them, and an engine moved or destroyed meanwhile is left whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "core_test_util.h"

namespace kavri {
namespace {

const std::string kData = KAVRI_DATA_DIR;

std::string words(const Engine& e) {
  std::string out;
  for (const Candidate& c : e.candidates()) out += c.word + ' ';
  return out;
}

std::string strokeWords(Engine& e) {
  e.strokeBegin();
  e.strokeAdd('h');
  e.strokeAdd('s');
  return words(e);
}

std::string tableSizes(const Dictionary& d) {
  return std::to_string(d.strokeIndex.size()) + ' ' + std::to_string(d.radicalInitials.size()) +
         ' ' + std::to_string(d.bigram.size()) + ' ' + std::to_string(d.charReadings.size()) + ' ' +
         std::to_string(d.posFreqs.size()) + ' ' + std::to_string(d.properPinyin.size());
}

TEST(LateTables, FirstUseRightAfterInitSeesThemWhole) {
  struct Case {
    const char* what;
    std::function<std::string(Engine&)> use;
  };
  const Case cases[] = {
      {"typing",
       [](Engine& e) {
         e.input("zhongguoren");
         return words(e);
       }},
      {"stroke mode", strokeWords},
      {"stroke back",
       [](Engine& e) {
         EngineTestAccess(e).strokeMode = true;
         EngineTestAccess(e).strokeKeys = "hs";
         e.strokeBack();
         return words(e);
       }},
      {"radical filter",
       [](Engine& e) {
         e.input("shi");
         if (!e.beginRadicalFilter()) return std::string("no filter");
         e.setRadicalKey('k');
         return words(e);
       }},
      {"edit mode",
       [](Engine& e) {
         e.input("womenshizhongguoren");
         if (!e.beginEdit(0, 2)) return std::string("no edit");
         return words(e);
       }},
      {"name import",
       [](Engine& e) {
         Engine::ImportResult r = e.importNamesFromText("单田芳\n乐嘉\n重庆大学\n", 0);
         std::vector<Entry> names;
         e.dict().listNames(names, -1);
         std::string out = std::to_string(r.done);
         for (const Entry& n : names) out += ' ' + n.word + '=' + n.pinyin;
         return out;
       }},
      {"the dictionary", [](Engine& e) { return tableSizes(e.dict()); }},
      {"the dictionary, read only", [](Engine& e) { return tableSizes(std::as_const(e).dict()); }},
  };
  for (const Case& c : cases) {
    Engine waited;
    ASSERT_TRUE(waited.init(kData, ""));
    waited.dict();
    std::string want = c.use(waited);
    Engine fresh;
    ASSERT_TRUE(fresh.init(kData, ""));
    EXPECT_EQ(c.use(fresh), want) << c.what;
    EXPECT_NE(want.find_first_not_of("0 "), std::string::npos) << c.what << ": " << want;
  }
}

TEST(LateTables, EngineMovedOrDestroyedWhileTheyAreBuilt) {
  Engine waited;
  ASSERT_TRUE(waited.init(kData, ""));
  waited.dict();
  const std::string want = strokeWords(waited);
  ASSERT_FALSE(want.empty());

  {
    Engine gone;
    ASSERT_TRUE(gone.init(kData, ""));
  }

  Engine source;
  ASSERT_TRUE(source.init(kData, ""));
  Engine moved(std::move(source));
  EXPECT_EQ(strokeWords(moved), want);

  Engine target;
  ASSERT_TRUE(target.init(kData, ""));
  Engine other;
  ASSERT_TRUE(other.init(kData, ""));
  target = std::move(other);
  EXPECT_EQ(strokeWords(target), want);

  // Started again, each engine builds its own tables once more.
  ASSERT_TRUE(other.init(kData, ""));
  ASSERT_TRUE(target.init(kData, ""));
  EXPECT_EQ(strokeWords(other), want);
  EXPECT_EQ(strokeWords(target), want);
}

}  // namespace
}  // namespace kavri
