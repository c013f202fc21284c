/*
 * Holds the settings form as one table of controls, works out their rectangles from measured text
 * widths, and translates between control values and Settings. settingsFormLayout goes through the
 * table twice, first for the column widths and then for the positions, so the order of the table
 * is the order on screen. formValue and applyFormValue use a check state or a combo index as the
 * value and must agree for each setting. The autostart state is not part of Settings and is passed
 * in for reading.
 */
#include "front/settings_form.h"

#include <algorithm>
#include <cstdint>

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
constexpr int kMinContentW = 200;

// The order carries meaning: a control belongs to the last group before it, and a label must stand
// directly before its combo box because the two share a row. The position of a combo item is the
// value that formValue and applyFormValue exchange, so items must keep the order of the enum
// values, and the first page size must stand for kMinPageSize.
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
      {kSetGroupInput, FormKind::group, L"输入", {}},
      {kSetSchemeLabel, FormKind::label, L"拼音方案", {}},
      {kSetScheme,
       FormKind::combo,
       L"",
       {L"全拼", L"微软双拼", L"小鹤双拼", L"自然码", L"搜狗双拼", L"智能ABC", L"拼音加加"}},
      {kSetScriptLabel, FormKind::label, L"字形", {}},
      {kSetScript, FormKind::combo, L"", {L"简体", L"繁體", L"繁體（台灣）", L"繁體（香港）"}},
      {kSetTypo, FormKind::check, L"容错：jign 也当 jing 输入", {}},
      {kSetPredict, FormKind::check, L"联想：上屏后列出接下来的词", {}},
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

// Built on the first call and kept for the rest of the run, so the reference and the rectangles'
// matching order stay stable.
const std::vector<FormControl>& settingsControls() {
  static const std::vector<FormControl> s_controls = makeControls();
  return s_controls;
}

int settingsFontPx(unsigned dpi) {
  return scaleForDpi(14, dpi);
}

// The fuzzy switches and the start-up on the left, the candidate window and the keys on the
// right: two short columns fit a small screen at a high DPI where one long one would not.
int columnOf(int groupId) {
  // Any other id lands on the left, so a new group meant for the right column has to be named
  // here.
  return groupId == kSetGroupCandidate || groupId == kSetGroupKeys ? 1 : 0;
}

