#!/usr/bin/env bash
# The candidate window always fits the screen (long sentences, high DPI, the composition
# at its letter cap, without an empty band), and the keys that used to lose letters or
# move the caret while composing.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

kScreenW=1280

# Waits for the candidate window and sets CX CY CW CH.
wait_candidates() {
  e2e_wait_for 5 cand_geometry || e2e_fail "no candidate window"
  sleep 0.4  # the last key may still move it
  read -r CX CY CW CH <<<"$(cand_geometry)"
}

start_typing() {
  e2e_start_kavri
  e2e_start_testapp
  if (($# == 2)); then timeout 5 xdotool windowmove --sync "$TESTAPP_WIN" "$1" "$2"; fi
  e2e_focus "$TESTAPP_WIN"
}

# The window lies inside the screen's width; NAME names the screenshot kept.
assert_inside() {
  ((CX >= 0 && CX + CW <= kScreenW)) || e2e_fail "window $CX+$CW leaves the ${kScreenW}-pixel screen"
  e2e_screenshot "$1" >/dev/null
}

# Types the whole first candidate with Space and checks the text that arrives.
commit_and_expect() {
  e2e_key space
  e2e_wait_text "$1" || e2e_fail "Space typed '$(e2e_text)'"
}

t_long_sentence_at_96_dpi() {
  start_typing 20 200
  e2e_type "jintiantianqihenhaowomenyiqiquchifanranhouqukandianying"
  wait_candidates
  assert_inside fit.sentence96
  # Candidate row, its text and a small margin; the empty band of old is gone.
  ((CH <= 62)) || e2e_fail "window $CH px high"
  commit_and_expect "今天天气很好我们一起去吃饭然后去看电影"
}

t_sentence_at_144_dpi() {
  trap 'e2e_set_log_pixels 96' EXIT
  e2e_set_log_pixels 144
  start_typing 20 200
  e2e_type "jintiantianqihenhao"
  wait_candidates
  assert_inside fit.sentence144
  ((CH <= 92)) || e2e_fail "window $CH px high at 144 DPI"
  e2e_key Next 1  # Page Down turns the page, a digit chooses from what it shows
  e2e_wait_for 5 bash -c "[[ -n \"\$(cat '$E2E_TEXT_FILE')\" ]]" || e2e_fail "nothing typed"
}

t_letter_cap_keeps_the_window_inside() {
  start_typing 600 200
  local letters="" i
  for ((i = 0; i < 19; i++)); do letters+="zhongguoren"; done  # 209 letters, 200 kept
  e2e_type "$letters"
  wait_candidates
  sleep 1
  read -r CX CY CW CH <<<"$(cand_geometry)"
  e2e_log "window at $CX $CY, $CW x $CH"
  assert_inside fit.cap
}

# Shift tap, marks and Space never drop letters; the movement keys and the keypad stay
# with the composition.
t_keys_keep_every_letter() {
  start_typing
  e2e_type "wo "
  e2e_wait_text "我" || e2e_fail "no 我"
  e2e_type "nihao"
  # Pages turn (End, Page Up, Page Down, Home), the caret stays, the keypad chooses.
  e2e_key End Prior Next Home KP_1
  e2e_wait_text "我你好" || e2e_fail "keypad digit typed '$(e2e_text)'"
  e2e_type "abc,"
  e2e_wait_text "我你好abc，" || e2e_fail "a comma after abc typed '$(e2e_text)'"
  e2e_type "nihao"
  e2e_key shift
  e2e_wait_text "我你好abc，nihao" || e2e_fail "a Shift tap typed '$(e2e_text)'"
  e2e_type "x"  # English now
  e2e_wait_text "我你好abc，nihaox" || e2e_fail "English mode typed '$(e2e_text)'"
  e2e_key shift
  e2e_key shift+underscore shift+asciicircum
  e2e_wait_text "我你好abc，nihaox——……" || e2e_fail "dash and ellipsis typed '$(e2e_text)'"
}

e2e_main "$@"
