#!/usr/bin/env bash
# The tray icon and its menu under Wine, driven with the mouse on Wine's own tray window:
# the Chinese mode item switches the icon away from the Chinese one, autostart writes and
# deletes the Run value, and the about box names the version and the user directory.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

kRunKey='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
# Menu rows below the point where the menu opens (Wine's default menu font at 96 DPI).
kRowChinese=12
kRowAutorun=36
kRowAbout=104

tray_window() { timeout 15 xdotool search --sync --name '^Wine System Tray$' | head -n 1; }

# Opens the menu with a click on the icon; sets MENU_X and MENU_Y to the click point.
open_menu() {
  local tray loc
  tray=$(tray_window) || e2e_fail "no tray window"
  timeout 5 xdotool mousemove --sync --window "$tray" 8 8 click 1
  loc=$(timeout 5 xdotool getmouselocation --shell)
  MENU_X=$(sed -n 's/^X=//p' <<<"$loc")
  MENU_Y=$(sed -n 's/^Y=//p' <<<"$loc")
  e2e_wait_for 10 menu_shown || e2e_fail "the menu did not open"
  # Drawn comes a moment before the menu takes mouse input.
  sleep 0.5
}

# The screen under the first menu row is light once the menu is drawn (the desktop is black).
menu_shown() {
  local level
  level=$(timeout 20 xwd -root -silent |
    timeout 20 convert xwd:- -crop "1x1+$((MENU_X + 60))+$((MENU_Y + 3))" -format '%[fx:int(255*mean)]' info:)
  ((level > 128))
}

choose_row() {
  timeout 5 xdotool mousemove --sync $((MENU_X + 40)) $((MENU_Y + $1))
  sleep 0.3
  timeout 5 xdotool click 1
  sleep 0.5
}

# Checksum of the tray icon's pixels.
icon_sum() {
  local tray x y
  tray=$(tray_window)
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$tray")"
  timeout 20 xwd -root -silent | timeout 20 convert xwd:- -crop "16x16+$((X + 1))+$((Y + 1))" rgb:- |
    md5sum | cut -d' ' -f1
}

# The icon once two captures in a row agree (a repaint may be under way).
stable_icon_sum() {
  local a b try
  a=$(icon_sum)
  for try in 1 2 3 4 5 6 7 8 9 10; do
    sleep 0.3
    b=$(icon_sum)
    [[ "$a" == "$b" ]] && break
    a=$b
  done
  echo "$b"
}

icon_is_not() { [[ "$(stable_icon_sum)" != "$1" ]]; }

autorun_value() { e2e_wine_bounded 30 reg query "$kRunKey" /v kavri 2>/dev/null | tr -d '\r'; }

autorun_absent() { ! autorun_value >/dev/null; }

t_chinese_mode_item_switches_icon() {
  e2e_start_kavri --minimized
  local chinese
  tray_window >/dev/null || e2e_fail "no tray window"
  sleep 1
  chinese=$(stable_icon_sum)
  open_menu
  e2e_screenshot shell_tray_menu >/dev/null
  choose_row $kRowChinese
  e2e_wait_for 10 icon_is_not "$chinese" || e2e_fail "icon unchanged after leaving Chinese mode"
}

t_autorun_item_writes_and_deletes_run_value() {
  e2e_wine_bounded 30 reg delete "$kRunKey" /v kavri /f >/dev/null 2>&1 || true
  e2e_start_kavri --minimized
  open_menu
  choose_row $kRowAutorun
  local value
  e2e_wait_for 10 autorun_value || e2e_fail "no Run value after switching autostart on"
  value=$(autorun_value)
  [[ "$value" == *'REG_SZ'*'kavri.exe" --minimized'* ]] || e2e_fail "Run value: '$value'"
  open_menu
  choose_row $kRowAutorun
  e2e_wait_for 10 autorun_absent || e2e_fail "Run value still present after switching autostart off"
}

t_about_box_names_version_and_user_directory() {
  e2e_start_kavri --minimized
  open_menu
  choose_row $kRowAbout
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

e2e_main "$@"
