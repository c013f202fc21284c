#!/usr/bin/env bash
# The settings window "kavri 设置": opened by --settings and from the tray, its changes act
# on the next key (page size, vertical list, dark colours, fuzzy pinyin) and are in
# settings.ini for the next start.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=tray_lib.sh
source "$(dirname "$0")/tray_lib.sh"
# shellcheck source=window_lib.sh
source "$(dirname "$0")/window_lib.sh"

kTitle='kavri 设置'
kClass=kavri_settings
# Control ids (src/front/settings_form.h).
kFlatRising=2502
kPageSize=2508
kLayout=2510
kTheme=2514
kClose=2523

ini() { cat "$E2E_CASE_DIR/user/settings.ini" 2>/dev/null; }
ini_has() { grep -qxF "$1" "$E2E_CASE_DIR/user/settings.ini" 2>/dev/null; }

# Picks an item of combo box ID with the keyboard, as a user does once it is open: KEYS
# (Home, End, Down...) then Return.
combo_pick() {
  local id=$1
  shift
  win_click "$kTitle" $kClass "$id"
  sleep 0.5
  e2e_key "$@" Return
  sleep 0.3
}

# Types PINYIN, then KEY, into the focused test application and waits for TEXT.
type_and_expect() {
  e2e_type "$1"
  e2e_wait_for 5 cand_geometry || e2e_fail "no candidate window for $1"
  e2e_type "$2"
  e2e_wait_text "$3" || e2e_fail "$1 then $2 did not give '$3'"
}

# Waits for the candidate window, then a screenshot NAME of it; prints "w h".
cand_shot() {
  e2e_wait_for 5 cand_geometry || e2e_fail "no candidate window"
  sleep 0.5
  e2e_screenshot "$1" >/dev/null
  local x y w h
  read -r x y w h <<<"$(cand_geometry)"
  timeout 20 convert "$E2E_RUN_DIR/shots/$1.png" -crop "${w}x${h}+${x}+${y}" +repage \
    "$E2E_RUN_DIR/shots/$1.cand.png"
  echo "$w $h"
}

open_settings() {
  E2E_OPENS=$kTitle start_kavri_tray --settings
  e2e_start_testapp
}

t_page_size_five_shows_five_and_five_chooses_the_fifth() {
  open_settings
  e2e_screenshot settings.window >/dev/null
  combo_pick $kPageSize Home
  e2e_wait_for 10 ini_has page_size=5 || e2e_fail "settings.ini: '$(ini)'"
  # shi: 是 时 使 石 事 式 …, five a page now.
  testapp_activate
  type_and_expect shi 5 事
  e2e_type shi
  e2e_wait_for 5 cand_geometry || e2e_fail "no candidate window"
  e2e_type 6
  sleep 0.5
  e2e_assert_eq 事 "$(e2e_text)" "6 chose nothing"
  e2e_key Escape
}

look_vertical_dark() {
  open_settings
  combo_pick $kLayout Home Down
  combo_pick $kTheme End
  e2e_wait_for 10 eval 'ini_has layout=vertical && ini_has theme=dark' ||
    e2e_fail "settings.ini: '$(ini)'"
  # The whole window in view for its screenshot, then back out of the typing's way.
  local win
  win=$(e2e_find_window "^$kTitle\$" 5) || e2e_fail "no settings window"
  timeout 5 xdotool windowmove --sync "$win" 120 180 windowraise "$win" || true
  sleep 0.5
  e2e_screenshot "settings.window.$1" >/dev/null
  timeout 5 xdotool windowmove --sync "$win" 500 290 || true
  testapp_activate
  e2e_type nihao
  local w h dark
  read -r w h <<<"$(cand_shot "settings.vertical_dark.$1")"
  ((h > 3 * w / 4)) || e2e_fail "the window is not a vertical list (${w}x$h)"
  # Mostly the dark ground, not white.
  dark=$(timeout 20 convert "$E2E_RUN_DIR/shots/settings.vertical_dark.$1.cand.png" -fuzz 10% \
    -fill white +opaque 'rgb(32,32,32)' -fill black -opaque 'rgb(32,32,32)' -negate -alpha off \
    -format '%[fx:round(100*mean)]' info:)
  ((dark > 60)) || e2e_fail "the window is not dark ($dark% dark ground)"
  e2e_key Escape
}

t_vertical_dark_at_96_dpi() {
  look_vertical_dark 96
}

t_vertical_dark_at_144_dpi() {
  trap 'e2e_set_log_pixels 96' EXIT
  e2e_set_log_pixels 144
  look_vertical_dark 144
}

t_fuzzy_off_from_the_tray_then_sishi_and_kept_after_restart() {
  start_kavri_tray
  e2e_start_testapp
  testapp_activate
  type_and_expect sishi 2 实施
  tray_open_menu
  tray_open_window $kTrayRowSettings "$kTitle"
  [[ "$(probe checked "$kTitle" $kClass $kFlatRising)" == 1 ]] || e2e_fail "fuzzy z/c/s is not shown on"
  win_click "$kTitle" $kClass $kFlatRising
  e2e_wait_for 10 ini_has flat_rising=0 || e2e_fail "settings.ini: '$(ini)'"
  win_click "$kTitle" $kClass $kClose
  e2e_wait_for 10 eval '! e2e_find_window "^$kTitle\$" 1' || e2e_fail "the window stayed open"
  testapp_activate
  type_and_expect sishi ' ' 实施四十
  e2e_type sishi
  e2e_wait_for 5 cand_geometry || e2e_fail "no candidate window"
  e2e_type 2
  sleep 0.5
  [[ "$(e2e_text)" != 实施四十实施 ]] || e2e_fail "实施 is still a candidate of sishi with fuzzy off"

  # The next start reads the same settings, and shows them.
  tray_open_menu
  tray_choose_row $kTrayRowExit
  e2e_wait_gone "$KAVRI_PID" 15 || e2e_fail "kavri.exe still running after the exit"
  E2E_OPENS=$kTitle start_kavri_tray --settings
  [[ "$(probe checked "$kTitle" $kClass $kFlatRising)" == 0 ]] || e2e_fail "fuzzy z/c/s is on again"
  ini_has flat_rising=0 || e2e_fail "settings.ini after the restart: '$(ini)'"
  # One window at a time: the tray entry brings the open one up.
  tray_open_menu
  tray_choose_row $kTrayRowSettings
  sleep 1
  e2e_assert_eq 1 "$(win_count "$kTitle")" "settings windows"
  win_focus "$kTitle"
  e2e_key Escape
  e2e_wait_for 10 eval '! e2e_find_window "^$kTitle\$" 1' || e2e_fail "Esc did not close the window"
}

e2e_main "$@"
