#!/usr/bin/env bash
# The next words after a commit (settings.ini predict=1): the list appears at the caret once
# a word is typed, a digit types one, Esc closes it; without the setting nothing appears.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

kBlue='rgb(0,102,204)'

start_typing() {
  mkdir -p "$E2E_CASE_DIR/user"
  [[ -n "${1:-}" ]] && printf '%s\n' "$1" >"$E2E_CASE_DIR/user/settings.ini"
  E2E_NO_WAIT=1 e2e_start_kavri
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
}

no_candidates() { ! cand_geometry >/dev/null; }

t_digit_types_a_next_word_and_esc_closes_the_list() {
  start_typing predict=1
  e2e_type "tianqi "
  e2e_wait_text "天气"
  e2e_wait_for 5 cand_geometry >/dev/null || e2e_fail "no next words after the commit"
  local shot x y w h blue
  read -r x y w h <<<"$(cand_geometry)"
  shot=$(e2e_screenshot predict.list)
  # The first next word is drawn in the first candidate's blue.
  blue=$(timeout 20 convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -fuzz 12% \
    -fill black +opaque "$kBlue" -fill white -opaque "$kBlue" -format '%[fx:int(mean*w*h)]' info:)
  ((blue > 20)) || e2e_fail "no first next word drawn ($blue blue pixels)"
  e2e_type "1"
  e2e_wait_text "天气预报"
  # The words after 预报 follow; Esc closes them and reaches nothing.
  e2e_wait_for 5 cand_geometry >/dev/null || e2e_fail "no next words after the chosen one"
  e2e_key Escape
  e2e_wait_for 5 no_candidates || e2e_fail "Esc left the list open"
  e2e_type "wo "
  e2e_wait_text "天气预报我"
}

t_a_letter_starts_pinyin_and_other_keys_pass() {
  start_typing predict=1
  e2e_type "tianqi "
  e2e_wait_text "天气"
  e2e_wait_for 5 cand_geometry >/dev/null || e2e_fail "no next words after the commit"
  e2e_type "hen "
  e2e_wait_text "天气很"
  e2e_key BackSpace
  e2e_wait_text "天气"
}

t_off_without_the_setting() {
  start_typing
  e2e_type "tianqi "
  e2e_wait_text "天气"
  sleep 0.5
  no_candidates || e2e_fail "a list without the setting"
  e2e_type "1"
  e2e_wait_text "天气1"
}

e2e_main "$@"
