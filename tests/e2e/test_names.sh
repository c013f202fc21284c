#!/usr/bin/env bash
# The names window under Wine: import from the paste box, the clipboard and files (GBK and
# UTF-8), the list with its count label, the letter jump, delete with confirmation, clearing
# a category, editing a reading that then converts that way, and the import-error window
# opened by a click on the status line or by "--demo-imperr"; at 96 and 144 DPI.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

kNames=kavri_config
kErrors=kavri_imperr
kEdit=kavri_edit
kNamesTitle='^kavri 设置 - 名单管理$'
# Control ids of the names window.
kList=2001
kPaste=2002
kImportText=2003
kImportFile=2005
kStatus=2006
kOrg=2008
kLabel=2009
kImportClip=2010
kFilter=2016
kClear=2017
# A character that the reading table does not have: its names fail to import.
kNoReading=桛

names_lines() { e2e_list_lines "$kNames" "$kList"; }
names_label() { e2e_control_text "$kNames" "$kLabel"; }
names_status() { e2e_control_text "$kNames" "$kStatus"; }
label_is() { [[ "$(names_label)" == "$1" ]]; }
status_has() { [[ "$(names_status)" == *"$1"* ]]; }
lines_are() { [[ "$(names_lines)" == "$1" ]]; }

wait_label() {
  e2e_wait_for 15 label_is "$1" || e2e_fail "count label: expected '$1', got '$(names_label)'"
}
wait_status() {
  e2e_wait_for 15 status_has "$1" || e2e_fail "status: expected '$1' in '$(names_status)'"
}
expect_lines() {
  e2e_wait_for 10 lines_are "$1" || e2e_fail "list: expected '$1', got '$(names_lines)'"
}

# Starts kavri.exe with the names window open (ARGS default to "--config") and focuses it.
open_names() {
  e2e_start_kavri "${@:---config}"
  NAMES_WIN=$(e2e_find_window "$kNamesTitle" 30) || e2e_fail "the names window did not appear"
  e2e_focus "$NAMES_WIN"
}

# Imports TEXT through the paste box: pasted with Ctrl+V, then the import button. On a busy
# machine the click can reach the box after Ctrl+V did, and the clipboard can lose its text,
# so both are done again until the box holds text.
paste_import() {
  local try
  for try in 1 2 3; do
    e2e_clip_set "$1" || continue
    e2e_click_control "$kNames" "$kPaste"
    sleep 0.2
    e2e_key ctrl+v
    e2e_wait_for 5 eval '[[ -n "$(e2e_control_text "$kNames" "$kPaste")" ]]' && break
  done
  [[ -n "$(e2e_control_text "$kNames" "$kPaste")" ]] || e2e_fail "nothing was pasted"
  e2e_click_control "$kNames" "$kImportText"
}

# Clicks the first line of the list, which selects it.
click_first_line() {
  local l t r b
  read -r l t r b <<<"$(e2e_probe --class="$kNames" --rect="$kList")"
  e2e_click_at $((l + 60)) $((t + 10))
}

# A Shift tap: Chinese input off, so that letters reach the window as they are.
english_mode() { e2e_key shift; }

# Answers the message box captioned "kavri" with its default button (Yes) and returns its
# text.
answer_yes() {
  local box
  box=$(e2e_find_window '^kavri$' 10) || e2e_fail "no confirmation appeared"
  e2e_window_text kavri '#32770'
  e2e_focus "$box"
  e2e_key Return
  e2e_wait_for 10 eval '! timeout 5 xdotool search --onlyvisible --name "^kavri$" >/dev/null' ||
    e2e_fail "the confirmation stayed open"
}

# Mean level (0-255) of the client area of the window of CLASS on the screen.
client_level() {
  local l t r b
  read -r l t r b <<<"$(e2e_probe --class="$1" --rect=0)"
  timeout 20 xwd -root -silent |
    timeout 20 convert xwd:- -crop "$((r - l))x$((b - t))+$l+$t" -format '%[fx:int(255*mean)]' info:
}
client_painted() { (($(client_level "$1") > 150)); }

