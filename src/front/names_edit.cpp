// The entry-edit window's decision on the engine.
#include "front/names_edit.h"

#include "core/text.h"

namespace kavri {

NameEditOutcome applyNameEdit(Engine& engine, const NameEdit& edit, bool asPerson) {
  NameEditOutcome out;
  // Only the word is trimmed; the pinyin is compared exactly as typed, so an added blank there
  // counts as a change.
  const std::string word = trimWs(edit.enteredWord);
  if (word.empty()) {
    out.status = "名称不能为空";
    return out;
  }
  const bool wordChanged = word != edit.storedWord;
  const bool pinyinChanged = edit.enteredPinyin != edit.storedPinyin;
  std::string err;
  // changed stays false here, so nothing needs saving.
  if (!wordChanged && !pinyinChanged) {
    out.status = "没有改动";
  } else if (!wordChanged) {
    if (!engine.setNamePinyin(word, edit.enteredPinyin, &err)) {
      out.status = "拼音未保存：" + err;
      return out;
    }
    out.changed = true;
    out.selectWord = word;
    std::string stored;
    // Reads the pinyin back from the engine, so the status shows what was stored and not what was
    // typed.
    for (const auto& item : engine.dict().userItems)
      if (item.entry.type == kTypeName && item.entry.word == word) stored = item.entry.pinyin;
    out.status = "已更新拼音：" + word + "  " + stored;
  } else {
    if (!engine.renameName(edit.storedWord, word, asPerson, &err)) {
      out.status = "改名失败：" + err;
      return out;
    }
    // Must follow the rename: the entry is addressed by its new word, and the rename regenerates
    // the pinyin, which would replace the typed one.
    if (pinyinChanged) engine.setNamePinyin(word, edit.enteredPinyin, nullptr);
    out.changed = true;
    out.selectWord = word;
    out.status = "已修改：" + edit.storedWord + " → " + word;
  }
  return out;
}

}  // namespace kavri
