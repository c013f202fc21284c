/*
 * Chooses the user data directory by taking the first source that yields a non-empty candidate and
 * then trying to make that candidate a real directory. Only this one candidate is tried: if it
 * fails, the choice goes straight to the default with a warning, not on to the next source. The
 * callbacks in UserDirSources do the system work and must be set, since calling an empty
 * std::function throws.
 */
#include "front/main_userdir.h"

namespace kavri {
namespace {

bool isPointerTrim(char c) {
  return c == '\t' || c == ' ' || c == '"';
}

bool isDriveOnly(const std::wstring& p) {
  return p.size() == 2 && p[1] == L':';
}

}  // namespace

std::wstring decodePointerFile(std::string_view bytes, const AnsiDecoder& ansiDecode,
                               const EnvExpander& expandEnv) {
  // The cut comes before the byte-order mark is removed, so those three bytes count towards the
  // limit.
  std::string_view line = bytes.substr(0, kPointerFileMaxBytes);
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  line = line.substr(0, line.find_first_of("\r\n"));
  while (!line.empty() && isPointerTrim(line.front())) line.remove_prefix(1);
  while (!line.empty() && isPointerTrim(line.back())) line.remove_suffix(1);
  if (line.empty()) return {};
  std::wstring text;
  // Strict UTF-8 is tried first because ANSI text with non-ASCII letters rarely passes as UTF-8;
  // the reverse order could not tell them apart.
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

bool ensureDirectory(const std::wstring& path, const PathTest& isDirectory,
                     const PathTest& createDirectory) {
  if (path.empty()) return false;
  if (isDirectory(path)) return true;
  if (isDriveOnly(path)) return false;
  // Skipping "D:\" keeps the drive root out of the creation.
  size_t from = path.size() >= 2 && path[1] == L':' ? 3 : 0;
  // For "D:\a\b" the scan starts at 3, creates "D:\a" at index 4, and the call after the loop
  // creates the full path. Results on the way are ignored, since a level may already exist; the
  // final isDirectory decides.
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
  // An overlong value is treated like an unset one, so the pointer file is still consulted.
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
    // A candidate made only of backslashes and quotes becomes empty here; ensureDirectory then
    // refuses it and the warning is set.
    candidate = trimDirCandidate(candidate);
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
