// Where the user data lives: the decoding of the pointer file kavri_userdir.txt and the
// precedence "--userdir=" > KAVRI_USERDIR > pointer file > "user" beside the executable.
// Every file-system and Win32 call comes in as a function so that the rules can be tested.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/utf.h"

namespace kavri {

// Wide strings here hold UTF-16 code units, whatever the width of wchar_t.
using AnsiDecoder = std::function<std::wstring(std::string_view)>;
using EnvExpander = std::function<std::wstring(const std::wstring&)>;
using PathTest = std::function<bool(const std::wstring&)>;

// Only this many bytes of the pointer file are looked at.
inline constexpr size_t kPointerFileMaxBytes = 1023;
// Longest KAVRI_USERDIR value taken (it must fit a 260-unit buffer with its terminator).
inline constexpr size_t kEnvUserDirMaxChars = 259;

// The directory named by the pointer file's bytes: the first line of at most 1023 bytes,
// without a UTF-8 byte-order mark, trimmed of tabs, blanks and double quotes at both ends,
// decoded as UTF-8 or else by ansiDecode, with environment variables expanded. Empty when
// the line holds nothing.
std::wstring decodePointerFile(std::string_view bytes, const AnsiDecoder& ansiDecode,
                               const EnvExpander& expandEnv);

// The directory of the executable from its module path: everything before the last
// backslash, "." when there is none.
std::wstring dirOfModulePath(const std::wstring& modulePath);

// path without trailing backslashes and double quotes.
std::wstring trimDirCandidate(std::wstring path);

// path with '/' read as '\', repeated separators as one, "." and ".." segments folded away
// (".." never climbs above the drive or the share) and no trailing backslash.
std::wstring lexicalDirPath(const std::wstring& path);

// path made absolute against baseDir, then lexicalDirPath: a relative path ("sync\kavri",
// "..\data") lies inside or beside baseDir, a path from the root ("\sync") on baseDir's
// drive; a drive path ("D:\x"), a share ("\\server\share") and a drive without a
// separator ("D:", "D:x") stay as they are.
std::wstring absoluteDirPath(const std::wstring& path, const std::wstring& baseDir);

// Makes path an existing directory, creating it level by level from the left. A drive
// root ("D:\") is never created and a bare drive ("D:") is only tested. True when path is
// a directory afterwards.
bool ensureDirectory(const std::wstring& path, const PathTest& isDirectory,
                     const PathTest& createDirectory);

// The warning shown when a configured user data directory cannot be used.
std::wstring userDirWarning(const std::wstring& candidate);

struct UserDirSources {
  bool optionGiven = false;              // "--userdir=" present
  std::wstring optionValue;              // its value
  std::optional<std::wstring> envValue;  // KAVRI_USERDIR when set
  // The pointer file's bytes when it opens (reading at most kPointerFileMaxBytes will do).
  std::function<std::optional<std::string>()> readPointerFile;
  AnsiDecoder ansiDecode;
  EnvExpander expandEnv;
  PathTest isDirectory;
  PathTest createDirectory;
  std::wstring exeDir;
};

struct UserDirChoice {
  std::wstring dir;
  std::wstring warning;  // non-empty when a configured directory was unusable
};

// The user data directory for this run. A relative configured directory lies in exeDir, so
// that the autostart and a start from anywhere else find the same one. An unusable
// configured directory falls back to exeDir + "\user" with a warning; the default itself is
// created silently when missing.
UserDirChoice resolveUserDir(const UserDirSources& sources);

}  // namespace kavri