# A screenshot once the window of CLASS has painted its light face (a fresh window is black
# under Xvfb until it paints).
shot_painted() {
  e2e_wait_for 10 client_painted "$2" || e2e_fail "window $2 did not paint"
  e2e_screenshot "$1" >/dev/null
}

# Wine without a window manager leaves a window that opens wholly over another window of the
# program black (on Windows it paints); moved clear of it, it paints, and its picture shows
# what the user sees.
shot_moved_clear() {
  local win
  win=$(e2e_find_window "$2") || e2e_fail "no window $2"
  timeout 5 xdotool windowmove --sync "$win" 700 480 || true
  shot_painted "$1" "$3"
}

user_dict_has() { grep -q "$1" "$E2E_CASE_DIR/user/user_dict.txt" 2>/dev/null; }

t_paste_and_clipboard_import_fill_the_list() {
  open_names
  wait_label "已导入名单（全部，0 条）"
  shot_painted names.empty "$kNames"
  paste_import $'张三\n王'"$kNoReading"$'\n'
  wait_label "已导入名单（全部，1 条）"
  expect_lines "[人] [Z] 张三    zhang san"
  wait_status "读取 2 行：成功 1，已存在跳过 0，非名称跳过 0，失败 1"$'\n'"【点击这里看全部失败明细】第 2 行「王${kNoReading}」"
  [[ -z "$(e2e_control_text "$kNames" "$kPaste")" ]] || e2e_fail "the paste box was not emptied"
  # From the paste box Tab reaches the import button, and Enter presses it.
  e2e_clip_set $'李四\n'
  e2e_key ctrl+v Tab Return
  wait_label "已导入名单（全部，2 条）"
  # Organisations from the clipboard; the name already in the list is skipped.
  e2e_click_control "$kNames" "$kOrg"
  e2e_clip_set $'名称\n1. 北京大学\n张三\n'
  e2e_click_control "$kNames" "$kImportClip"
  wait_label "已导入名单（全部，3 条）"
  expect_lines $'[司] [B] 北京大学    bei jing da xue\n[人] [L] 李四    li si\n[人] [Z] 张三    zhang san'
  wait_status "从剪贴板读取 3 行：成功 1，已存在跳过 1，非名称跳过 1，失败 0"
  e2e_wait_for 15 user_dict_has 北京大学 || e2e_fail "the import was not saved"
  shot_painted names.imported "$kNames"
}

t_status_click_opens_the_import_errors() {
  open_names
  paste_import $'李四\n王'"$kNoReading"$'\n陈'"$kNoReading"$'明\n周'"$kNoReading"$'\n'
  wait_status $'失败 3\n【点击这里看全部失败明细】第 2 行'
  # The status line's link and hand cursor: a shot of what the user clicks.
  shot_painted names.status_failures "$kNames"
  e2e_click_control "$kNames" "$kStatus"
  e2e_find_window '^导入失败的明细$' 15 >/dev/null || e2e_fail "the import-error window did not open"
  local expected=$'第 2 行「王'"$kNoReading"$'」：未收录的字：'"$kNoReading"$'\n第 3 行「陈'"$kNoReading"$'明」：未收录的字：'"$kNoReading"$'\n第 4 行「周'"$kNoReading"$'」：未收录的字：'"$kNoReading"
  e2e_assert_eq "$expected" "$(e2e_list_lines "$kErrors" 2401)" "failure lines"
  shot_painted names.import_errors "$kErrors"
  e2e_click_control "$kErrors" 2402
  e2e_wait_for 10 eval '[[ "$(e2e_clip_get)" == "$expected" ]]' ||
    e2e_fail "copy all put '$(e2e_clip_get)' on the clipboard"
  # Esc closes it, and a second click brings one window back.
  e2e_focus "$(e2e_find_window '^导入失败的明细$')"
  e2e_key Escape
  e2e_wait_for 10 eval '! e2e_has_class "$kErrors"' || e2e_fail "Esc did not close the window"
  e2e_click_control "$kNames" "$kStatus"
  e2e_wait_for 10 e2e_has_class "$kErrors" || e2e_fail "the window did not open again"
}

