#!/usr/bin/env bash
# The names window from the tray menu: the entry opens it, Esc closes it.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=tray_lib.sh
source "$(dirname "$0")/tray_lib.sh"

kNamesTitle='^kavri 设置 - 名单管理$'

t_menu_entry_opens_the_names_window() {
  start_tray_kavri
  tray_open_menu
  # The window opens in the menu's place; the menu's frame is gone all the same.
  tray_choose_row $kTrayRowNames
  local win
  win=$(e2e_find_window "$kNamesTitle" 20) || e2e_fail "the menu entry opened no names window"
  e2e_screenshot names.from_tray >/dev/null
  e2e_focus "$win"
  e2e_key Escape
  e2e_wait_for 10 eval '! e2e_has_class kavri_config' || e2e_fail "Esc did not close the names window"
}

e2e_main "$@"
