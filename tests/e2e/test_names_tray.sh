#!/usr/bin/env bash
# The ways to the names window that go through the tray: the menu entry and a double click
# on the icon; either way there is one window.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=tray_lib.sh
source "$(dirname "$0")/tray_lib.sh"

kTrayRowNames=53
kNamesTitle='^kavri 设置 - 名单管理$'

start_tray_kavri() {
  e2e_wait_for 15 eval '! tray_visible' || e2e_fail "the tray still shows an icon of an earlier program"
  E2E_NO_WAIT=1 e2e_start_kavri --minimized
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  tray_window >/dev/null || e2e_fail "no tray window"
  e2e_wait_for 10 tray_icon_drawn || e2e_fail "no icon drawn in the tray"
}

names_windows() { timeout 5 xdotool search --onlyvisible --name "$kNamesTitle" 2>/dev/null | wc -l; }

t_menu_entry_and_double_click_open_one_names_window() {
  start_tray_kavri
  tray_open_menu
  tray_choose_row $kTrayRowNames
  e2e_find_window "$kNamesTitle" 20 >/dev/null || e2e_fail "the menu entry opened no names window"
  e2e_screenshot names.from_tray >/dev/null
  timeout 5 xdotool mousemove --sync --window "$(tray_window)" 8 8 click --repeat 2 --delay 80 1
  # The double click brings the same window back; a second one would appear in this time.
  sleep 1
  e2e_assert_eq 1 "$(names_windows)" "names windows"
}

e2e_main "$@"