# Chooses FILE in the open-file dialog of "从文件导入…" by typing its path.
import_file() {
  local dialog
  e2e_click_control "$kNames" "$kImportFile"
  dialog=$(e2e_find_window '^(Open|打开)$' 20) || e2e_fail "no open-file dialog"
  e2e_focus "$dialog"
  e2e_type "$(e2e_winpath "$1")"
  e2e_key Return
  e2e_wait_for 10 eval '! timeout 5 xdotool search --onlyvisible --name "^(Open|打开)$" >/dev/null' ||
    e2e_fail "the open-file dialog stayed open"
}

t_file_import_reads_gbk_and_utf8() {
  printf '姓名,电话\r\n李四,1\r\n王五,2\r\n' | iconv -f UTF-8 -t GBK >"$E2E_CASE_DIR/gbk.csv"
  printf '赵六\n' >"$E2E_CASE_DIR/utf8.txt"
  open_names
  english_mode
  import_file "$E2E_CASE_DIR/gbk.csv"
  wait_label "已导入名单（全部，2 条）"
  expect_lines $'[人] [L] 李四    li si\n[人] [W] 王五    wang wu'
  wait_status "读取 3 行：成功 2，已存在跳过 0，非名称跳过 1，失败 0"
  import_file "$E2E_CASE_DIR/utf8.txt"
  wait_label "已导入名单（全部，3 条）"
  wait_status "读取 1 行：成功 1"
}

# Every pasted line is told for: the note in brackets goes, the lines without a name are
# counted as skipped, and a name with a character the table lacks fails with its number
# instead of being stored a syllable short.
t_every_pasted_line_is_counted() {
  open_names
  paste_import $'张三（经理）\nTom Hanks\n12345\n李\U0002A6D6明\n■■\n王小二 13800138000\n'
  wait_status "读取 6 行：成功 2，已存在跳过 0，非名称跳过 3，失败 1"$'\n'"【点击这里看全部失败明细】第 4 行「李"$'\U0002A6D6'"明」"
  wait_label "已导入名单（全部，2 条）"
  expect_lines $'[人] [W] 王小二    wang xiao er\n[人] [Z] 张三    zhang san'
}

t_letter_jump_and_delete_with_confirmation() {
  open_names
  paste_import $'张三\n周九\n赵六\n李四\n'
  wait_label "已导入名单（全部，4 条）"
  english_mode
  e2e_click_control "$kNames" "$kList"
  e2e_key z
  wait_status "跳到 [Z] 组：张三（共 3 条，再按一次 Z 看下一个）"
  e2e_key z
  wait_status "跳到 [Z] 组：赵六（共 3 条"
  e2e_assert_eq $'2\ncaret 2' "$(e2e_probe --class="$kNames" --sel="$kList")" "selection"
  e2e_key Delete
  e2e_assert_eq "删除「赵六」？" "$(answer_yes | grep '删除')" "question"
  wait_label "已导入名单（全部，3 条）"
  expect_lines $'[人] [L] 李四    li si\n[人] [Z] 张三    zhang san\n[人] [Z] 周九    zhou jiu'
  wait_status "已删除 1 条"
  e2e_wait_for 15 eval '! user_dict_has 赵六' || e2e_fail "the deletion was not saved"
}

t_clear_category_leaves_the_other() {
  open_names
  paste_import $'张三\n'
  wait_label "已导入名单（全部，1 条）"
  e2e_click_control "$kNames" "$kOrg"
  paste_import $'北京大学\n'
  wait_label "已导入名单（全部，2 条）"
  # 机构名 is the third entry of the filter.
  e2e_click_control "$kNames" "$kFilter"
  e2e_key Down Down Return
  wait_label "已导入名单（机构名，1 条）"
  e2e_click_control "$kNames" "$kClear"
  answer_yes | grep -q '清空「机构名」类别共 1 条名单？' || e2e_fail "wrong question"
  wait_label "已导入名单（机构名，0 条）"
  wait_status "已清空 机构名 1 条，可重新导入"
  e2e_wait_for 15 eval '! user_dict_has 北京大学' || e2e_fail "the clearing was not saved"
  user_dict_has 张三 || e2e_fail "the person names were cleared too"
}

