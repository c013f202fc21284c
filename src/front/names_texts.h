// The fixed texts of the names window, its confirmations and its status lines, in UTF-8.
#pragma once

#include <cstddef>
#include <string>

#include "core/engine.h"

namespace kavri {

inline constexpr char kNamesTitle[] = "kavri 设置 - 名单管理";
inline constexpr char kImportErrorsTitle[] = "导入失败的明细";
inline constexpr char kNameEditTitle[] = "编辑名单";

// Status lines without a number in them.
inline constexpr char kNamesNothingToDelete[] =
    "先在左边选中要删除的名字（可按住 Ctrl / Shift 多选）";
inline constexpr char kNamesNothingToEdit[] = "先在左边选中要编辑的名字";
inline constexpr char kNamesEditOneOnly[] = "一次只能编辑一条：请只选中一条后再编辑";
inline constexpr char kNamesNoLines[] = "没有读到任何名称（检查是否只有注释/表头/空行）";
inline constexpr char kNamesClipboardBusy[] = "打不开剪贴板";
inline constexpr char kNamesClipboardEmpty[] = "剪贴板里没有文本";
inline constexpr char kNamesFileUnreadable[] = "打不开该文件";
inline constexpr char kNamesEmptyList[] = "名单是空的，没有需要重算的";
inline constexpr char kNamesSourceText[] = "读取";
inline constexpr char kNamesSourceClipboard[] = "从剪贴板读取";

// Delete: "删除「张三」？" for one word, "删除选中的 3 条名单？" for more.
std::string namesDeleteQuestion(const std::string& firstWord, size_t count);
std::string namesDeletedStatus(size_t removed);

std::string namesReannotateQuestion(size_t count);
std::string namesReannotateStatus(const Engine::ImportResult& result);

std::string namesClearEmptyStatus(int filter);
std::string namesClearQuestion(int filter, size_t count);
std::string namesClearedStatus(int filter, int removed);

}  // namespace kavri
