#!/usr/bin/env bash
# The tray icon and its menu under Wine, driven with the mouse on Wine's own tray window:
# the Chinese mode item switches the icon away from the Chinese one and back, autostart
# writes and deletes the Run value, the about box names the version and the user directory,
# and the exit item ends the program after saving what it learned.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

kRunKey='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
# Menu rows below the point where the menu opens (Wine's default menu font at 96 DPI).
kRowChinese=12
kRowAutorun=36
kRowAbout=104
kRowExit=147

tray_window() { timeout 15 xdotool search --sync --onlyvisible --name '^Wine System Tray$' | head -n 1; }

tray_visible() { timeout 5 xdotool search --onlyvisible --name '^Wine System Tray$' >/dev/null 2>&1; }

# Starts kavri.exe once the tray is empty: the icon of a program killed at the end of an
# earlier case stays for about 2 s, in the place where ours would be clicked. Then waits
# for our icon; the main window comes after the dictionary, slow on a busy machine.
start_tray_kavri() {
  e2e_wait_for 15 eval '! tray_visible' || e2e_fail "the tray still shows an icon of an earlier program"
  E2E_NO_WAIT=1 e2e_start_kavri --minimized
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  tray_window >/dev/null || e2e_fail "no tray window"
  e2e_wait_for 10 icon_drawn || e2e_fail "no icon drawn in the tray"
}

# Opens the menu with a click on the icon; sets MENU_X and MENU_Y to the click point. A
# click that the tray loses is repeated once nothing has opened for a while.
open_menu() {
  local tray loc
  tray=$(tray_window) || e2e_fail "no tray window"
  for _ in 1 2 3; do
    timeout 5 xdotool mousemove --sync --window "$tray" 8 8 click 1 || e2e_fail "could not click the tray"
    loc=$(timeout 5 xdotool getmouselocation --shell)
    MENU_X=$(sed -n 's/^X=//p' <<<"$loc")
    MENU_Y=$(sed -n 's/^Y=//p' <<<"$loc")
    e2e_wait_for 6 menu_shown && return 0
  done
  e2e_fail "the menu did not open"
}

# Mean level (0-255) of CHANNEL (r, g, b or all) in a strip across the menu at ROW pixels
# below the click point.
menu_row_level() {
  local channel=${2:+.$2}
  timeout 20 xwd -root -silent |
    timeout 20 convert xwd:- -crop "140x1+$((MENU_X + 2))+$((MENU_Y + $1))" \
      -format "%[fx:int(255*mean$channel)]" info:
}

# The screen under a menu row below the tray window is light while the menu is drawn (the
# desktop is black).
menu_shown() { (($(menu_row_level $kRowAutorun) > 128)); }

# A highlighted row is blue: little red, where the menu's grey-white has much.
menu_row_lit() { (($(menu_row_level "$1" r) < 128 && $(menu_row_level "$1" b) > 128)); }

# Hovers the row until the menu highlights it, which shows that the menu follows the mouse,
# and only then clicks; a click that comes earlier can be lost.
choose_row() {
  local row=$1
  for _ in 1 2 3 4 5; do
    timeout 5 xdotool mousemove --sync $((MENU_X + 40)) $((MENU_Y + row))
    e2e_wait_for 2 menu_row_lit "$row" && break
    # Nudge the pointer: the menu only sees motion.
    timeout 5 xdotool mousemove --sync $((MENU_X + 60)) $((MENU_Y + row))
  done
  menu_row_lit "$row" || e2e_fail "menu row $row is not highlighted under the mouse"
  timeout 5 xdotool click 1
  e2e_wait_for 5 eval '! menu_shown' || e2e_fail "the menu stayed open after the click"
}

# "X Y" of the tray window's top left corner.
tray_origin() {
  local geometry
  geometry=$(timeout 5 xdotool getwindowgeometry --shell "$(tray_window)")
  printf '%s %s\n' "$(sed -n 's/^X=//p' <<<"$geometry")" "$(sed -n 's/^Y=//p' <<<"$geometry")"
}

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

# Something is drawn in the icon's place: its pixels are not all of one colour.
icon_drawn() {
  local x y spread
  read -r x y <<<"$(tray_origin)"
  spread=$(timeout 20 xwd -root -silent |
    timeout 20 convert xwd:- -crop "16x16+$((x + 1))+$((y + 1))" -format '%[fx:int(1000*standard_deviation)]' info:)
  ((spread > 0))
}

autorun_value() { e2e_wine_bounded 30 reg query "$kRunKey" /v kavri 2>/dev/null | tr -d '\r'; }

autorun_absent() { ! autorun_value >/dev/null; }

t_chinese_mode_item_switches_icon_and_back() {
  start_tray_kavri
  local chinese
  chinese=$(stable_icon_sum)
  open_menu
  e2e_screenshot shell_tray_menu >/dev/null
  choose_row $kRowChinese
  e2e_wait_for 10 icon_is_not "$chinese" || e2e_fail "icon unchanged after leaving Chinese mode"
  open_menu
  e2e_screenshot shell_tray_menu_english >/dev/null
  choose_row $kRowChinese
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
  open_menu
  choose_row $kRowChinese
  open_menu
  choose_row $kRowChinese
  e2e_wait_for 10 eval '[[ "$(timeout 5 xdotool getwindowfocus)" == "$TESTAPP_WIN" ]]' ||
    e2e_fail "the focus did not return to the application"
  e2e_type "nihao "
  e2e_wait_text "我你好"
}

t_autorun_item_writes_and_deletes_run_value() {
  e2e_wine_bounded 30 reg delete "$kRunKey" /v kavri /f >/dev/null 2>&1 || true
  start_tray_kavri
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
  start_tray_kavri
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
  open_menu
  choose_row $kRowExit
  local closed
  closed=$(e2e_ms)
  # Under Wine without a window manager, removing the tray icon alone takes about 2 s.
  e2e_wait_gone "$KAVRI_PID" 10 || e2e_fail "kavri.exe still running 10 s after choosing exit"
  e2e_log "kavri.exe ended $(($(e2e_ms) - closed)) ms after the menu closed"
  grep -qF $'你好\tni hao\t' "$dict" || e2e_fail "user_dict.txt lacks the learned word: '$(cat "$dict" 2>/dev/null)'"
}

e2e_main "$@"
