#include "front/learned_list.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <utility>

#include "core/utf.h"

namespace kavri {

namespace {

// Returns an empty string, not a cut one, when the result does not fit in 128 units with its
// terminator. Arguments of open length, such as words, are therefore joined outside it.
std::wstring formatted(const wchar_t* format, auto... args) {
  wchar_t buffer[128];
  const int n = std::swprintf(buffer, std::size(buffer), format, args...);
  return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(n));
}

}  // namespace

void sortLearnedEntries(std::vector<Entry>& entries) {
  // UTF-16 keys once per entry rather than once per comparison.
  std::vector<std::pair<std::wstring, Entry>> keyed;
  keyed.reserve(entries.size());
  // The key is converted before the pair's constructor moves the entry, so e.word is still intact
  // when it is read.
  for (Entry& e : entries) keyed.emplace_back(utf16FromUtf8(e.word), std::move(e));
  // With counts 5, 3, 3 the 5 leads, and the later lastUsed decides between the two 3s.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.second.freq != b.second.freq) return a.second.freq > b.second.freq;
    if (a.second.lastUsed != b.second.lastUsed) return a.second.lastUsed > b.second.lastUsed;
    return a.first < b.first;
  });
  entries.clear();
  for (auto& [key, e] : keyed) entries.push_back(std::move(e));
}

std::wstring learnedLine(const Entry& entry, const std::optional<CivilDate>& date) {
  std::wstring line = utf16FromUtf8(entry.word) + L"    " + utf16FromUtf8(entry.pinyin);
  if (date) {
    line += formatted(L"    %u 次    最近 %04d-%02d-%02d", entry.freq, date->year, date->month,
                      date->day);
  } else {
    line += formatted(L"    %u 次", entry.freq);
  }
  return line;
}

std::wstring learnedHeading(size_t count) {
  return formatted(L"自学习词条（%d 条，按学习次数排序；橙色候选就是它们）",
                   static_cast<int>(count));
}

std::wstring learnedIdleStatus(size_t count) {
  return count == 0
             ? L"没有学习记录。误学的词删光后，候选排序会回到词库本身。"
             : L"按住 Ctrl 或 Shift 点选多条可一起删除；输入时也可以按 Delete 进入删除模式直接删。";
}

std::wstring learnedDeletedStatus(size_t removed) {
  return formatted(L"已删除 %d 条学习记录", static_cast<int>(removed));
}

std::wstring learnedClearQuestion(size_t count) {
  // Just the counted sentence passes through the fixed buffer; the long fixed text is appended to
  // it.
  return formatted(L"清空全部 %d 条学习记录？\n\n", static_cast<int>(count)) +
         L"这只会删掉程序自己学的词，名单和系统词库不受影响。\n"
         L"删掉后以前分次上屏、逐字选择学到的词组需要重新学一遍。";
}

std::wstring learnedClearedStatus(size_t removed) {
  return formatted(L"已清空 %d 条学习记录", static_cast<int>(removed));
}

std::vector<std::string> selectedLearnedWords(const std::vector<Entry>& entries,
                                              const std::vector<int>& selected) {
  std::vector<std::string> words;
  for (int i : selected) {
    // With three entries, a selection of 0, 2, 3 yields the words of 0 and 2. Words are copied, so
    // they stay valid when the entries are rebuilt.
    if (i >= 0 && static_cast<size_t>(i) < entries.size()) words.push_back(entries[i].word);
  }
  return words;
}

}  // namespace kavri
