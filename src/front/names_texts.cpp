// The names window's confirmations and status lines.
#include "front/names_texts.h"

#include "front/names_list.h"

namespace kavri {

// The word is used only for a count of exactly 1; otherwise the number is shown and `firstWord` is
// ignored.
std::string namesDeleteQuestion(const std::string& firstWord, size_t count) {
  if (count == 1) return "删除「" + firstWord + "」？";
  return "删除选中的 " + std::to_string(count) + " 条名单？";
}

std::string namesDeletedStatus(size_t removed) {
  return "已删除 " + std::to_string(removed) + " 条（Shift / Ctrl 可多选，Ctrl+A 全选）";
}

std::string namesReannotateQuestion(size_t count) {
  return "重新生成全部 " + std::to_string(count) +
         " 条名单的拼音？\n\n人名按姓氏读音、机构名按普通读音（各条按自身类别）。\n"
         "手动改过的拼音会被覆盖。";
}

// The import counters get other labels here: `done` is shown as corrected and `skipped` as failed.
std::string namesReannotateStatus(const Engine::ImportResult& result) {
  return "重算完成：共 " + std::to_string(result.total) + " 条，修正 " +
         std::to_string(result.done) + " 条，失败 " + std::to_string(result.skipped) + " 条";
}

// The name comes from namesCategoryName, so a negative filter reads 全部 and an unknown category
// 未分类.
std::string namesClearEmptyStatus(int filter) {
  return "当前类别（" + namesCategoryName(filter) + "）没有名单";
}

std::string namesClearQuestion(int filter, size_t count) {
  return "清空「" + namesCategoryName(filter) + "」类别共 " + std::to_string(count) +
         " 条名单？此操作不可撤销。\n\n这是重建某一类名单的第一步：清空后用右侧导入重新录入，"
         "另一类不受影响。";
}

// Like the other clear texts, this takes the filter value, not the combo box index.
std::string namesClearedStatus(int filter, int removed) {
  return "已清空 " + namesCategoryName(filter) + " " + std::to_string(removed) + " 条，可重新导入";
}

}  // namespace kavri
