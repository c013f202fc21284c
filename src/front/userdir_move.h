// The user-data-directory window without Win32: what the typed folder means (trimming,
// expansion), the refusal of a folder nested in the current one, which files a move takes
// along and under which names, and the window's texts. File-system and Win32 calls come in
// as functions so that the rules can be tested on a fake.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "front/main_userdir.h"

namespace kavri {

// The text of the edit box without blanks, tabs, CR, LF and quotes at either end: what the
// pointer file will hold (unexpanded).
std::wstring trimUserDirInput(const std::wstring& text);

// A directory path for comparisons: lexicalDirPath of it ('/' as '\', "." and ".." folded,
// no trailing backslash), lower-cased by `lower`.
using WideLower = std::function<std::wstring(std::wstring)>;
std::wstring normUserDirPath(const std::wstring& path, const WideLower& lower);

// The final path of an existing directory, links and junctions followed (on Windows
// GetFinalPathNameByHandleW); empty when it cannot be told. An empty function compares the
// paths as written.
using FinalPath = std::function<std::wstring(const std::wstring&)>;

// One directory inside the other, compared by their final paths as normUserDirPath does: a
// move between them would copy the data into itself or scatter it.
bool userDirsNested(const std::wstring& newDir, const std::wstring& currentDir,
                    const WideLower& lower, const FinalPath& finalPath = {});
// The same directory, however it is spelled (case, "..", a link to it).
bool sameUserDir(const std::wstring& a, const std::wstring& b, const WideLower& lower,
                 const FinalPath& finalPath = {});

// The files a move copies: settings.ini, welcome_done, user_dict.txt and the conflict
// copies a synchronisation client makes of it (user_dict*.txt), compared in lower case.
bool isMovedUserFile(const std::wstring& name, const WideLower& lower);

// What the move needs of the file system.
struct UserDirMoveFs {
  // Names of the regular files directly in a directory (no subdirectories).
  std::function<std::vector<std::wstring>(const std::wstring& dir)> listFiles;
  std::function<bool(const std::wstring& path)> exists;
  // Copies without ever replacing an existing target; true on success.
  std::function<bool(const std::wstring& from, const std::wstring& to)> copyNew;
  WideLower lower;
};

struct UserDirMoveResult {
  int copied = 0;
  // The learned words went beside a dictionary the new folder already had, under this name
  // (merged into it at the next start); empty when there was none.
  std::wstring conflictCopy;
  // user_dict.txt or settings.ini that could not be copied; without them the restart would
  // start with no learned words or other settings.
  std::vector<std::wstring> failedEssential;
};

// Copies the qualifying files of currentDir into newDir. Nothing is overwritten: an
// existing file stays and is not counted; the current user_dict.txt meets an existing one
// as a conflict copy ("user_dict-moved.txt", "-2" and so on when taken) that the sync merge
// of the next start takes in.
UserDirMoveResult moveUserFiles(const std::wstring& currentDir, const std::wstring& newDir,
                                const UserDirMoveFs& fs);

// Name of the conflict copy a moved user_dict.txt gets beside an existing one.
inline constexpr wchar_t kMovedDictBase[] = L"user_dict-moved";

// The steps of "保存并重启" that decide without touching the pointer file.
struct UserDirSaveInput {
  std::wstring editText;
  std::wstring currentDir;
  bool migrate = false;
  std::wstring exeDir;  // what a relative folder is read against, as at the next start
};
struct UserDirTarget {
  std::wstring pointerText;  // trimmed, unexpanded: the pointer file's content
  std::wstring dir;          // expanded, absolute, without trailing backslashes, existing
};
// The target, or the status text that stops the save. Creates the directory level by level.
std::optional<UserDirTarget> userDirTarget(const UserDirSaveInput& in, const EnvExpander& expand,
                                           const PathTest& isDirectory,
                                           const PathTest& createDirectory, const WideLower& lower,
                                           std::wstring& status, const FinalPath& finalPath = {});

// Window texts.
inline constexpr wchar_t kUdTitle[] = L"kavri 用户数据目录（同步盘）";
inline constexpr wchar_t kUdCurrentLabel[] = L"当前用户数据目录：";
inline constexpr wchar_t kUdNewLabel[] =
    L"新目录（支持 %环境变量%，如 %USERPROFILE%\\OneDrive\\kavri）：";
inline constexpr wchar_t kUdBrowseText[] = L"浏览…";
inline constexpr wchar_t kUdMigrateText[] = L"把现有用户数据迁移到新目录（不覆盖同名文件）";
inline constexpr wchar_t kUdHelpText[] =
    L"保存内容写在 exe 旁 kavri_userdir.txt；重启后按优先级 --userdir= > 环境变量 > 此文件 > "
    L"exe\\user 生效。\n建议选同步盘里的空文件夹；卸载/升级不会动用户数据。";
inline constexpr wchar_t kUdSaveText[] = L"保存并重启";
inline constexpr wchar_t kUdRestoreText[] = L"恢复默认";
inline constexpr wchar_t kUdCloseText[] = L"关闭";
inline constexpr wchar_t kUdBrowseTitle[] = L"选择用户数据目录（建议选同步盘里的空文件夹）";

inline constexpr wchar_t kUdEmptyText[] = L"请先填写新目录（留空请用「恢复默认」）";
inline constexpr wchar_t kUdCreateFailedText[] = L"目录创建失败（盘没挂载/路径非法？），未保存";
inline constexpr wchar_t kUdNestedText[] =
    L"新目录不能是当前目录的子目录/父目录（迁移会嵌套或散落数据），请选一个平行的文件夹";
inline constexpr wchar_t kUdPointerFailedText[] =
    L"写入 kavri_userdir.txt 失败：exe 目录不可写（安装版？）";
inline constexpr wchar_t kUdSavedNoRestartText[] = L"已保存，重启 kavri 后生效";
inline constexpr wchar_t kUdNoExePathText[] = L"取 exe 路径失败";
inline constexpr wchar_t kUdNoPointerText[] =
    L"当前没有自定义目录（kavri_userdir.txt 不存在或不可删）";
inline constexpr wchar_t kUdRestoreQuestion[] =
    L"已恢复默认（exe目录\\user）。\n\n重启后生效，立即重启吗？";
inline constexpr wchar_t kUdRestoredNoRestartText[] = L"已恢复默认，重启 kavri 后生效";
inline constexpr wchar_t kUdSaveUserDataFailedText[] =
    L"当前的学习记录没能写盘（文件被占用？），未迁移也未保存，请稍后再试";

// The question after a save: with the count when files were moved (moved is empty when
// nothing was to be copied), and the conflict copy named when there was one.
std::wstring udSavedQuestion(const std::optional<UserDirMoveResult>& moved);
// A failed copy of user_dict.txt or settings.ini: the pointer file was put back (restored)
// or could not be (then the next start would use the new folder without those files).
std::wstring udEssentialFailedText(const std::vector<std::wstring>& failed, bool restored);

}  // namespace kavri
