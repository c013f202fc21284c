#include "front/settings_form.h"

#include <algorithm>

#include "front/names_layout.h"

namespace kavri {

namespace {

// Sizes at 96 DPI.
constexpr int kMargin = 12;
constexpr int kGroupPadX = 12;
constexpr int kGroupTop = 22;  // the group's caption line
constexpr int kGroupBottom = 10;
constexpr int kGroupGap = 10;
constexpr int kRowGap = 6;
constexpr int kCheckBox = 22;    // the box and its gap before the text
constexpr int kComboArrow = 30;  // the arrow and the edges
constexpr int kLabelGap = 10;
constexpr int kNoteIndent = 22;
constexpr int kButtonW = 88;
constexpr int kButtonH = 28;
constexpr int kMinContentW = 360;

std::vector<FormControl> makeControls() {
  return {
      {kSetGroupFuzzy, FormKind::group, L"模糊音", {}},
      {kSetFlatRising, FormKind::check, L"z/c/s = zh/ch/sh", {}},
      {kSetFlatRisingNote,
       FormKind::note,
       L"sishi 也找 shishi、shisi 的词；拼写完全相同的词仍在前",
       {}},
      {kSetNasal, FormKind::check, L"an/en/in = ang/eng/ing", {}},
      {kSetNasalNote, FormKind::note, L"jin 也找 jing 的词；拼写完全相同的词仍在前", {}},
      {kSetGroupCandidate, FormKind::group, L"候选窗", {}},
      {kSetPageSizeLabel, FormKind::label, L"每页候选数", {}},
      {kSetPageSize, FormKind::combo, L"", {L"5", L"6", L"7", L"8", L"9"}},
      {kSetLayoutLabel, FormKind::label, L"排列", {}},
      {kSetLayout, FormKind::combo, L"", {L"横排", L"竖排"}},
      {kSetFontSizeLabel, FormKind::label, L"字号", {}},
      {kSetFontSize, FormKind::combo, L"", {L"小", L"中", L"大"}},
      {kSetThemeLabel, FormKind::label, L"颜色", {}},
      {kSetTheme, FormKind::combo, L"", {L"跟随 Windows", L"浅色", L"深色"}},
      {kSetGroupKeys, FormKind::group, L"按键", {}},
      {kSetShiftTapLabel, FormKind::label, L"单按 Shift", {}},
      {kSetShiftTap, FormKind::combo, L"", {L"切换中文/英文", L"不做任何事"}},
      {kSetShiftWhichLabel, FormKind::label, L"哪个 Shift", {}},
      {kSetShiftWhich, FormKind::combo, L"", {L"左右均可", L"左 Shift", L"右 Shift"}},
      {kSetChinesePunct, FormKind::check, L"中文模式下输入中文标点", {}},
      {kSetGroupStartup, FormKind::group, L"启动", {}},
      {kSetAutostart, FormKind::check, L"开机自启", {}},
      {kSetClose, FormKind::button, L"关闭", {}},
  };
}

int widestItem(const FormControl& c, const FormTextWidth& width) {
  int w = 0;
  for (const std::wstring& item : c.items) w = std::max(w, width(item));
  return w;
}

}  // namespace

const std::vector<FormControl>& settingsControls() {
  static const std::vector<FormControl> s_controls = makeControls();
  return s_controls;
}

int settingsFontPx(unsigned dpi) {
  return scaleForDpi(14, dpi);
}

// Groups stack down the window; inside a group each row is a check box, a note under it,
// or a label with its combo box, the combo boxes of a group lined up after the widest label.
FormLayout settingsFormLayout(unsigned dpi, const FormTextWidth& width) {
  auto u = [dpi](int n) { return scaleForDpi(n, dpi); };
  const std::vector<FormControl>& controls = settingsControls();
  const int textH = settingsFontPx(dpi) * 4 / 3 + u(2);
  const int comboH = std::max(u(24), textH + u(6));
  const int checkH = std::max(u(20), textH);

  // The widest row decides the width of every group.
  int labelW = 0, comboW = 0, rowW = u(kMinContentW);
  for (const FormControl& c : controls) {
    if (c.kind == FormKind::label) labelW = std::max(labelW, width(c.text));
    if (c.kind == FormKind::combo) comboW = std::max(comboW, widestItem(c, width) + u(kComboArrow));
    if (c.kind == FormKind::check) rowW = std::max(rowW, u(kCheckBox) + width(c.text) + u(4));
    if (c.kind == FormKind::note) rowW = std::max(rowW, u(kNoteIndent) + width(c.text) + u(4));
    if (c.kind == FormKind::group) rowW = std::max(rowW, width(c.text) + u(16));
  }
  rowW = std::max(rowW, labelW + u(kLabelGap) + comboW);
  const int groupW = rowW + 2 * u(kGroupPadX);

  FormLayout out;
  out.width = groupW + 2 * u(kMargin);
  const int x0 = u(kMargin) + u(kGroupPadX);
  int y = u(kMargin);
  FormRect* group = nullptr;
  auto closeGroup = [&] {
    if (!group) return;
    y += u(kGroupBottom) - u(kRowGap);
    group->h = y - group->y;
    y += u(kGroupGap);
    group = nullptr;
  };
  out.rects.reserve(controls.size());
  for (const FormControl& c : controls) {
    FormRect r;
    r.id = c.id;
    switch (c.kind) {
      case FormKind::group:
        closeGroup();
        r = {c.id, u(kMargin), y, groupW, 0};
        y += u(kGroupTop);
        break;
      case FormKind::check:
        r = {c.id, x0, y, u(kCheckBox) + width(c.text) + u(4), checkH};
        y += checkH + u(kRowGap);
        break;
      case FormKind::note:
        r = {c.id, x0 + u(kNoteIndent), y, width(c.text) + u(4), textH};
        y += textH + u(kRowGap);
        break;
      case FormKind::label:
        r = {c.id, x0, y + (comboH - textH) / 2, labelW + u(2), textH};
        break;
      case FormKind::combo:
        r = {c.id, x0 + labelW + u(kLabelGap), y, comboW, comboH};
        y += comboH + u(kRowGap);
        break;
      case FormKind::button:
        closeGroup();
        r = {c.id, out.width - u(kMargin) - u(kButtonW), y, u(kButtonW),
             std::max(u(kButtonH), textH + u(8))};
        y += r.h + u(kMargin);
        break;
    }
    out.rects.push_back(r);
    if (c.kind == FormKind::group) group = &out.rects.back();
  }
  closeGroup();
  out.height = y;
  return out;
}

int formValue(const Settings& s, bool autostart, int id) {
  switch (id) {
    case kSetFlatRising:
      return s.flatRising ? 1 : 0;
    case kSetNasal:
      return s.nasal ? 1 : 0;
    case kSetPageSize:
      return std::clamp(s.pageSize, kMinPageSize, kMaxPageSize) - kMinPageSize;
    case kSetLayout:
      return static_cast<int>(s.layout);
    case kSetFontSize:
      return static_cast<int>(s.fontSize);
    case kSetTheme:
      return static_cast<int>(s.theme);
    case kSetShiftTap:
      return s.shiftKey == ShiftKeyChoice::off ? 1 : 0;
    case kSetShiftWhich:
      return s.shiftKey == ShiftKeyChoice::off ? 0 : static_cast<int>(s.shiftKey);
    case kSetChinesePunct:
      return s.chinesePunct ? 1 : 0;
    case kSetAutostart:
      return autostart ? 1 : 0;
    default:
      return 0;
  }
}

void applyFormValue(Settings& s, int id, int value) {
  switch (id) {
    case kSetFlatRising:
      s.flatRising = value != 0;
      break;
    case kSetNasal:
      s.nasal = value != 0;
      break;
    case kSetPageSize:
      s.pageSize = std::clamp(value + kMinPageSize, kMinPageSize, kMaxPageSize);
      break;
    case kSetLayout:
      s.layout = value == 1 ? CandLayoutKind::vertical : CandLayoutKind::horizontal;
      break;
    case kSetFontSize:
      s.fontSize = static_cast<CandFontSize>(std::clamp(value, 0, 2));
      break;
    case kSetTheme:
      s.theme = static_cast<ColorTheme>(std::clamp(value, 0, 2));
      break;
    case kSetShiftTap:
      // Switching comes back on either Shift: the one chosen before is not kept.
      if (value == 1) s.shiftKey = ShiftKeyChoice::off;
      if (value == 0 && s.shiftKey == ShiftKeyChoice::off) s.shiftKey = ShiftKeyChoice::both;
      break;
    case kSetShiftWhich:
      if (s.shiftKey != ShiftKeyChoice::off)
        s.shiftKey = static_cast<ShiftKeyChoice>(std::clamp(value, 0, 2));
      break;
    case kSetChinesePunct:
      s.chinesePunct = value != 0;
      break;
    default:
      break;
  }
}

bool formEnabled(const Settings& s, int id) {
  if (id == kSetShiftWhich || id == kSetShiftWhichLabel) return s.shiftKey != ShiftKeyChoice::off;
  return true;
}

}  // namespace kavri
