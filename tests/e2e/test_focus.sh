#!/usr/bin/env bash
# What kavri types and where: a composition belongs to the window it was typed in, an
# on-screen keyboard's synthesized keys compose like typed ones, a password field gets the
# keys as they are, and a character beyond the BMP arrives whole.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# Starts kavri.exe, the test application and a second one titled kavri-testapp-b beside
# it (its text in $TEXT_B); the focus goes to the first.
start_two() {
  : >"$E2E_APP_DIR/kavri_dbg.log"
  KAVRI_DBG=1 E2E_NO_WAIT=1 e2e_start_kavri
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  e2e_start_testapp
  TEXT_B=$E2E_CASE_DIR/text_b.txt
  wine "$E2E_APP_DIR/kavri_testapp.exe" "--text-file=$(e2e_winpath "$TEXT_B")" \
    --title=kavri-testapp-b >>"$E2E_CASE_DIR/testapp_b.log" 2>&1 9>&- &
  e2e_track $!
  WIN_B=$(e2e_find_window '^kavri-testapp-b$' 20) || e2e_fail "second window did not appear"
  e2e_wait_for 10 test -f "$TEXT_B" || e2e_fail "second window wrote no text file"
  timeout 5 xdotool windowmove --sync "$WIN_B" 100 480 || true
  e2e_focus "$TESTAPP_WIN"
}

text_b() { cat "$TEXT_B" 2>/dev/null; }
dbg_has() { grep -q "$1" "$E2E_APP_DIR/kavri_dbg.log" 2>/dev/null; }
text_b_is() { [[ "$(text_b)" == "$1" ]]; }
cand_shown() { cand_geometry >/dev/null; }
cand_hidden() { ! cand_geometry >/dev/null; }

# A window manager on the session's display for this case: with it, Wine follows focus
# changes as a desktop does (without one, its foreground stays on the newest window).
start_wm() {
  openbox --sm-disable >>"$E2E_CASE_DIR/openbox.log" 2>&1 &
  e2e_track $!
  e2e_wait_for 10 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window' ||
    e2e_fail "openbox did not start"
}

# Activates WIN through the window manager and checks that it has the focus.
activate() {
  local win=$1 try
  for try in 1 2 3 4 5; do
    timeout 5 xdotool windowactivate --sync "$win" 2>/dev/null || true
    [[ "$(timeout 5 xdotool getwindowfocus 2>/dev/null)" == "$win" ]] && return 0
    sleep 0.3
  done
  e2e_fail "could not activate window $win"
}

# Composes KEYS (xdotool key names) in the first window, then moves the focus to the
# second with MOVE (a command): the candidate window goes, and nothing of the composition
# reaches either window.
leave_composition() {
  local move=$1
  shift
  activate "$TESTAPP_WIN"
  e2e_key "$@"
  e2e_wait_for 10 cand_shown || e2e_fail "$*: no candidate window"
  $move
  e2e_wait_for 5 cand_hidden || e2e_fail "$*: the candidate window stayed after the focus moved"
  sleep 0.3
  e2e_assert_eq "" "$(e2e_text)" "$*: first window"
  e2e_assert_eq "" "$(text_b)" "$*: second window"
}

to_b() { activate "$WIN_B"; }
alt_tab() {
  e2e_key alt+Tab
  e2e_wait_for 5 eval '[[ "$(xdotool getwindowfocus)" != "$TESTAPP_WIN" ]]' ||
    e2e_fail "Alt+Tab left the focus on the first window"
}

