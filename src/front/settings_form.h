// The settings window without a window system: its controls in Tab order with their texts,
// where they go at a DPI (every text measured, none cut, none over another), and what each
// control shows of the settings and changes in them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/settings.h"

namespace kavri {

inline constexpr wchar_t kSettingsTitle[] = L"kavri 设置";

enum class FormKind { group, check, note, label, combo, button };

// Control ids (the end-to-end tests find the controls by them).
enum SettingsId : int {
  kSetGroupFuzzy = 2501,
  kSetFlatRising,
  kSetFlatRisingNote,
  kSetNasal,
  kSetNasalNote,
  kSetGroupCandidate,
  kSetPageSizeLabel,
  kSetPageSize,
  kSetLayoutLabel,
  kSetLayout,
  kSetFontSizeLabel,
  kSetFontSize,
  kSetThemeLabel,
  kSetTheme,
  kSetGroupKeys,
  kSetShiftTapLabel,
  kSetShiftTap,
  kSetShiftWhichLabel,
  kSetShiftWhich,
  kSetChinesePunct,
  kSetGroupStartup,
  kSetAutostart,
  kSetClose,
  // Added later, numbered after the others so that no earlier id moves.
  kSetGroupInput,
  kSetSchemeLabel,
  kSetScheme,
  kSetScriptLabel,
  kSetScript,
  kSetTypo,
  kSetPredict,
};

struct FormControl {
  int id = 0;
  FormKind kind = FormKind::label;
  std::wstring text;
  std::vector<std::wstring> items;  // of a combo box
};

// Every control, in Tab order (group boxes and texts take no focus).
const std::vector<FormControl>& settingsControls();

struct FormRect {
  int id = 0;
  int x = 0, y = 0, w = 0, h = 0;
};

struct FormLayout {
  int width = 0;  // the client area
  int height = 0;
  std::vector<FormRect> rects;  // in the order of settingsControls()
};

// Width in pixels of a text in the window's font, which is `fontPx` high at this DPI.
using FormTextWidth = std::function<int(const std::wstring& text)>;

// The font height of the window at a DPI.
int settingsFontPx(unsigned dpi);

// Where the controls go at `dpi`; a combo box's rectangle is its closed height (the glue
// adds the drop-down).
FormLayout settingsFormLayout(unsigned dpi, const FormTextWidth& width);

// What a control shows: the selected item of a combo box, 0 or 1 of a check box.
// autostart is the Run key's state, which lives outside settings.ini.
int formValue(const Settings& s, bool autostart, int id);
// The settings after the user set a control to `value`; the autostart box changes nothing
// here (the glue toggles the Run key).
void applyFormValue(Settings& s, int id, int value);
// Whether a control can be used: which Shift means nothing while a tap does nothing.
bool formEnabled(const Settings& s, int id);

}  // namespace kavri
