// Figures for inputs no ordinary typing produces but a keyboard must survive: compositions
// that cannot be split to their end, compositions far past any real length, learning into a
// very large user dictionary, and re-reading thousands of names. Prints figures only.
#include "stress_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One refresh of a composition typed whole, then the slowest key of typing it letter by letter.
void splitFigures(kavri::Engine& eng) {
  const struct {
    const char* name;
    std::string letters;
  } inputs[] = {{"xian24_x", repeat("xian", 24) + "x"},
                {"xian26_zh", repeat("xian", 26) + "zh"},
                {"xianan13_zh", repeat("xianan", 13) + "zh"}};
  for (const auto& in : inputs) {
    eng.reset();
    auto t0 = Clock::now();
    eng.input(in.letters);
    double whole = msSince(t0);
    eng.reset();
    double slowest = 0;
    for (char c : in.letters) {
      auto k0 = Clock::now();
      eng.input(std::string(1, c));
      slowest = std::max(slowest, msSince(k0));
    }
    std::printf("unsplittable_%s_refresh_ms\t%.1f\n", in.name, whole);
    std::printf("unsplittable_%s_key_max_ms\t%.1f\n", in.name, slowest);
  }
  eng.reset();
}

// Ten thousand letters typed one at a time: all past the cap are refused.
void capFigures(kavri::Engine& eng, const ResidentMb& rss) {
  eng.reset();
  double before = rss("VmRSS:");
  auto t0 = Clock::now();
  for (int i = 0; i < 10000; ++i) eng.input("a");
  double ms = msSince(t0);
  std::printf("letters_10000_ms\t%.1f\n", ms);
  std::printf("letters_10000_composition\t%zu\n", eng.raw().size());
  std::printf("letters_10000_rss_growth_mb\t%.1f\n", rss("VmRSS:") - before);
  eng.reset();
}

// Characters with readings, in a fixed order, to make up words and names from.
std::vector<std::string> someChars(const kavri::Dictionary& dict, size_t count) {
  std::vector<std::string> chars;
  for (const auto& [ch, reading] : dict.charReadings)
    if (ch.size() == 3 && !reading.readings.empty()) chars.push_back(ch);
  std::sort(chars.begin(), chars.end());
  if (chars.size() > count) chars.resize(count);
  return chars;
}

// Learning is the dictionary's alone: measured on a user list of its own, made from the
// engine's reading table.
void learnFigures(const kavri::Engine& eng, const std::vector<std::string>& chars) {
  if (chars.size() < 100) return;
  const auto& readings = eng.dict().charReadings;
  for (size_t size : {20000u, 50000u, 200000u}) {
    kavri::Dictionary d;
    // Grown as a file's reading grows it: a list loaded has room beyond its size.
    std::vector<kavri::Dictionary::Item> items;
    for (size_t i = 0; i < size; ++i) {
      const std::string& a = chars[i % chars.size()];
      const std::string& b = chars[(i / chars.size()) % chars.size()];
      const auto& ra = readings.at(a).readings.front();
      const auto& rb = readings.at(b).readings.front();
      std::string pinyin = ra + " " + rb + " " + ra;
      kavri::Entry e{a + b + a, pinyin, static_cast<uint32_t>(1 + i % 50), 3, 0, 0};
      items.push_back({kavri::Dictionary::keyOf(pinyin), e});
    }
    d.replaceUserItems(std::move(items));
    constexpr int kLearns = 200;
    auto t0 = Clock::now();
    for (int i = 0; i < kLearns; ++i) {
      // Half new words, half words learned again.
      const kavri::Entry& again = d.userItems[(static_cast<size_t>(i) * 7919) % size].entry;
      kavri::Entry fresh{"新" + std::to_string(i), "xin " + std::to_string(i), 1, 3, 0, 0};
      d.learn(i % 2 ? again : fresh, 1700000000 + i);
    }
    std::printf("learn_at_%zuk_ms\t%.3f\n", size / 1000, msSince(t0) / kLearns);
  }
}

void nameFigures(kavri::Engine& eng, const std::vector<std::string>& chars) {
  if (chars.size() < 100) return;
  std::vector<kavri::Dictionary::Item> names;
  for (size_t i = 0; i < 5400; ++i) {
    std::string name = chars[i % chars.size()] + chars[(i * 31 + 7) % chars.size()] +
                       chars[(i / 3 + 11) % chars.size()];
    names.push_back({kavri::Dictionary::keyOf("a a a"),
                     kavri::Entry{std::move(name), "a a a", 8000, kavri::kTypeName, 0, 0}});
  }
  eng.replaceUserItems(std::move(names));
  auto t0 = Clock::now();
  kavri::Engine::ImportResult r = eng.reannotateNames(true, true);
  std::printf("reannotate_5400_names_ms\t%.1f\n", msSince(t0));
  std::printf("reannotate_5400_names_changed\t%d\n", r.done);
  std::string longName;
  for (size_t i = 0; i < 20000; ++i) longName += chars[i % chars.size()];
  t0 = Clock::now();
  std::string pinyin = eng.dict().nameToPinyin(longName, true, nullptr);
  std::printf("name_of_20000_chars_ms\t%.1f\n", msSince(t0));
  eng.replaceUserItems({});
}

}  // namespace

void printStressFigures(kavri::Engine& eng, const ResidentMb& rss) {
  splitFigures(eng);
  capFigures(eng, rss);
  std::vector<std::string> chars = someChars(eng.dict(), 3000);
  learnFigures(eng, chars);
  nameFigures(eng, chars);
}