t_focus_change_cancels_every_mode() {
  start_wm
  start_two
  activate "$TESTAPP_WIN"
  e2e_type "nihao"
  e2e_wait_for 10 cand_shown || e2e_fail "no candidate window"
  e2e_screenshot focus.composing >/dev/null
  activate "$WIN_B"
  e2e_wait_for 5 cand_hidden || e2e_fail "the candidate window stayed after the focus moved"
  e2e_screenshot focus.moved >/dev/null
  e2e_key space
  e2e_wait_for 10 text_b_is " " || e2e_fail "Space in the second window: '$(text_b)'"
  e2e_key BackSpace
  e2e_wait_for 10 text_b_is "" || e2e_fail "second window holds '$(text_b)'"
  e2e_assert_eq "" "$(e2e_text)" "first window"
  # Edit mode, symbol mode, stroke mode and the radical filter alike, and by Alt+Tab.
  leave_composition to_b z h o n g g u o r e n Up
  leave_composition to_b i x x
  leave_composition to_b u h h
  leave_composition to_b n i Tab
  leave_composition alt_tab n i h a o
  # Typing goes on in the window that now has the focus.
  activate "$WIN_B"
  e2e_type "wo "
  e2e_wait_for 10 text_b_is "我" || e2e_fail "second window holds '$(text_b)'"
  e2e_assert_eq "" "$(e2e_text)" "first window"
  dbg_has "INPUT cancelled" || e2e_fail "no cancelled composition in the debug log"
  # Both windows run at our own integrity level: the tray never says kavri cannot type.
  dbg_has "FG window=.* cannot-type=0" || e2e_fail "the foreground window was never checked"
  ! dbg_has "cannot-type=1" || e2e_fail "the tray warned about an ordinary window"
}

t_onscreen_keyboard_keys_compose() {
  start_wm
  start_two
  activate "$TESTAPP_WIN"
  # The injector has no window: the keys go to the focused test application.
  e2e_testapp --inject="nihao " || e2e_fail "the injector failed"
  e2e_wait_text "你好"
  # kavri's own output is not composed again: the text stays as typed.
  e2e_type "wo "
  e2e_wait_text "你好我"
}

t_password_field_gets_the_letters() {
  E2E_NO_WAIT=1 e2e_start_kavri
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  local text=$E2E_CASE_DIR/password.txt win
  wine "$E2E_APP_DIR/kavri_testapp.exe" "--text-file=$(e2e_winpath "$text")" --password \
    --title=kavri-password >>"$E2E_CASE_DIR/testapp.log" 2>&1 9>&- &
  e2e_track $!
  win=$(e2e_find_window '^kavri-password$' 20) || e2e_fail "password window did not appear"
  e2e_focus "$win"
  e2e_type "nihao wo"
  E2E_TEXT_FILE=$text e2e_wait_text "nihao wo"
  cand_hidden || e2e_fail "a candidate window over a password field"
  e2e_screenshot focus.password >/dev/null
}

t_character_beyond_the_bmp_arrives_whole() {
  mkdir -p "$E2E_CASE_DIR/user"
  printf '# kavri user dict v1: word\\tpinyin\\tfreq\\tlastUsed\\ttype\n王\xf0\xab\x97\xa7\twang zhe\t50\t%s\t3\n' \
    "$(date +%s)" >"$E2E_CASE_DIR/user/user_dict.txt"
  E2E_NO_WAIT=1 e2e_start_kavri
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_type "wangzhe "
  e2e_wait_text $'王\xf0\xab\x97\xa7'
}

# Windows removes a hook that stalled without a word; the main window's watch notices keys
# the hook never saw, proves it with a probe and puts the hook back.
t_removed_hook_is_put_back() {
  : >"$E2E_APP_DIR/kavri_dbg.log"
  KAVRI_DBG=1 E2E_NO_WAIT=1 e2e_start_kavri
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_type "nihao "
  e2e_wait_text "你好"
  e2e_testapp --post=kavri_main:$((0x8000 + 9)) || e2e_fail "could not reach kavri_main"
  e2e_wait_for 5 dbg_has "HOOK dropped" || e2e_fail "the hook was not dropped"
  # Without the hook the letters reach the application as they are.
  sleep 0.5
  e2e_type "x"
  e2e_wait_text "你好x"
  e2e_wait_for 15 dbg_has "HOOK reinstall why=probe-unseen ok=1" ||
    e2e_fail "the hook was not put back: $(grep HOOK "$E2E_APP_DIR/kavri_dbg.log")"
  e2e_type "wo "
  e2e_wait_text "你好x我"
  ! dbg_has "HOOK slow" || e2e_fail "slow hook callbacks: $(grep "HOOK slow" "$E2E_APP_DIR/kavri_dbg.log")"
}

e2e_main "$@"