// Groups stack down their column; inside a group each row is a check box, a note under it,
// or a label with its combo box, the combo boxes of a column lined up after its widest label.
FormLayout settingsFormLayout(unsigned dpi, const FormTextWidth& width) {
  auto u = [dpi](int n) { return scaleForDpi(n, dpi); };
  const std::vector<FormControl>& controls = settingsControls();
  // Multiplying before dividing keeps the fraction until the end. At 96 DPI the font is 14, so
  // textH is 18 + 2 = 20, comboH 26, checkH 20 and buttonH 28; at other scales the text may
  // outgrow the fixed minimums.
  const int textH = settingsFontPx(dpi) * 4 / 3 + u(2);
  const int comboH = std::max(u(24), textH + u(6));
  const int checkH = std::max(u(20), textH);
  const int buttonH = std::max(u(kButtonH), textH + u(8));

  // The widest row of a column decides the width of its groups.
  int labelW[2] = {0, 0}, comboW[2] = {0, 0};
  int rowW[2] = {u(kMinContentW), u(kMinContentW)};
  int col = 0;
  for (const FormControl& c : controls) {
    // The column holds until the next group. The button near the end of the table matches none of
    // the tests below and widens nothing.
    if (c.kind == FormKind::group) col = columnOf(c.id);
    int& row = rowW[col];
    if (c.kind == FormKind::label) labelW[col] = std::max(labelW[col], width(c.text));
    if (c.kind == FormKind::combo)
      comboW[col] = std::max(comboW[col], widestItem(c, width) + u(kComboArrow));
    if (c.kind == FormKind::check) row = std::max(row, u(kCheckBox) + width(c.text) + u(4));
    if (c.kind == FormKind::note) row = std::max(row, u(kNoteIndent) + width(c.text) + u(4));
    if (c.kind == FormKind::group) row = std::max(row, width(c.text) + u(16));
  }
  int groupW[2], groupX[2];
  for (int i = 0; i < 2; ++i) {
    // The widest label and the widest combo box may come from different rows, so their sum is only
    // known after the pass. At 96 DPI a label of 60 and a combo of 120 need 60 + 10 + 120 = 190,
    // the minimum of 200 wins, and the group becomes 224 wide.
    rowW[i] = std::max(rowW[i], labelW[i] + u(kLabelGap) + comboW[i]);
    groupW[i] = rowW[i] + 2 * u(kGroupPadX);
  }
  groupX[0] = u(kMargin);
  groupX[1] = groupX[0] + groupW[0] + u(kGroupGap);

  FormLayout out;
  out.width = groupX[1] + groupW[1] + u(kMargin);
  int y[2] = {u(kMargin), u(kMargin)};
  // SIZE_MAX means that no group is open.
  size_t group = SIZE_MAX;  // index of the open group's rectangle
  col = 0;
  // Every row leaves a row gap behind it, which is swapped here for the bottom padding. At 96 DPI
  // a group at 12 with one 20-pixel check box runs 34, 60, 64, so its height is 52 and the next
  // group starts at 74. It works on the current col, so it has to run before col changes.
  auto closeGroup = [&] {
    if (group == SIZE_MAX) return;
    y[col] += u(kGroupBottom) - u(kRowGap);
    out.rects[group].h = y[col] - out.rects[group].y;
    y[col] += u(kGroupGap);
    group = SIZE_MAX;
  };
  out.rects.reserve(controls.size());
  for (const FormControl& c : controls) {
    const int x0 = groupX[col] + u(kGroupPadX);
    // Bound to the column as it is before the switch. The group case may change col, which is why
    // it uses y[col] and groupX[col] instead of at and x0.
    int& at = y[col];
    FormRect r;
    switch (c.kind) {
      case FormKind::group:
        closeGroup();
        col = columnOf(c.id);
        // The height is still unknown and stays 0 until closeGroup fills it in.
        r = {c.id, groupX[col], y[col], groupW[col], 0};
        y[col] += u(kGroupTop);
        break;
      case FormKind::check:
        r = {c.id, x0, at, u(kCheckBox) + width(c.text) + u(4), checkH};
        at += checkH + u(kRowGap);
        break;
      case FormKind::note:
        r = {c.id, x0 + u(kNoteIndent), at, width(c.text) + u(4), textH};
        at += textH + u(kRowGap);
        break;
      case FormKind::label:
        // Leaves the column's position unchanged so that the combo box that follows lands on the
        // same row. The offset centres the text: (26 - 20) / 2 = 3 pixels at 96 DPI.
        r = {c.id, x0, at + (comboH - textH) / 2, labelW[col] + u(2), textH};
        break;
      case FormKind::combo:
        r = {c.id, x0 + labelW[col] + u(kLabelGap), at, comboW[col], comboH};
        at += comboH + u(kRowGap);
        break;
      case FormKind::button: {
        closeGroup();
        // The last group is closed first so that its padding and gap count, then the button goes
        // below the longer column. Setting both positions past the button makes the final height
        // include it and the margin.
        const int bottom = std::max(y[0], y[1]);
        r = {c.id, out.width - u(kMargin) - u(kButtonW), bottom, u(kButtonW), buttonH};
        y[0] = y[1] = bottom + buttonH + u(kMargin);
        break;
      }
    }
    out.rects.push_back(r);
    // Recorded after the push, when the group's own rectangle is the last one; closeGroup has
    // already finished the previous group by then.
    if (c.kind == FormKind::group) group = out.rects.size() - 1;
  }
  // Does nothing after a button, which has closed its group; a table ending in any other row
  // relies on it.
  closeGroup();
  out.height = std::max(y[0], y[1]);
  return out;
}