t_edited_reading_converts_that_way() {
  open_names
  paste_import $'龙傲天\n'
  wait_label "已导入名单（全部，1 条）"
  english_mode
  click_first_line
  e2e_key Return
  local dialog
  dialog=$(e2e_find_window '^编辑名单$' 15) || e2e_fail "the edit window did not open"
  shot_moved_clear names.edit '^编辑名单$' "$kEdit"
  e2e_probe --class="$kNames" --enabled && e2e_fail "the names window takes input under the edit window"
  e2e_key Tab
  e2e_type "ao tian long"
  e2e_key Return
  wait_status "已更新拼音：龙傲天  ao tian long"
  expect_lines "[人] [A] 龙傲天    ao tian long"
  e2e_wait_for 15 user_dict_has 'ao tian long' || e2e_fail "the reading was not saved"
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_key shift
  e2e_type "aotianlong "
  e2e_wait_text "龙傲天"
}

# Both windows of "--demo-imperr" show the sample failures; NAME_SUFFIX tells the shots apart.
demo_windows() {
  open_names --demo-imperr
  e2e_find_window '^导入失败的明细$' 15 >/dev/null || e2e_fail "the import-error window did not open"
  local lines
  lines=$(e2e_list_lines "$kErrors" 2401)
  e2e_assert_eq 3 "$(wc -l <<<"$lines")" "sample lines"
  [[ "$lines" == *"第 1201 行「测试条目」：拼音音节不合法：ce si" ]] || e2e_fail "sample lines: $lines"
  shot_painted "names.demo_imperr$1" "$kErrors"
  # The status line fits its two lines: the counts whole, then the hint before the failures
  # that are cut with an ellipsis where the window ends.
  local status
  status=$(names_status)
  [[ "$status" == $'读取 1201 行：成功 1196，已存在跳过 0，非名称跳过 2，失败 3\n【点击这里看全部失败明细】第 390 行'*"…" ]] ||
    e2e_fail "status line: $status"
  e2e_focus "$(e2e_find_window '^导入失败的明细$')"
  e2e_key Escape
  e2e_wait_for 10 eval '! e2e_has_class "$kErrors"' || e2e_fail "Esc did not close the error window"
  shot_painted "names.demo_status$1" "$kNames"
}

# "W H" of the window of CLASS, frame included.
window_size() {
  local l t r b
  read -r l t r b <<<"$(e2e_probe --class="$1" --rect=-1)"
  echo "$((r - l)) $((b - t))"
}

t_demo_imperr_shows_both_windows() {
  demo_windows ""
  e2e_assert_eq "760 480" "$(window_size "$kNames")" "window size at 96 DPI"
}

t_windows_scale_at_144_dpi() {
  trap 'e2e_set_log_pixels 96' EXIT
  e2e_set_log_pixels 144
  demo_windows .dpi144
  e2e_assert_eq "1140 720" "$(window_size "$kNames")" "window size at 144 DPI"
  e2e_clip_set $'张三\n北京大学\n'
  e2e_click_control "$kNames" "$kImportClip"
  wait_label "已导入名单（全部，2 条）"
  shot_painted names.dpi144 "$kNames"
  click_first_line
  e2e_key Return
  e2e_find_window '^编辑名单$' 15 >/dev/null || e2e_fail "the edit window did not open"
  shot_moved_clear names.edit.dpi144 '^编辑名单$' "$kEdit"
  e2e_key Escape
  e2e_wait_for 10 eval '! e2e_has_class "$kEdit"' || e2e_fail "Esc did not close the edit window"
}

e2e_main "$@"
