/*
 * Checks the settings form as plain data. The geometry tests give settingsFormLayout a made-up
 * text width and compare the rectangles it returns with settingsControls, index by index, using
 * inside and overlap. The last test needs no rectangles: it writes control values into a Settings
 * record with applyFormValue, then looks at the fields or asks formValue for the control's value.
 * That one record is carried from step to step, so the order of the calls matters.
 */
#include "front/settings_form.h"

#include <gtest/gtest.h>

#include <string>

namespace kavri {
namespace {

// A font that takes its height for an ideograph and a little over half for anything else,
// as the window's font roughly does.
FormTextWidth fakeFont(unsigned dpi) {
  const int px = settingsFontPx(dpi);
  return [px](const std::wstring& text) {
    int w = 0;
    // Each character is rounded down before it is added: at 16 px a letter takes 16 * 6 / 10 = 9,
    // so two letters and an ideograph make 9 + 9 + 16 = 34.
    for (wchar_t c : text) w += c < 0x2E80 ? px * 6 / 10 : px;
    return w;
  };
}

bool inside(const FormRect& in, const FormRect& out) {
  return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w &&
         in.y + in.h <= out.y + out.h;
}

// Strict comparisons let neighbours touch: with a at x 0, 10 wide, and b at x 10, the test 10 < 10
// fails and nothing overlaps.
bool overlap(const FormRect& a, const FormRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(SettingsForm, NoControlCutOrOverAnotherAtAnyDpi) {
  const auto& controls = settingsControls();
  for (unsigned dpi : {96u, 120u, 144u, 192u}) {
    SCOPED_TRACE(dpi);
    const FormTextWidth width = fakeFont(dpi);
    const FormLayout layout = settingsFormLayout(dpi, width);
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(layout.rects.size(), controls.size());
    const FormRect client{0, 0, 0, layout.width, layout.height};
    const int textH = settingsFontPx(dpi) * 4 / 3;
    const FormRect* group = nullptr;
    for (size_t i = 0; i < controls.size(); ++i) {
      const FormControl& c = controls[i];
      const FormRect& r = layout.rects[i];
      SCOPED_TRACE(r.id);
      EXPECT_EQ(r.id, c.id);
      EXPECT_TRUE(inside(r, client));
      // A group owns the controls listed after it, up to the next group or button, so the order of
      // settingsControls carries the nesting.
      if (c.kind == FormKind::group) {
        group = &r;
        EXPECT_GE(r.w, width(c.text));
        continue;
      }
      if (c.kind == FormKind::button) group = nullptr;
      if (group) {
        EXPECT_TRUE(inside(r, *group)) << "inside its group";
      }
      EXPECT_GE(r.h, textH) << "a whole line of text";
      int need = width(c.text);
      if (c.kind == FormKind::check) need += settingsFontPx(dpi);  // the box
      if (c.kind == FormKind::combo)
        for (const std::wstring& item : c.items) need = std::max(need, width(item) + textH);
      EXPECT_GE(r.w, need) << "the text is not cut";
      // Looking only at earlier controls meets each pair once. Groups are passed over because they
      // surround their own controls.
      for (size_t j = 0; j < i; ++j) {
        if (controls[j].kind == FormKind::group) continue;
        EXPECT_FALSE(overlap(r, layout.rects[j])) << "over " << layout.rects[j].id;
      }
    }
    // Groups follow one another without overlapping.
    for (size_t i = 0; i < controls.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (controls[i].kind == FormKind::group && controls[j].kind == FormKind::group) {
          EXPECT_FALSE(overlap(layout.rects[i], layout.rects[j]));
        }
  }
}

TEST(SettingsForm, GrowsWithTheDpi) {
  const FormLayout at96 = settingsFormLayout(96, fakeFont(96));
  const FormLayout at192 = settingsFormLayout(192, fakeFont(192));
  EXPECT_NEAR(at192.width, 2 * at96.width, 4);
  // Height may drift by a twenty-fifth of the smaller form: 500 at 96 dpi allows 980 to 1020 at
  // 192.
  EXPECT_NEAR(at192.height, 2 * at96.height, at96.height / 25);
}

TEST(SettingsForm, ControlsShowAndChangeTheSettings) {
  Settings s;
  // The value is a position in the list, not the size itself: 0 gives 5 and 4 gives 9.
  applyFormValue(s, kSetPageSize, 0);
  EXPECT_EQ(s.pageSize, 5);
  EXPECT_EQ(formValue(s, false, kSetPageSize), 0);
  applyFormValue(s, kSetPageSize, 4);
  EXPECT_EQ(s.pageSize, 9);
  applyFormValue(s, kSetLayout, 1);
  EXPECT_EQ(s.layout, CandLayoutKind::vertical);
  applyFormValue(s, kSetTheme, 2);
  EXPECT_EQ(s.theme, ColorTheme::dark);
  EXPECT_EQ(formValue(s, false, kSetTheme), 2);
  applyFormValue(s, kSetFontSize, 0);
  EXPECT_EQ(s.fontSize, CandFontSize::small);
  applyFormValue(s, kSetFlatRising, 0);
  applyFormValue(s, kSetChinesePunct, 0);
  EXPECT_FALSE(s.flatRising);
  EXPECT_FALSE(s.chinesePunct);
  EXPECT_EQ(formValue(s, false, kSetFlatRising), 0);
  // Autostart is answered from the flag passed in, not from the record.
  EXPECT_EQ(formValue(s, true, kSetAutostart), 1);
  applyFormValue(s, kSetScheme, 2);
  applyFormValue(s, kSetScript, 3);
  applyFormValue(s, kSetTypo, 0);
  applyFormValue(s, kSetPredict, 1);
  EXPECT_EQ(s.scheme, PinyinScheme::xiaohe);
  EXPECT_EQ(s.script, OutputScript::hk);
  EXPECT_TRUE(!s.typo && s.predict);
  EXPECT_EQ(formValue(s, false, kSetScheme), 2);
  EXPECT_EQ(formValue(s, false, kSetScript), 3);

  // Which Shift means something only while a tap switches.
  applyFormValue(s, kSetShiftWhich, 2);
  EXPECT_EQ(s.shiftKey, ShiftKeyChoice::right);
  applyFormValue(s, kSetShiftTap, 1);
  EXPECT_EQ(s.shiftKey, ShiftKeyChoice::off);
  EXPECT_FALSE(formEnabled(s, kSetShiftWhich));
  applyFormValue(s, kSetShiftWhich, 1);
  EXPECT_EQ(s.shiftKey, ShiftKeyChoice::off);
  // Turning the tap back on gives both, not the right Shift chosen earlier: off took the place of
  // that choice in the same field.
  applyFormValue(s, kSetShiftTap, 0);
  EXPECT_EQ(s.shiftKey, ShiftKeyChoice::both);
  EXPECT_TRUE(formEnabled(s, kSetShiftWhich));
  applyFormValue(s, kSetShiftWhich, 1);
  EXPECT_EQ(formValue(s, false, kSetShiftWhich), 1);
  EXPECT_EQ(formValue(s, false, kSetShiftTap), 0);
}

}  // namespace
}  // namespace kavri
