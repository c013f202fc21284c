/*
 * Picks the directory that holds the user data. resolveUserDir takes the first non-empty candidate
 * from the option, the environment value and the pointer file, makes it absolute against the
 * executable's directory and tries to have it exist. If that fails, the result is the default
 * directory plus a warning text. The path handling is purely textual, while disk access, variable
 * expansion and code-page decoding go through the functions passed in.
 */
#include "front/main_userdir.h"

#include <vector>

namespace kavri {
namespace {

bool isPointerTrim(char c) {
  return c == '\t' || c == ' ' || c == '"';
}

bool isDriveOnly(const std::wstring& p) {
  return p.size() == 2 && p[1] == L':';
}

bool isSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

bool hasDrive(const std::wstring& p) {
  return p.size() >= 2 && p[1] == L':' &&
         ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
}

bool isShare(const std::wstring& p) {
  return p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1]);
}

}  // namespace

std::wstring decodePointerFile(std::string_view bytes, const AnsiDecoder& ansiDecode,
                               const EnvExpander& expandEnv) {
  // substr stops at the end of a shorter file. The limit counts from the first byte, so a
  // byte-order mark uses up three of the 1023.
  std::string_view line = bytes.substr(0, kPointerFileMaxBytes);
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  // Without a line end find_first_of gives npos and the whole text stays. A file that starts with
  // a line break gives an empty line, even if later lines hold text.
  line = line.substr(0, line.find_first_of("\r\n"));
  while (!line.empty() && isPointerTrim(line.front())) line.remove_prefix(1);
  while (!line.empty() && isPointerTrim(line.back())) line.remove_suffix(1);
  if (line.empty()) return {};
  std::wstring text;
  if (!utf8ToUtf16Strict(line, text)) text = ansiDecode(line);
  return expandEnv(text);
}

std::wstring dirOfModulePath(const std::wstring& modulePath) {
  size_t cut = modulePath.rfind(L'\\');
  return cut == std::wstring::npos ? L"." : modulePath.substr(0, cut);
}

std::wstring trimDirCandidate(std::wstring path) {
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'"')) path.pop_back();
  return path;
}

std::wstring lexicalDirPath(const std::wstring& path) {
  std::wstring root;
  size_t from = 0;
  size_t keep = 0;  // segments of the root that ".." may not remove (the share's two)
  if (isShare(path)) {
    root = L"\\\\";
    from = 2;
    keep = 2;
  } else if (hasDrive(path)) {
    root = path.substr(0, 2);
    from = 2;
    if (path.size() > 2 && isSeparator(path[2])) root += L'\\';
  } else if (!path.empty() && isSeparator(path[0])) {
    root = L"\\";
  }
  std::vector<std::wstring> segments;
  // The bound includes path.size(), where substr still yields an empty segment. That one is
  // dropped below, which is how a trailing separator disappears.
  for (size_t i = from; i <= path.size();) {
    size_t end = i;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    std::wstring seg = path.substr(i, end - i);
    i = end + 1;
    if (seg.empty() || seg == L".") continue;
    // "D:\a\..\..\b" pushes "a", pops it, ignores the second ".." and ends as "D:\b". For
    // "\\srv\data\.." the two kept segments are not exceeded, so the share stays whole.
    if (seg == L".." && segments.size() > keep && segments.back() != L"..") {
      segments.pop_back();
      continue;
    }
    // Above the root there is nothing; a relative path keeps its leading "..".
    if (seg == L".." && !root.empty()) continue;
    segments.push_back(std::move(seg));
  }
  std::wstring out = root;
  for (size_t k = 0; k < segments.size(); ++k) {
    if (k > 0) out += L'\\';
    out += segments[k];
  }
  // "D:\" alone reads as the drive, as trimDirCandidate leaves it.
  if (out.size() == 3 && hasDrive(out)) out.pop_back();
  return out;
}

std::wstring absoluteDirPath(const std::wstring& path, const std::wstring& baseDir) {
  if (path.empty()) return path;
  if (isShare(path)) return lexicalDirPath(path);
  // "D:x" is relative to the current directory of that drive on Windows, which text alone cannot
  // resolve, so it is passed through.
  if (hasDrive(path)) return path.size() > 2 && isSeparator(path[2]) ? lexicalDirPath(path) : path;
  if (isSeparator(path[0]))
    return lexicalDirPath(hasDrive(baseDir) ? baseDir.substr(0, 2) + path : path);
  // "..\data" against "D:\app\kavri" becomes "D:\app\kavri\..\data" and folds to "D:\app\data".
  return lexicalDirPath(baseDir + L"\\" + path);
}

bool ensureDirectory(const std::wstring& path, const PathTest& isDirectory,
                     const PathTest& createDirectory) {
  if (path.empty()) return false;
  if (isDirectory(path)) return true;
  if (isDriveOnly(path)) return false;
  // Skipping "D:\" keeps the drive root out of the creation.
  size_t from = path.size() >= 2 && path[1] == L':' ? 3 : 0;
  // For "D:\a\b" the loop creates "D:\a" and the call after it "D:\a\b". Results are ignored
  // because a level may exist already; the final isDirectory decides.
  for (size_t i = from; i < path.size(); ++i) {
    if (path[i] == L'\\' && i > 0) createDirectory(path.substr(0, i));
  }
  createDirectory(path);
  return isDirectory(path);
}

std::wstring userDirWarning(const std::wstring& candidate) {
  return L"指定的用户数据目录不可用：\n" + candidate +
         L"\n\n已回退到默认目录（本次运行不会同步）。";
}

UserDirChoice resolveUserDir(const UserDirSources& src) {
  std::wstring candidate;
  if (src.optionGiven) candidate = src.expandEnv(src.optionValue);
  // An option that is present but expands to nothing does not block the lower sources, so the test
  // is on the candidate and not on optionGiven.
  if (candidate.empty() && src.envValue && !src.envValue->empty() &&
      src.envValue->size() <= kEnvUserDirMaxChars) {
    candidate = src.expandEnv(*src.envValue);
  }
  if (candidate.empty()) {
    if (std::optional<std::string> bytes = src.readPointerFile()) {
      candidate = decodePointerFile(*bytes, src.ansiDecode, src.expandEnv);
    }
  }
  UserDirChoice choice;
  if (!candidate.empty()) {
    // Trimming comes first, so "D:\" arrives as "D:" and ensureDirectory only tests it.
    candidate = absoluteDirPath(trimDirCandidate(candidate), src.exeDir);
    if (ensureDirectory(candidate, src.isDirectory, src.createDirectory)) {
      choice.dir = candidate;
      return choice;
    }
    choice.warning = userDirWarning(candidate);
  }
  choice.dir = src.exeDir + L"\\user";
  if (!src.isDirectory(choice.dir)) src.createDirectory(choice.dir);
  return choice;
}

}  // namespace kavri
