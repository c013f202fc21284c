#include "front/stand_aside.h"

#include <array>

namespace kavri {

namespace {

constexpr uint32_t kEsPassword = 0x20;

// Window classes of the displays of remote machines.
constexpr std::array<std::wstring_view, 5> kRemoteClasses = {
    L"TscShellContainerClass",      // Remote Desktop Connection
    L"VMwareUnityHostWndClass",     // a VMware guest's windows on the host's desktop
    L"VMPlayerFrame",               // VMware Player
    L"VMUIFrame",                   // VMware Workstation
    L"Transparent Windows Client",  // Citrix Workspace
};

// Programs whose windows are the screens of remote or virtual machines, whatever the
// toolkit names their classes (VirtualBox's are generic Qt ones).
constexpr std::array<std::wstring_view, 6> kRemotePrograms = {
    L"mstsc.exe",        L"msrdc.exe",   L"vmconnect.exe",
    L"virtualboxvm.exe", L"wfica32.exe", L"cdviewer.exe",
};

wchar_t lowerAscii(wchar_t c) {
  return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 0x20) : c;
}

bool equalNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

bool containsNoCase(std::wstring_view text, std::wstring_view part) {
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (equalNoCase(text.substr(i, part.size()), part)) return true;
  return false;
}

}  // namespace

bool isRemoteClient(std::wstring_view windowClass, std::wstring_view processName) {
  for (const std::wstring_view c : kRemoteClasses)
    if (windowClass == c) return true;
  for (const std::wstring_view p : kRemotePrograms)
    if (equalNoCase(processName, p)) return true;
  return false;
}

bool isPasswordEdit(std::wstring_view cls, uint32_t style) {
  // The bit means something else in other classes.
  return (style & kEsPassword) != 0 && containsNoCase(cls, L"edit");
}

bool isAboveUs(std::optional<uint32_t> theirs, uint32_t ours) {
  return !theirs || *theirs > ours;
}

StandAside keysStandAside(ForegroundFacts& facts) {
  if (isRemoteClient(facts.windowClass(), facts.processName())) return StandAside::remote;
  std::wstring cls;
  uint32_t style = 0;
  if (facts.focusedControl(cls, style) && isPasswordEdit(cls, style)) return StandAside::password;
  if (facts.accessiblePassword()) return StandAside::password;
  return StandAside::none;
}

bool cannotTypeThere(ForegroundFacts& facts) {
  return isAboveUs(facts.foregroundIntegrity(), facts.ownIntegrity());
}

std::wstring elevatedTip() {
  return L"kavri：无法在以管理员身份运行的窗口中输入";
}

}  // namespace kavri
