#!/usr/bin/env bash
# The names window from the tray menu: the entry opens it, Esc closes it.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=tray_lib.sh
source "$(dirname "$0")/tray_lib.sh"

kTrayRowNames=145
kNamesTitle='^kavri 设置 - 名单管理$'

# Like tray_choose_row, but the names window that the click opens covers the menu's place,
# so the menu's closing is not read from the screen.
choose_names_row() {
  for _ in 1 2 3 4 5; do
    timeout 5 xdotool mousemove --sync $((MENU_X + 40)) $((MENU_Y + kTrayRowNames))
    e2e_wait_for 2 tray_menu_row_lit "$kTrayRowNames" && break
    timeout 5 xdotool mousemove --sync $((MENU_X + 60)) $((MENU_Y + kTrayRowNames))
  done
  tray_menu_row_lit "$kTrayRowNames" || e2e_fail "the names row is not highlighted under the mouse"
  timeout 5 xdotool click 1
}

t_menu_entry_opens_the_names_window() {
  start_tray_kavri
  tray_open_menu
  choose_names_row
  local win
  win=$(e2e_find_window "$kNamesTitle" 20) || e2e_fail "the menu entry opened no names window"
  e2e_screenshot names.from_tray >/dev/null
  e2e_focus "$win"
  e2e_key Escape
  e2e_wait_for 10 eval '! e2e_has_class kavri_config' || e2e_fail "Esc did not close the names window"
}

e2e_main "$@"
