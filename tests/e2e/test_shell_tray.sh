#!/usr/bin/env bash
# The tray icon and its menu under Wine, driven with the mouse on Wine's own tray window:
# the Chinese mode item switches the icon away from the Chinese one and back, autostart
# writes and deletes the Run value, the about box names the version and the user directory,
# and the exit item ends the program after saving what it learned.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=tray_lib.sh
source "$(dirname "$0")/tray_lib.sh"

kRunKey='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

# Checksum of the inner pixels of the tray icon. Wine blends the icon's soft edge over
# whatever the icon before it left there, so the edge differs between two paintings.
icon_sum() {
  local x y
  read -r x y <<<"$(tray_origin)"
  timeout 20 xwd -root -silent | timeout 20 convert xwd:- -crop "10x10+$((x + 4))+$((y + 4))" rgb:- |
    md5sum | cut -d' ' -f1
}

# The icon once two captures in a row agree (a repaint may be under way).
stable_icon_sum() {
  local a b
  a=$(icon_sum)
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    sleep 0.3
    b=$(icon_sum)
    [[ "$a" == "$b" ]] && break
    a=$b
  done
  echo "$b"
}

icon_is() { [[ "$(stable_icon_sum)" == "$1" ]]; }
icon_is_not() { [[ "$(stable_icon_sum)" != "$1" ]]; }

autorun_value() { e2e_wine_bounded 30 reg query "$kRunKey" /v kavri 2>/dev/null | tr -d '\r'; }

autorun_absent() { ! autorun_value >/dev/null; }

t_chinese_mode_item_switches_icon_and_back() {
  start_tray_kavri
  local chinese
  chinese=$(stable_icon_sum)
  tray_open_menu
  e2e_screenshot shell_tray_menu >/dev/null
  tray_choose_row $kTrayRowChinese
  e2e_wait_for 10 icon_is_not "$chinese" || e2e_fail "icon unchanged after leaving Chinese mode"
  tray_open_menu
  e2e_screenshot shell_tray_menu_english >/dev/null
  tray_choose_row $kTrayRowChinese
  e2e_wait_for 10 icon_is "$chinese" || e2e_fail "Chinese icon not restored after switching back"
}

# The menu takes the focus while it is open; afterwards the keys must reach the application
# again without a click, and what is committed must be typed there.
t_typing_goes_on_after_the_tray_menu() {
  start_tray_kavri
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_type "wo "
  e2e_wait_text "我"
  tray_open_menu
  tray_choose_row $kTrayRowChinese
  tray_open_menu
  tray_choose_row $kTrayRowChinese
  e2e_wait_for 10 eval '[[ "$(timeout 5 xdotool getwindowfocus)" == "$TESTAPP_WIN" ]]' ||
    e2e_fail "the focus did not return to the application"
  e2e_type "nihao "
  e2e_wait_text "我你好"
}

t_autorun_item_writes_and_deletes_run_value() {
  e2e_wine_bounded 30 reg delete "$kRunKey" /v kavri /f >/dev/null 2>&1 || true
  start_tray_kavri
  tray_open_menu
  tray_choose_row $kTrayRowAutorun
  local value
  e2e_wait_for 10 autorun_value || e2e_fail "no Run value after switching autostart on"
  value=$(autorun_value)
  [[ "$value" == *'REG_SZ'*'kavri.exe" --minimized'* ]] || e2e_fail "Run value: '$value'"
  tray_open_menu
  tray_choose_row $kTrayRowAutorun
  e2e_wait_for 10 autorun_absent || e2e_fail "Run value still present after switching autostart off"
}

t_about_box_names_version_and_user_directory() {
  start_tray_kavri
  tray_open_menu
  tray_choose_row $kTrayRowAbout
  local box text
  box=$(e2e_find_window '^关于 kavri$' 15) || e2e_fail "no about box"
  e2e_screenshot shell_about >/dev/null
  text=$(e2e_window_text '关于 kavri' '#32770')
  [[ "$text" == *'kavri v1.0.0'* && "$text" == *'构建时间：'* && "$text" == *'符号表：'* ]] ||
    e2e_fail "about text: '$text'"
  [[ "$text" == *"$(e2e_winpath "$E2E_CASE_DIR/user")"* ]] || e2e_fail "about text lacks the user directory: '$text'"
  e2e_focus "$box"
  e2e_key Return
}

# Learned words reach the file only every tenth commit; the one commit here is saved by the
# exit alone.
t_exit_item_saves_user_dictionary() {
  local dict=$E2E_CASE_DIR/user/user_dict.txt
  start_tray_kavri
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_type "nihao "
  e2e_wait_text "你好"
  ! grep -q '你好' "$dict" 2>/dev/null || e2e_fail "learned word saved before the exit"
  tray_open_menu
  tray_choose_row $kTrayRowExit
  local closed
  closed=$(e2e_ms)
  # Under Wine without a window manager, removing the tray icon alone takes about 2 s.
  e2e_wait_gone "$KAVRI_PID" 10 || e2e_fail "kavri.exe still running 10 s after choosing exit"
  e2e_log "kavri.exe ended $(($(e2e_ms) - closed)) ms after the menu closed"
  grep -qF $'你好\tni hao\t' "$dict" || e2e_fail "user_dict.txt lacks the learned word: '$(cat "$dict" 2>/dev/null)'"
}

e2e_main "$@"
