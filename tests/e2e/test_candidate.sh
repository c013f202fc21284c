#!/usr/bin/env bash
# The candidate window beside the caret: placement below, above and at the right edge,
# paging, colours, focus, the cost of the unavailable caret locator, and high DPI.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

kBlue='rgb(0,102,204)'
kOrange='rgb(191,87,0)'
kScreenW=1280
kScreenH=800

# Waits for the candidate window and sets CX CY CW CH.
wait_candidates() {
  e2e_wait_for 5 cand_geometry || e2e_fail "no candidate window"
  sleep 0.3  # the last key may still move it
  read -r CX CY CW CH <<<"$(cand_geometry)"
}

# Sets CL CT CR CB from the test application's caret rectangle.
read_caret() {
  e2e_wait_for 5 test -s "$E2E_CARET_FILE" || e2e_fail "no caret file"
  read -r CL CT CR CB <<<"$(e2e_caret)"
}

# Starts kavri.exe and the test application (moved to X Y when given) with the focus on it.
start_typing() {
  e2e_start_kavri
  e2e_start_testapp
  if (($# == 2)); then timeout 5 xdotool windowmove --sync "$TESTAPP_WIN" "$1" "$2"; fi
  e2e_focus "$TESTAPP_WIN"
}

# Pixels of COLOUR (within a tolerance for smoothed text) inside the candidate window of
# screenshot NAME.
colour_pixels() {
  local shot=$1 colour=$2
  timeout 20 convert "$shot" -crop "${CW}x${CH}+${CX}+${CY}" +repage -fuzz 12% \
    -fill white +opaque "$colour" -fill black -opaque "$colour" -negate -alpha off \
    -format '%[fx:round(mean*w*h)]' info:
}

t_window_opens_just_below_caret() {
  start_typing
  e2e_type "nihao"
  wait_candidates
  read_caret
  e2e_assert_eq "$CL" "$CX" "window left (caret $CL $CT $CR $CB)"
  e2e_assert_eq "$((CB + 6))" "$CY" "window top"
  e2e_assert_eq "$TESTAPP_WIN" "$(timeout 5 xdotool getwindowfocus)" "focused window"
  e2e_screenshot candidate.below >/dev/null
}

t_window_opens_above_caret_at_bottom_of_screen() {
  start_typing 200 $((kScreenH - 60))
  e2e_type "nihao"
  wait_candidates
  read_caret
  ((CB + 6 + CH > kScreenH)) || e2e_fail "caret bottom $CB leaves room below"
  # The whole caret line stays visible: the window's bottom sits above the caret's top.
  e2e_assert_eq "$((CT - CH - 6))" "$CY" "window top above the caret line"
  ((CY + CH < CT)) || e2e_fail "the window covers the caret line ($CY+$CH over $CT)"
  e2e_assert_eq "$CL" "$CX" "window left"
  e2e_screenshot candidate.above >/dev/null
}

t_window_aligned_with_right_edge() {
  start_typing $((kScreenW - 130)) 200
  e2e_type "nihao"
  wait_candidates
  read_caret
  ((CL + CW > kScreenW)) || e2e_fail "caret left $CL leaves room for $CW px"
  e2e_assert_eq "$kScreenW" "$((CX + CW))" "window right edge"
  e2e_assert_eq "$((CB + 6))" "$CY" "window top"
}

t_ten_candidates_page_with_equals() {
  start_typing
  e2e_type "shi"
  wait_candidates
  e2e_key 1
  e2e_wait_for 5 bash -c "[[ -n \"\$(cat '$E2E_TEXT_FILE')\" ]]" || e2e_fail "nothing committed"
  local first
  first=$(e2e_text)
  e2e_type "shi"
  wait_candidates
  e2e_screenshot candidate.page1 >/dev/null
  e2e_key equal
  sleep 0.5
  e2e_screenshot candidate.page2 >/dev/null
  e2e_key 1
  e2e_wait_for 5 bash -c "[[ \"\$(cat '$E2E_TEXT_FILE')\" != '$first' ]]" || e2e_fail "nothing committed"
  local second
  second=$(e2e_text)
  second=${second#"$first"}
  [[ -n "$second" && "$second" != "$first" ]] ||
    e2e_fail "the second page gave '$second', the first '$first'"
}

t_first_candidate_blue_learned_word_orange() {
  start_typing
  e2e_type "nihao"
  wait_candidates
  local shot blue orange
  shot=$(e2e_screenshot candidate.colours.fresh)
  blue=$(colour_pixels "$shot" "$kBlue")
  orange=$(colour_pixels "$shot" "$kOrange")
  ((blue > 20)) || e2e_fail "first candidate not blue ($blue blue pixels)"
  ((orange < 5)) || e2e_fail "orange before anything was learned ($orange pixels)"
  e2e_key space
  e2e_wait_for 5 bash -c "[[ -n \"\$(cat '$E2E_TEXT_FILE')\" ]]" || e2e_fail "nothing committed"
  e2e_type "nihao"
  wait_candidates
  shot=$(e2e_screenshot candidate.colours.learned)
  orange=$(colour_pixels "$shot" "$kOrange")
  ((orange > 20)) || e2e_fail "learned word not orange ($orange orange pixels)"
}

t_window_never_takes_focus() {
  start_typing
  e2e_type "nihao"
  wait_candidates
  e2e_assert_eq "$TESTAPP_WIN" "$(timeout 5 xdotool getwindowfocus)" "focused window"
  e2e_key space
  e2e_wait_for 5 bash -c "[[ -n \"\$(cat '$E2E_TEXT_FILE')\" ]]" || e2e_fail "nothing committed"
  ! cand_geometry >/dev/null || e2e_fail "window still shown after the commit"
  e2e_type "a"  # an English letter after the commit still reaches the application
  e2e_type "nihao"
  wait_candidates
  e2e_assert_eq "$TESTAPP_WIN" "$(timeout 5 xdotool getwindowfocus)" "focused window"
}

# Milliseconds between the first and the last placement of one typed word, from the
# debug log: each key places the window once.
placement_span() {
  awk '/^\[[0-9]+\] PLACE /{gsub(/[][]/, "", $1); t[n++] = $1} END{print (n ? t[n-1] - t[0] : -1)}' "$1"
}

# Waits until the debug log LOG holds N placements.
wait_placements() {
  e2e_wait_for 15 bash -c "(( \$(grep -c ' PLACE ' '$1') >= $2 ))" ||
    e2e_fail "only $(grep -c ' PLACE ' "$1") of $2 placements logged"
}

t_unavailable_locator_costs_the_keyboard_nothing() {
  local log=$E2E_APP_DIR/kavri_dbg.log word=zhongguoren
  rm -f "$log" "$log.start"
  KAVRI_DBG=1 start_typing
  # Through the Win32 caret the caret locator is never asked.
  E2E_KEY_DELAY=20 e2e_type "$word"
  wait_placements "$log" ${#word}
  local caretSpan
  caretSpan=$(placement_span "$log")
  e2e_key Escape
  # A window without a caret: every key asks the caret locator first. The worker may
  # already have given up at start-up (warm-up), so keep what it said then.
  cp "$log" "$log.start"
  : >"$log"
  wine winemine >/dev/null 2>&1 9>&- &
  e2e_track $!
  local mine
  mine=$(e2e_find_window '^WineMine$' 20) || e2e_fail "no window without a caret"
  e2e_focus "$mine"
  E2E_KEY_DELAY=20 e2e_type "$word"
  wait_placements "$log" ${#word}
  e2e_log "${#word} keys placed in ${caretSpan} ms through the caret," \
    "in $(placement_span "$log") ms through the caret locator"
  grep -qh 'UIA unavailable' "$log.start" "$log" || e2e_fail "UI Automation unexpectedly available"
  ! grep -q 'branch=caret' "$log" || e2e_fail "a caret was found in the caret-less window"
  # Only the first key may wait, and only until the worker has given up; the others
  # must not wait at all (they would log a wait of at least 120 ms each).
  local waits
  waits=$(grep -cE 'UIA (SYNC|BUSY-wait)' "$log" || true)
  ((waits <= 1)) || e2e_fail "$waits keys waited for the caret locator"
  ! grep -E 'UIA (SYNC|BUSY-wait) .* ms=([0-9]{3,})' "$log" || e2e_fail "a key waited 100 ms or more"
}

t_window_scales_at_144_dpi() {
  trap 'e2e_set_log_pixels 96' EXIT
  e2e_set_log_pixels 144
  start_typing
  e2e_type "nihao"
  wait_candidates
  read_caret
  # The candidate row at 51 - 6, its text 35 high and a margin of 9, all scaled from 96 DPI.
  e2e_assert_eq 89 "$CH" "window height"
  e2e_assert_eq "$((CB + 9))" "$CY" "window top"
  e2e_screenshot candidate.dpi144 >/dev/null
}

e2e_main "$@"
