#include "front/main_userdir.h"

namespace kavri {
namespace {

bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

void appendUtf16(std::wstring& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<wchar_t>(cp));
    return;
  }
  cp -= 0x10000;
  out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
  out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
}

// Length of the sequence starting at s[i] and its code point; 0 when invalid.
size_t decodeOne(std::string_view s, size_t i, char32_t& cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char lead = b(0);
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;  // overlong
    if (lead == 0xED) hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;  // overlong
    if (lead == 0xF4) hi = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (i + len > s.size() || b(1) < lo || b(1) > hi) return 0;
  for (size_t k = 1; k < len; ++k) {
    if (!isContinuation(b(k))) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  return len;
}

bool isPointerTrim(char c) {
  return c == '\t' || c == ' ' || c == '"';
}

bool isDriveOnly(const std::wstring& p) {
  return p.size() == 2 && p[1] == L':';
}

}  // namespace

bool utf8ToUtf16Strict(std::string_view bytes, std::wstring& out) {
  out.clear();
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    size_t len = decodeOne(bytes, i, cp);
    if (len == 0) {
      out.clear();
      return false;
    }
    appendUtf16(out, cp);
    i += len;
  }
  return true;
}

std::wstring decodePointerFile(std::string_view bytes, const AnsiDecoder& ansiDecode,
                               const EnvExpander& expandEnv) {
  std::string_view line = bytes.substr(0, kPointerFileMaxBytes);
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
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

bool ensureDirectory(const std::wstring& path, const PathTest& isDirectory,
                     const PathTest& createDirectory) {
  if (path.empty()) return false;
  if (isDirectory(path)) return true;
  if (isDriveOnly(path)) return false;
  // Skipping "D:\" keeps the drive root out of the creation.
  size_t from = path.size() >= 2 && path[1] == L':' ? 3 : 0;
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
