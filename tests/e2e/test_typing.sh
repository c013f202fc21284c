#!/usr/bin/env bash
# Typing through the keyboard hook: real keys from xdotool, converted by kavri.exe and
# typed into the test application (and once into Wine's notepad).
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# Starts kavri.exe and the test application with the focus on it. The main window appears
# once the dictionary is loaded, which takes longer on a busy machine.
start_typing() {
  E2E_NO_WAIT=1 e2e_start_kavri
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
}

# The test application's text matches the glob PATTERN and is not EXCLUDED.
text_like() {
  local text
  text=$(e2e_text)
  # shellcheck disable=SC2053
  [[ "$text" == $1 && "$text" != "$2" ]]
}

t_space_commits_first_candidate() {
  start_typing
  e2e_type "nihao "
  e2e_wait_text "你好"
}

t_digits_choose() {
  start_typing
  e2e_type "wo1"
  e2e_wait_text "我"
  e2e_type "ni9"
  e2e_wait_for 5 text_like '我?' '我你' ||
    e2e_fail "ninth candidate: '$(e2e_text)'"
}

t_enter_types_letters_escape_discards() {
  start_typing
  e2e_type "abc"
  e2e_key Return
  e2e_wait_text "abc"
  e2e_type "nihao"
  e2e_key Escape
  e2e_type "wo "
  e2e_wait_text "abc我"
}

t_shift_tap_switches_to_english_and_back() {
  start_typing
  e2e_type "nihao"
  e2e_key shift # the pending letters go out as they are
  e2e_type "ok"
  e2e_wait_text "nihaook"
  e2e_key shift
  e2e_type "wo "
  e2e_wait_text "nihaook我"
}

t_shift_letter_commits_and_passes_capital() {
  start_typing
  e2e_type "nihao"
  e2e_key shift+a
  e2e_wait_text "你好A"
}

t_period_after_letter_or_digit() {
  start_typing
  # While candidates fill several pages "." turns the page, so commit the word first.
  e2e_type "a ."
  e2e_wait_text "啊。"
  e2e_type "3."
  e2e_wait_text "啊。3."
  e2e_type "3a ."
  e2e_wait_text "啊。3.3啊。"
}

t_shift_1_is_fullwidth_exclamation() {
  start_typing
  e2e_key shift+1
  e2e_wait_text "！"
  e2e_type "nihao!"
  e2e_wait_text "！你好！"
}

t_long_sentence_at_full_speed_arrives_in_order() {
  start_typing
  timeout 60 xdotool type --delay 0 -- "woaibeijingtiananmen nihao "
  e2e_wait_text "我爱北京天安门你好" 10
}

t_up_enters_edit_mode_and_digit_replaces_character() {
  start_typing
  e2e_type "zhongguoren"
  e2e_key Up 2 Return
  e2e_wait_for 5 text_like '?国人' '中国人' ||
    e2e_fail "edited sentence: '$(e2e_text)'"
}

t_application_keys_still_work() {
  start_typing
  e2e_type "nihao "
  e2e_wait_text "你好"
  e2e_key shift+Home ctrl+c End ctrl+v
  e2e_wait_text "你好你好"
  # A shortcut while composing reaches the application and leaves the letters pending.
  e2e_type "wo"
  e2e_key ctrl+v space
  e2e_wait_text "你好你好你好我"
  # Alt with a letter opens a short sequence in which letters reach the application raw.
  e2e_key alt+f x y
  e2e_wait_text "你好你好你好我xy"
  sleep 2.6
  e2e_type "ni "
  e2e_wait_text "你好你好你好我xy你"
}

# On a German keyboard the marks are those printed on its keys: # is Shift-free beside
# Enter, the colon is Shift+period, the apostrophe Shift+#, and ^ is a dead key.
t_german_layout_types_its_own_marks() {
  setxkbmap -layout de || e2e_fail "setxkbmap failed"
  trap 'setxkbmap -layout us' EXIT
  start_typing
  e2e_key numbersign colon
  e2e_wait_text "＃："
  e2e_type "nihao"
  e2e_key slash
  e2e_wait_text "＃：你好／"
  e2e_key apostrophe apostrophe
  e2e_wait_text "＃：你好／‘’"
}

# Notepad's text is read back through the clipboard: its own Ctrl+A and Ctrl+C, then a
# paste into the test application.
t_wine_notepad_receives_text() {
  start_typing
  wine notepad >>"$E2E_CASE_DIR/notepad.log" 2>&1 9>&- &
  e2e_track $!
  local win
  win=$(e2e_find_window 'Notepad' 20) || e2e_fail "notepad did not appear"
  timeout 5 xdotool windowmove --sync "$win" 500 250
  e2e_focus "$win"
  e2e_type "nihao wo ."
  # The read-back through the clipboard is retried; the typing itself is not.
  local try
  for try in 1 2 3; do
    e2e_focus "$win"
    e2e_key ctrl+a
    sleep 0.3
    e2e_key ctrl+c
    sleep 0.5
    # A click makes the test application Wine's foreground window again.
    timeout 5 xdotool mousemove --window "$TESTAPP_WIN" 40 60 click 1
    e2e_focus "$TESTAPP_WIN"
    e2e_key ctrl+v
    e2e_wait_for 5 e2e_text_is "你好我。" && return 0
  done
  e2e_fail "notepad text did not come back: '$(e2e_text)'"
}

e2e_main "$@"
