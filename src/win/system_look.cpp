#include "win/system_look.h"

#include <cwchar>

namespace kavri {

namespace {

constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Missing (older Windows, Wine) means light, as Windows itself reads it.
bool appsUseLightTheme() {
  DWORD value = 1;
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme", RRF_RT_REG_DWORD,
                   nullptr, &value, &size) != ERROR_SUCCESS)
    return true;
  return value != 0;
}

bool highContrastOn() {
  HIGHCONTRASTW hc{};
  hc.cbSize = sizeof(hc);
  if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(hc), &hc, 0)) return false;
  return (hc.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace

SystemLook readSystemLook() {
  SystemLook look;
  look.appsUseLight = appsUseLightTheme();
  look.highContrast = highContrastOn();
  if (look.highContrast) {
    look.colors.window = GetSysColor(COLOR_WINDOW);
    look.colors.windowText = GetSysColor(COLOR_WINDOWTEXT);
    look.colors.highlight = GetSysColor(COLOR_HIGHLIGHT);
    look.colors.highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  return look;
}

bool isLookChange(UINT msg, LPARAM lParam) {
  if (msg == WM_SYSCOLORCHANGE) return true;
  if (msg != WM_SETTINGCHANGE) return false;
  // The theme switch names "ImmersiveColorSet"; high contrast comes as SPI_SETHIGHCONTRAST
  // in wParam with no name. Any other named change is not ours.
  const auto* name = reinterpret_cast<const wchar_t*>(lParam);
  return !name || std::wcscmp(name, L"ImmersiveColorSet") == 0 ||
         std::wcscmp(name, L"WindowsThemeElement") == 0;
}

CandPalette currentPalette(ColorTheme theme) {
  return choosePalette(theme, readSystemLook());
}

}  // namespace kavri
