// The learned-words window without Win32: the order of the learned entries, the text of each
// list line, the heading, the status lines and the question before clearing everything.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/entry.h"

namespace kavri {

// A local calendar date (month 1-12).
struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Most used first; equal counts by the latest use, then by word in UTF-16 unit order (so the
// list sorts as Windows compares the shown text; a prefix comes first).
void sortLearnedEntries(std::vector<Entry>& entries);

// "word    pinyin    N 次    最近 YYYY-MM-DD"; without the date part when date is empty (an
// entry never used, lastUsed 0).
std::wstring learnedLine(const Entry& entry, const std::optional<CivilDate>& date);

std::wstring learnedHeading(size_t count);
// The hint under the list after a refresh: how to delete, or that nothing is learned.
std::wstring learnedIdleStatus(size_t count);
inline constexpr wchar_t kLearnedNoSelectionText[] =
    L"先在列表里选中要删的记录（Ctrl/Shift 可多选）";
std::wstring learnedDeletedStatus(size_t removed);
std::wstring learnedClearQuestion(size_t count);
std::wstring learnedClearedStatus(size_t removed);
// Told after a change that could not be written; the change holds in memory and is written
// with the next save.
inline constexpr wchar_t kLearnedSaveFailedSuffix[] = L"（保存失败，稍后重试）";

// The words of the selected list lines, in the list's order; lines beyond the entries are
// ignored (the list and the vector are refreshed together, so this is only a guard).
std::vector<std::string> selectedLearnedWords(const std::vector<Entry>& entries,
                                              const std::vector<int>& selected);

}  // namespace kavri
