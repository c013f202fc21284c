#include "win/stand_aside_win.h"

#include "win/handles.h"
#include "win/uia_caret.h"

namespace kavri {

namespace {

std::optional<uint32_t> integrityOf(HANDLE process) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &raw)) return std::nullopt;
  UniqueHandle token(raw);
  alignas(TOKEN_MANDATORY_LABEL) BYTE buffer[64];
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenIntegrityLevel, buffer, sizeof buffer, &size))
    return std::nullopt;
  const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer);
  PSID sid = label->Label.Sid;
  if (!sid || !IsValidSid(sid)) return std::nullopt;
  const UCHAR count = *GetSidSubAuthorityCount(sid);
  if (count == 0) return std::nullopt;
  return static_cast<uint32_t>(*GetSidSubAuthority(sid, count - 1u));
}

std::wstring fileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

class WinFacts : public ForegroundFacts {
 public:
  explicit WinFacts(HWND fg) : fg_(fg) {}

  std::wstring windowClass() override {
    wchar_t name[128] = {};
    const int n = GetClassNameW(fg_, name, 128);
    return std::wstring(name, n > 0 ? static_cast<size_t>(n) : 0);
  }
  std::wstring processName() override {
    // Opening a process for every key would cost too much: one name per window.
    static HWND s_window = nullptr;
    static std::wstring s_name;
    if (fg_ == s_window) return s_name;
    s_window = fg_;
    s_name.clear();
    DWORD pid = 0;
    GetWindowThreadProcessId(fg_, &pid);
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return s_name;
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    if (QueryFullProcessImageNameW(process.get(), 0, path, &size))
      s_name = fileNameOf(std::wstring(path, size));
    return s_name;
  }
  bool focusedControl(std::wstring& cls, uint32_t& style) override {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    const DWORD thread = GetWindowThreadProcessId(fg_, nullptr);
    if (thread == 0 || !GetGUIThreadInfo(thread, &info) || !info.hwndFocus) return false;
    wchar_t name[128] = {};
    const int n = GetClassNameW(info.hwndFocus, name, 128);
    cls.assign(name, n > 0 ? static_cast<size_t>(n) : 0);
    style = static_cast<uint32_t>(GetWindowLongW(info.hwndFocus, GWL_STYLE));
    return true;
  }
  bool accessiblePassword() override { return uiaPasswordFocus(fg_); }
  std::optional<uint32_t> foregroundIntegrity() override {
    DWORD pid = 0;
    GetWindowThreadProcessId(fg_, &pid);
    if (pid == 0) return ownIntegrity();  // nothing to say about a window without one
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return std::nullopt;
    return integrityOf(process.get());
  }
  uint32_t ownIntegrity() override {
    return integrityOf(GetCurrentProcess()).value_or(kIntegrityMedium);
  }

 private:
  HWND fg_;
};

}  // namespace

StandAside keysStandAsideFor(HWND foreground) {
  if (!foreground) return StandAside::none;
  WinFacts facts(foreground);
  return keysStandAside(facts);
}

bool cannotTypeIn(HWND foreground) {
  if (!foreground) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(foreground, &pid);
  if (pid == GetCurrentProcessId()) return false;
  WinFacts facts(foreground);
  return cannotTypeThere(facts);
}

}  // namespace kavri
