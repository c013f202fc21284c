#include "front/userdir_move.h"

#include <cwchar>

namespace kavri {

namespace {

bool isInputTrim(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'"' || c == L'\'';
}

std::wstring withoutTrailingBackslashes(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

// dir + "\" + name, or "" + name for an empty dir.
std::wstring joinPath(const std::wstring& dir, const std::wstring& name) {
  return dir.empty() ? name : dir + L"\\" + name;
}

// Strictly below: equal paths give false. The size test keeps the index in range, and the
// backslash test stops at a folder boundary, so d:\data2 is not under d:\data while d:\data\x is.
bool isUnder(const std::wstring& inner, const std::wstring& outer) {
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
         inner[outer.size()] == L'\\';
}

// A free name for the moved dictionary beside an existing one.
std::optional<std::wstring> freeConflictName(const std::wstring& dir, const UserDirMoveFs& fs) {
  // Tries user_dict-moved.txt, then user_dict-moved-2.txt up to user_dict-moved-100.txt; with all
  // 100 taken the caller gets nullopt and reports the dictionary as failed.
  constexpr int kTries = 100;
  for (int i = 1; i <= kTries; ++i) {
    std::wstring name = kMovedDictBase;
    if (i > 1) name += L"-" + std::to_wstring(i);
    name += L".txt";
    if (!fs.exists(joinPath(dir, name))) return name;
  }
  return std::nullopt;
}

std::wstring joined(const std::vector<std::wstring>& names) {
  std::wstring out;
  for (const std::wstring& n : names) {
    if (!out.empty()) out += L"、";
    out += n;
  }
  return out;
}

}  // namespace

// Only the ends are cut: a quoted "D:\my data" keeps its inner blank. Text made up of nothing else
// comes back empty, which userDirTarget refuses.
std::wstring trimUserDirInput(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && isInputTrim(text[begin])) ++begin;
  while (end > begin && isInputTrim(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::wstring normUserDirPath(const std::wstring& path, const WideLower& lower) {
  return lower(lexicalDirPath(path));
}

namespace {

std::wstring compareKey(const std::wstring& dir, const WideLower& lower,
                        const FinalPath& finalPath) {
  std::wstring final = finalPath ? finalPath(dir) : std::wstring();
  return normUserDirPath(final.empty() ? dir : final, lower);
}

}  // namespace

bool userDirsNested(const std::wstring& newDir, const std::wstring& currentDir,
                    const WideLower& lower, const FinalPath& finalPath) {
  const std::wstring a = compareKey(newDir, lower, finalPath);
  const std::wstring b = compareKey(currentDir, lower, finalPath);
  return isUnder(a, b) || isUnder(b, a);
}

bool sameUserDir(const std::wstring& a, const std::wstring& b, const WideLower& lower,
                 const FinalPath& finalPath) {
  return compareKey(a, lower, finalPath) == compareKey(b, lower, finalPath);
}

bool isMovedUserFile(const std::wstring& name, const WideLower& lower) {
  const std::wstring n = lower(name);
  if (n == L"settings.ini" || n == L"welcome_done") return true;
  const std::wstring prefix = L"user_dict", suffix = L".txt";
  // "user_dict" + at least ".txt": the dictionary and its conflict copies.
  return n.size() >= 13 && n.starts_with(prefix) && n.ends_with(suffix);
}

UserDirMoveResult moveUserFiles(const std::wstring& currentDir, const std::wstring& newDir,
                                const UserDirMoveFs& fs) {
  UserDirMoveResult result;
  for (const std::wstring& name : fs.listFiles(currentDir)) {
    if (!isMovedUserFile(name, fs.lower)) continue;
    const std::wstring lowered = fs.lower(name);
    const bool dict = lowered == L"user_dict.txt";
    // Only these two are reported when a copy fails; a failed welcome_done or conflict copy just
    // stays out of the count.
    const bool essential = dict || lowered == L"settings.ini";
    std::wstring target = joinPath(newDir, name);
    if (fs.exists(target)) {
      // The folder's own settings and conflict copies stay; only the learned words must
      // not be lost, so they go beside the existing dictionary.
      if (!dict) continue;
      std::optional<std::wstring> free = freeConflictName(newDir, fs);
      if (!free) {
        result.failedEssential.push_back(name);
        continue;
      }
      // copyNew may still refuse this name if it was taken since the test; that counts as a
      // failure, and no further name is tried.
      target = joinPath(newDir, *free);
      if (fs.copyNew(joinPath(currentDir, name), target)) {
        ++result.copied;
        result.conflictCopy = *free;
      } else {
        result.failedEssential.push_back(name);
      }
      continue;
    }
    if (fs.copyNew(joinPath(currentDir, name), target)) {
      ++result.copied;
    } else if (essential) {
      result.failedEssential.push_back(name);
    }
  }
  return result;
}

std::optional<UserDirTarget> userDirTarget(const UserDirSaveInput& in, const EnvExpander& expand,
                                           const PathTest& isDirectory,
                                           const PathTest& createDirectory, const WideLower& lower,
                                           std::wstring& status, const FinalPath& finalPath) {
  UserDirTarget target;
  target.pointerText = trimUserDirInput(in.editText);
  if (target.pointerText.empty()) {
    status = kUdEmptyText;
    return std::nullopt;
  }
  target.dir = absoluteDirPath(withoutTrailingBackslashes(expand(target.pointerText)), in.exeDir);
  if (!ensureDirectory(target.dir, isDirectory, createDirectory)) {
    status = kUdCreateFailedText;
    return std::nullopt;
  }
  if (in.migrate && userDirsNested(target.dir, in.currentDir, lower, finalPath)) {
    status = kUdNestedText;
    return std::nullopt;
  }
  return target;
}

std::wstring udSavedQuestion(const std::optional<UserDirMoveResult>& moved) {
  std::wstring text = L"已保存";
  // A migration that copied nothing still reports 0; only an empty optional leaves the clause out.
  if (moved) text += L"，已迁移 " + std::to_wstring(moved->copied) + L" 个文件";
  text += L"。";
  if (moved && !moved->conflictCopy.empty()) {
    text += L"\n新目录里原有的 user_dict.txt 保留，当前的学习记录存为 " + moved->conflictCopy +
            L"，重启时合并进去。";
  }
  return text + L"\n\n重启后按新目录加载数据，立即重启吗？";
}

std::wstring udEssentialFailedText(const std::vector<std::wstring>& failed, bool restored) {
  std::wstring text = L"迁移失败：" + joined(failed) + L" 没能复制到新目录";
  return text + (restored ? L"，已撤回 kavri_userdir.txt，仍用当前目录"
                          : L"，且 kavri_userdir.txt 撤不回：请先把文件手动复制过去再重启");
}

}  // namespace kavri