int formValue(const Settings& s, bool autostart, int id) {
  switch (id) {
    case kSetFlatRising:
      return s.flatRising ? 1 : 0;
    case kSetNasal:
      return s.nasal ? 1 : 0;
    case kSetPageSize:
      // Clamping before the subtraction keeps the index within the list even for a stored size out
      // of range, which then shows as the nearest end.
      return std::clamp(s.pageSize, kMinPageSize, kMaxPageSize) - kMinPageSize;
    case kSetLayout:
      return static_cast<int>(s.layout);
    case kSetFontSize:
      return static_cast<int>(s.fontSize);
    case kSetTheme:
      return static_cast<int>(s.theme);
    case kSetShiftTap:
      // Two combo boxes share the one field shiftKey: this one shows whether it is off, the next
      // one which side is used.
      return s.shiftKey == ShiftKeyChoice::off ? 1 : 0;
    case kSetShiftWhich:
      // While the key is off there is no side to show, so the disabled box displays its first
      // item.
      return s.shiftKey == ShiftKeyChoice::off ? 0 : static_cast<int>(s.shiftKey);
    case kSetChinesePunct:
      return s.chinesePunct ? 1 : 0;
    case kSetScheme:
      return static_cast<int>(s.scheme);
    case kSetScript:
      return static_cast<int>(s.script);
    case kSetTypo:
      return s.typo ? 1 : 0;
    case kSetPredict:
      return s.predict ? 1 : 0;
    case kSetAutostart:
      return autostart ? 1 : 0;
    default:
      return 0;
  }
}

// Takes the values formValue returns. kSetAutostart has no case and falls to the default, leaving
// Settings untouched, so the caller has to handle it.
void applyFormValue(Settings& s, int id, int value) {
  switch (id) {
    case kSetFlatRising:
      s.flatRising = value != 0;
      break;
    case kSetNasal:
      s.nasal = value != 0;
      break;
    case kSetPageSize:
      // The clamp also covers the −1 of a combo box without a selection, which ends as the
      // smallest size.
      s.pageSize = std::clamp(value + kMinPageSize, kMinPageSize, kMaxPageSize);
      break;
    case kSetLayout:
      s.layout = value == 1 ? CandLayoutKind::vertical : CandLayoutKind::horizontal;
      break;
    case kSetFontSize:
      // The clamp comes before the cast so that an odd index cannot become a value outside the
      // three items; the bound must grow with the list.
      s.fontSize = static_cast<CandFontSize>(std::clamp(value, 0, 2));
      break;
    case kSetTheme:
      s.theme = static_cast<ColorTheme>(std::clamp(value, 0, 2));
      break;
    case kSetShiftTap:
      // Switching comes back on either Shift: the one chosen before is not kept.
      if (value == 1) s.shiftKey = ShiftKeyChoice::off;
      // The test for off matters: choosing "switch" again while it is already active must not
      // reset a left or right choice to both.
      if (value == 0 && s.shiftKey == ShiftKeyChoice::off) s.shiftKey = ShiftKeyChoice::both;
      break;
    case kSetShiftWhich:
      // Without this test, a side arriving while the key is off would turn it back on.
      if (s.shiftKey != ShiftKeyChoice::off)
        s.shiftKey = static_cast<ShiftKeyChoice>(std::clamp(value, 0, 2));
      break;
    case kSetChinesePunct:
      s.chinesePunct = value != 0;
      break;
    case kSetScheme:
      // Seven items in the table give 0 to 6; an added scheme needs this bound raised, or it would
      // be stored as the one before it.
      s.scheme = static_cast<PinyinScheme>(std::clamp(value, 0, 6));
      break;
    case kSetScript:
      s.script = static_cast<OutputScript>(std::clamp(value, 0, 3));
      break;
    case kSetTypo:
      s.typo = value != 0;
      break;
    case kSetPredict:
      s.predict = value != 0;
      break;
    default:
      break;
  }
}

bool formEnabled(const Settings& s, int id) {
  // Depends on the value of kSetShiftTap, so the enabled state has to be asked again after that
  // one changes.
  if (id == kSetShiftWhich || id == kSetShiftWhichLabel) return s.shiftKey != ShiftKeyChoice::off;
  return true;
}

}  // namespace kavri
