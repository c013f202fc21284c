#!/usr/bin/env bash
# Traditional output under Wine: with script= in settings.ini the clause typed reaches the
# application in Traditional characters, converted by phrase (头发 is 頭髮, not 頭發); the
# tray menu's script items switch the output from the next key and save the choice.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=tray_lib.sh
source "$(dirname "$0")/tray_lib.sh"

ini_has() { grep -qxF "$1" "$E2E_CASE_DIR/user/settings.ini" 2>/dev/null; }

t_setting_types_traditional_phrases() {
  mkdir -p "$E2E_CASE_DIR/user"
  printf 'script=traditional\n' >"$E2E_CASE_DIR/user/settings.ini"
  E2E_NO_WAIT=1 e2e_start_kavri
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_type "toufa "
  e2e_wait_text "頭髮"
  e2e_type "womenfaxianle"
  e2e_wait_for 5 cand_geometry || e2e_fail "no candidate window"
  e2e_screenshot script_traditional >/dev/null
  e2e_type " "
  e2e_wait_text "頭髮我們發現了"
  # What is learned stays Simplified.
  e2e_run_kavri 30 --quit || true
  e2e_wait_gone "$KAVRI_PID" 20 || e2e_fail "kavri.exe did not end"
  grep -qF $'头发\ttou fa' "$E2E_CASE_DIR/user/user_dict.txt" ||
    e2e_fail "user_dict.txt lacks 头发: '$(cat "$E2E_CASE_DIR/user/user_dict.txt" 2>/dev/null)'"
}

# The menu hands the keys back to the application typed in last, so something is typed
# first, as in the tray's own typing case.
t_tray_items_switch_the_script() {
  start_tray_kavri
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_type "toufa "
  e2e_wait_text "头发"
  tray_open_menu
  e2e_screenshot script_tray_menu >/dev/null
  tray_choose_row $kTrayRowTw
  e2e_wait_for 10 ini_has "script=tw" ||
    e2e_fail "settings.ini: '$(cat "$E2E_CASE_DIR/user/settings.ini" 2>/dev/null)'"
  back_in_testapp
  e2e_type "ruanjian "
  e2e_wait_text "头发軟體"
  tray_open_menu
  tray_choose_row $kTrayRowSimplified
  e2e_wait_for 10 eval '! ini_has "script=tw"' ||
    e2e_fail "settings.ini still names Taiwan's script: '$(cat "$E2E_CASE_DIR/user/settings.ini")'"
  back_in_testapp
  e2e_type "ruanjian "
  e2e_wait_text "头发軟體软件"
}

back_in_testapp() {
  e2e_wait_for 10 eval '[[ "$(timeout 5 xdotool getwindowfocus)" == "$TESTAPP_WIN" ]]' ||
    e2e_fail "the focus did not return to the application"
}

e2e_main "$@"
